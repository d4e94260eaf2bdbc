/*
 * Moves eight settings between the members and the environment file, in one field order that
 * loading and saving have to share.
 */
#include "data/options.h"

#include <string>

#include "dos/textio.h"
#include "formats/environment.h"

Options::Options() = default;

std::int16_t Options::o_load_np()
{
    std::string in;
    if (!textio::read(f_sysfile.data(), in)) return 1;
    // File order; the fields after the first value that is not a number keep theirs.
    std::int16_t* const fields[] = {&o_siken, &o_reserve, &o_random, &o_sound,
                                    &o_qtype, &o_spare, &o_mitudo, &o_junre};
    const formats::EnvironmentRead r = formats::read_environment(in);
    // With r.count 3, o_siken, o_reserve and o_random change and the other five keep their values.
    for (int i = 0; i < r.count; ++i) *fields[i] = r.values[static_cast<std::size_t>(i)];
    return 0;
}

std::int16_t Options::o_save_np()
{
    const formats::Settings values = {o_siken, o_reserve, o_random, o_sound, o_qtype, o_spare, o_mitudo, o_junre};
    return textio::save(f_sysfile.data(), formats::write_environment(values)) ? 0 : 1;
}
