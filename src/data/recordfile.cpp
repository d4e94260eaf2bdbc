#include "data/recordfile.h"

#include <fstream>
#include <string>
#include <string_view>

#include "text/sjis.h"
#include "dos/textio.h"
#include "input/pc98.h"

namespace {

// A score file named by an information file is written to, so it must be a file of the
// working folder with the record extension (in either case, as DOS wrote it), with no
// leading dot.
bool score_name_ok(std::string_view name)
{
    constexpr std::string_view ext = ".rec";
    if (name.size() <= ext.size() || name.front() == '.') return false;
    return dos_fold(name.substr(name.size() - ext.size())) == ext && dos_bare_name(name);
}

} // namespace

RecordFileGet::RecordFileGet() { f_format = 0; }

RecordFileGet::~RecordFileGet() = default;

bool RecordFileGet::rf_name_ok(const char* name)
{
    if (!name) return false;
    const std::string_view s(name);
    if (s.empty() || s.size() > 3) return false;
    for (const char c : s) {
        const bool ok = (c >= 'A' && c <= 'Z') || (c >= 'a' && c <= 'z') || (c >= '0' && c <= '9') || c == '_' ||
                        c == '-';
        if (!ok) return false;
    }
    return true;
}

std::int16_t RecordFileGet::rf_inf()
{
    std::ifstream in;
    if (!textio::open(in, rf_inffile.data())) return 1;
    // The score file names are taken only from a complete file naming files of this
    // folder; anything less counts as unreadable, so that a damaged set never writes its
    // scores over another set's files. The data file must be one of this folder too.
    textio::read_word(in, rf_player.data(), rf_player.size());
    textio::read_int(in, f_format);
    textio::read_word(in, f_title.data(), f_title.size());
    std::array<char, 64> datfile{};
    if (textio::read_word(in, datfile.data(), datfile.size())) {
        if (!dos_bare_name(sjis::view(datfile))) return 1;
        sjis::copy(f_datfile, sjis::view(datfile));
    }
    std::array<std::array<char, 64>, 3> names{};
    for (auto& n : names) textio::read_word(in, n.data(), n.size());
    if (!in) return 1;
    for (const auto& n : names)
        if (!score_name_ok(sjis::view(n)) || sjis::view(n).size() >= rf_file[0].size()) return 1;
    for (std::size_t m = 0; m < rf_file.size(); ++m) sjis::copy(rf_file[m], sjis::view(names[m]));
    return 0;
}

std::int16_t RecordFileGet::rf_save_inf()
{
    if (rf_inffile[0] == '\0') return 1;
    std::string out;
    const auto line = [&out](std::string_view s) {
        out += s;
        out += "\r\n";
    };
    line(sjis::view(rf_player));
    line(std::to_string(f_format));
    line(sjis::view(f_title));
    line(sjis::view(f_datfile));
    for (const auto& f : rf_file) line(sjis::view(f));
    return textio::save(rf_inffile.data(), out) ? 0 : 1;
}

void RecordFileGet::rf_ini()
{
    rf_asked.fill(0);
    rf_streak.fill(0);
}

void RecordFileGet::rf_rec_def()
{
    if (rf_mode >= 0 && rf_mode <= 2) f_recfile = rf_file[rf_mode];
}

std::int16_t RecordFileGet::rf_load()
{
    if (f_recfile[0] == '\0') return 1;
    std::ifstream in;
    if (!textio::open(in, f_recfile.data())) return 1;
    const std::size_t n = ques_walk(f_quesnum);
    for (std::size_t q = 0; q < n; ++q)
        if (!textio::read_int(in, rf_asked[q]) || !textio::read_int(in, rf_streak[q])) break;
    return 0;
}

std::int16_t RecordFileGet::rf_save()
{
    if (f_recfile[0] == '\0') return 1;
    std::string out;
    const std::size_t n = ques_walk(f_quesnum);
    out.reserve(n * 8);
    for (std::size_t q = 0; q < n; ++q) {
        out += std::to_string(rf_asked[q]);
        out += ' ';
        out += std::to_string(rf_streak[q]);
        out += "\r\n";
    }
    return textio::save(f_recfile.data(), out) ? 0 : 1;
}
