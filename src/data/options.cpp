#include "data/options.h"

#include <fstream>
#include <string>

#include "dos/textio.h"

Options::Options() = default;

std::int16_t Options::o_load_np()
{
    std::ifstream in;
    if (!textio::open(in, f_sysfile.data())) return 1;
    // File order; reading stops at the first value that is not a number.
    std::int16_t* const fields[] = {&o_siken, &o_reserve, &o_random, &o_sound,
                                    &o_qtype, &o_spare, &o_mitudo, &o_junre};
    for (std::int16_t* f : fields)
        if (!textio::read_int(in, *f)) break;
    return 0;
}

std::int16_t Options::o_save_np()
{
    std::string out;
    for (const std::int16_t v : {o_siken, o_reserve, o_random, o_sound, o_qtype, o_spare, o_mitudo, o_junre}) {
        out += std::to_string(v);
        out += "\r\n";
    }
    return textio::save(f_sysfile.data(), out) ? 0 : 1;
}
