/*
 * Reads and writes the two kinds of file in a record set: the information file, with the player,
 * format, title, data file and score file names, and the score file of one question type.
 * rf_rec_def turns rf_mode into f_recfile, so it has to run between a change of mode and rf_load
 * or rf_save. The score tables are loaded and saved for as many questions as ques_walk allows.
 */
#include "data/recordfile.h"

#include <string>
#include <string_view>

#include "dos/dos.h"
#include "dos/textio.h"
#include "formats/recordfiles.h"
#include "text/sjis.h"

// Each buffer has room for the longest field of the format plus its NUL.
static_assert(std::tuple_size_v<decltype(RecordFileGet::rf_player)> == formats::kPlayerBytes + 1);
static_assert(std::tuple_size_v<decltype(Files::f_title)> == formats::kTitleBytes + 1);
static_assert(std::tuple_size_v<decltype(RecordFileGet::rf_inffile)> == formats::kFileNameBytes + 1);

RecordFileGet::RecordFileGet() { f_format = 0; }

RecordFileGet::~RecordFileGet() = default;

bool RecordFileGet::rf_name_ok(const char* name)
{
    // Comes first because a string_view must not be built from a null pointer.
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
    std::string in;
    if (!textio::read(rf_inffile.data(), in)) return 1;
    // The score file names are taken only from a complete file naming files of this
    // folder; anything less counts as unreadable, so that a damaged set never writes its
    // scores over another set's files. The data file must be one of this folder too.
    const formats::InformationRead r = formats::read_information(in);
    // Items are stored as far as the file reaches, so player, format and title may have changed
    // even when this returns 1.
    if (r.items >= 1) sjis::copy(rf_player, r.player.text);
    if (r.items >= 2) f_format = r.format;
    if (r.items >= 3) sjis::copy(f_title, r.title.text);
    if (r.items >= 4) {
        std::array<char, 64> datfile{};
        sjis::copy(datfile, r.data_file.text);
        if (!dos_bare_name(sjis::view(datfile))) return 1;
        sjis::copy(f_datfile, sjis::view(datfile));
    }
    if (r.items < 7) return 1;
    // The names are checked before the first one is copied, so rf_file is replaced whole or not at
    // all.
    for (const formats::Word& n : r.score_files)
        if (!formats::score_file_name_ok(n.text)) return 1;
    for (std::size_t m = 0; m < rf_file.size(); ++m) sjis::copy(rf_file[m], r.score_files[m].text);
    return 0;
}

std::int16_t RecordFileGet::rf_save_inf()
{
    if (rf_inffile[0] == '\0') return 1;
    const std::string out = formats::write_information(
        sjis::view(rf_player), f_format, sjis::view(f_title), sjis::view(f_datfile),
        {sjis::view(rf_file[0]), sjis::view(rf_file[1]), sjis::view(rf_file[2])});
    return textio::save(rf_inffile.data(), out) ? 0 : 1;
}

void RecordFileGet::rf_ini()
{
    rf_asked.fill(0);
    rf_streak.fill(0);
}

void RecordFileGet::rf_rec_def()
{
    // A mode outside 0 to 2 leaves f_recfile as it was.
    if (rf_mode >= 0 && rf_mode <= 2) f_recfile = rf_file[rf_mode];
}

std::int16_t RecordFileGet::rf_load()
{
    if (f_recfile[0] == '\0') return 1;
    std::string in;
    if (!textio::read(f_recfile.data(), in)) return 1;
    // A short or damaged file leaves the entries it does not reach as they were.
    const formats::ScoresRead r = formats::read_scores(in, ques_walk(f_quesnum));
    // Values alternate between the two tables: k 4 goes to rf_asked[2] and k 5 to rf_streak[2].
    for (std::size_t k = 0; k < r.values.size(); ++k) (k % 2 == 0 ? rf_asked : rf_streak)[k / 2] = r.values[k].value;
    return 0;
}

std::int16_t RecordFileGet::rf_save()
{
    if (f_recfile[0] == '\0') return 1;
    const std::size_t n = ques_walk(f_quesnum);
    const std::string out =
        formats::write_scores(std::span(rf_asked).first(n), std::span(rf_streak).first(n));
    return textio::save(f_recfile.data(), out) ? 0 : 1;
}
