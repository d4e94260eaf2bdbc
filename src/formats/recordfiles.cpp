/*
 * Reads and writes the two kinds of record-set file. The readers stop at the first item they
 * cannot read, keep those before it and set `stop`, so a caller judges completeness by the number
 * of items. The writers end each line with CR LF and put down the values as given.
 */
#include "formats/recordfiles.h"

#include <algorithm>

#include "dos/dos.h"

namespace formats {

InformationRead read_information(std::string_view in, std::size_t keep)
{
    InformationRead r;
    TextScan scan(in, keep);
    const auto word = [&](Word& w) {
        if (!scan.read_word(w.text)) return false;
        w.at = scan.last();
        ++r.items;
        return true;
    };
    const auto number = [&] {
        if (!scan.read_int(r.format)) return false;
        r.format_at = scan.last();
        ++r.items;
        return true;
    };
    // The chain stops at the first failed read, which keeps the items in file order and `items`
    // equal to the number read.
    const bool all = word(r.player) && number() && word(r.title) && word(r.data_file) &&
                     std::all_of(r.score_files.begin(), r.score_files.end(), word);
    if (!all) r.stop = scan.last();
    return r;
}

std::string write_information(std::string_view player, std::int16_t format, std::string_view title,
                              std::string_view data_file, const std::array<std::string_view, kQuestionTypes>& scores)
{
    std::string out;
    const auto line = [&out](std::string_view s) {
        out += s;
        out += "\r\n";
    };
    line(player);
    line(std::to_string(format));
    line(title);
    line(data_file);
    for (const std::string_view s : scores) line(s);
    return out;
}

bool score_file_name_ok(std::string_view name)
{
    constexpr std::string_view ext = ".rec";
    // A bare ".rec" is refused for having no stem; the size test also keeps the subtraction below
    // from wrapping.
    if (name.size() <= ext.size() || name.size() > kFileNameBytes || name.front() == '.') return false;
    return dos_fold(name.substr(name.size() - ext.size())) == ext && dos_bare_name(name);
}

ScoresRead read_scores(std::string_view in, std::size_t pairs)
{
    ScoresRead r;
    TextScan scan(in);
    r.values.reserve(2 * pairs);
    Number n;
    while (r.values.size() < 2 * pairs && scan.read_int(n.value)) {
        n.at = scan.last();
        r.values.push_back(n);
    }
    // `stop` is set only when short, so test the number of values before using it.
    if (r.values.size() < 2 * pairs) r.stop = scan.last();
    return r;
}

std::string write_scores(std::span<const std::int16_t> asked, std::span<const std::int16_t> streak)
{
    std::string out;
    // Uneven inputs are cut to the shorter, so no half pair is written.
    const std::size_t n = std::min(asked.size(), streak.size());
    out.reserve(n * 8);
    for (std::size_t q = 0; q < n; ++q) {
        out += std::to_string(asked[q]);
        out += ' ';
        out += std::to_string(streak[q]);
        out += "\r\n";
    }
    return out;
}

} // namespace formats
