/*
 * Reads settings in order into fixed slots, noting the place where reading failed if it ends
 * early, and writes them back as decimal lines.
 */
#include "formats/environment.h"

namespace formats {

EnvironmentRead read_environment(std::string_view in)
{
    EnvironmentRead r;
    TextScan scan(in);
    while (r.count < kSettings && scan.read_int(r.values[static_cast<std::size_t>(r.count)])) ++r.count;
    if (r.count < kSettings) r.stop = scan.last();
    return r;
}

std::string write_environment(const Settings& values)
{
    std::string out;
    for (const std::int16_t v : values) {
        out += std::to_string(v);
        out += "\r\n";
    }
    return out;
}

} // namespace formats
