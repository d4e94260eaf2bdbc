// The data tool and the program read every file alike. Whatever file the tool passes
// (check without an error, a record set that report accepts), the program's own readers
// must see in it what the tool says is there:
//
// - a question data file: the start-up reader and the text loader see the tool's era
//   and region counts, era names, and per record the era, region and importance numbers,
//   the year, event, sentence, answer and word group; decode gives the same texts and
//   numbers in UTF-8;
// - an information file: the program takes the set, with the tool's player, format code,
//   title, data file and score file names; of the sets the tool refuses it takes only
//   those the tool refuses on purpose;
// - a score file: the program reads the tool's 300 pairs of numbers.
//
// Input: byte 0 picks the kind of file, the rest is the file.
//   0  a question data file as it stands
//   1  the start of a question data file: its last record is completed and 300 plain
//      records follow, so that a short input makes a whole file (the records after the
//      300th are ignored)
//   2  an information file
//   3  a score file
#include <algorithm>
#include <bitset>
#include <optional>
#include <random>
#include <string>
#include <string_view>
#include <vector>

#include "data/recordfile.h"
#include "text/sjis.h"
#include "data/store.h"
#include "data/strsel.h"
#include "fuzz_support.h"
#include "ktd-data/convert.h"
#include "ktd-data/cp932.h"
#include "ktd-data/datafile.h"
#include "ktd-data/diagnostics.h"
#include "ktd-data/recordset.h"
#include "ktd-data/textfile.h"
#include "text/cp932.h"

namespace {

using ktdtool::Diagnostics;

constexpr const char* kDataFile = "kotoden.dat";
constexpr std::array<std::string_view, 4> kPlainRecord = {"0 0 0\r\n", "1 e\r\n", "q a\r\n", "b c d e\r\n"};

// The short form: the input's last record is completed and plain records follow.
int add_plain_records(std::string& file)
{
    ktdtool::LineReader reader(file);
    ktdtool::LayoutWalk walk(0);
    ktdtool::TextLine line{};
    bool open_end = false;
    while (reader.next(line)) {
        walk.next(line.text);
        open_end = line.end == ktdtool::LineEnd::None;
    }
    const int own = walk.lines();
    if (open_end) file += "\r\n";
    const auto header = walk.header();
    constexpr int kLines = ktdtool::limits::record_lines;
    if (header.status == ktdtool::HeaderLayout::Ok)
        for (int k = (own - header.lines) % kLines; k > 0 && k < kLines; ++k) file += kPlainRecord[k];
    for (int i = 0; i < ktdtool::limits::questions; ++i)
        for (const auto line : kPlainRecord) file += line;
    return own;
}

ktdtool::Cp932& tool_cp932()
{
    static ktdtool::Cp932 cp;
    return cp;
}

// The program's Shift-JIS text in UTF-8, through the project's table.
std::string to_utf8(std::string_view sjis)
{
    auto text = cp932::to_utf8(sjis);
    fuzz::check(text.has_value(), "a text the tool passed is Shift-JIS");
    return *text;
}

// The words of a decoded line as the program splits them, written here again so that
// decode's output is not read by the tool's own splitter.
std::vector<std::string_view> words_of(std::string_view line)
{
    std::vector<std::string_view> out;
    const auto blank = [](char c) { return c == ' ' || c == '\t' || c == '\v' || c == '\f'; };
    for (std::size_t i = 0; i < line.size();) {
        while (i < line.size() && blank(line[i])) ++i;
        const std::size_t start = i;
        while (i < line.size() && !blank(line[i])) ++i;
        if (i > start) out.push_back(line.substr(start, i - start));
    }
    return out;
}

// The word group's choices: only single-byte blanks separate them.
std::vector<std::string_view> choices_of(std::string_view group)
{
    std::vector<std::string_view> out;
    for (std::size_t i = 0; i < group.size();) {
        while (i < group.size() && group[i] == ' ') ++i;
        const std::size_t start = i;
        while (i < group.size() && group[i] != ' ') ++i;
        if (i > start) out.push_back(group.substr(start, i - start));
    }
    return out;
}

std::vector<std::string_view> lines_of(std::string_view text)
{
    std::vector<std::string_view> out;
    for (std::size_t start = 0; start < text.size();) {
        std::size_t end = text.find('\n', start);
        if (end == std::string_view::npos) end = text.size();
        out.push_back(text.substr(start, end - start));
        start = end + 1;
    }
    return out;
}

// A number of a decoded source; the tool passed it, so it is plain decimal.
int number(std::string_view w)
{
    fuzz::check(!w.empty() && w.size() <= 5, "a decoded number has digits");
    int v = 0;
    for (const char c : w) {
        fuzz::check(c >= '0' && c <= '9', "a decoded number is plain decimal");
        v = v * 10 + (c - '0');
    }
    return v;
}

template <std::size_t N>
bool same(const std::array<char, N>& program, std::string_view tool)
{
    return sjis::view(program) == tool;
}

// `own_lines`: the lines of the input itself, when plain records were added after it.
void question_data(std::string_view bytes, int own_lines)
{
    Diagnostics diag;
    const ktdtool::QuestionData data = ktdtool::read_question_data(bytes, tool_cp932(), diag);
    if (diag.errors() > 0) return;

    constexpr int kRecords = ktdtool::limits::questions;
    const int eras = static_cast<int>(data.eras.size());
    const int regions = static_cast<int>(data.regions.size());
    fuzz::check(static_cast<int>(data.records.size()) == kRecords, "check passes only 300 records");
    fuzz::check(data.header_lines == eras + regions + 4, "header of eras + regions + 4 lines");

    std::vector<std::optional<std::string>> group(kRecords);   // the loader's, where it was asked

    // The start-up reader.
    QuesStrSel ds;
    sjis::copy(ds.f_datfile, kDataFile);
    ds.f_quesnum = kRecords;
    fuzz::check(ds.dc_nenpyou_2() == 0, "the program takes a file the tool passed");
    fuzz::check(ds.dc_jidainum == eras, "same number of eras");
    fuzz::check(ds.dc_junrenum == regions, "same number of regions");
    for (int k = 0; k < eras; ++k) fuzz::check(same(ds.dc_jidainame[k], data.eras[k]), "same era names");
    for (int q = 0; q < kRecords; ++q) {
        const auto& r = data.records[q];
        fuzz::check(ds.dc_jidai[q] == r.era, "same era number");
        fuzz::check(ds.dc_junre[q] == r.region, "same region number");
        fuzz::check(ds.dc_mitudo[q] == r.importance, "same importance");
    }

    // The text loader, ten questions at a time, as the question loop calls it: every set,
    // but where plain records were added only the sets of the input's own records and
    // the last set.
    constexpr int kSets = kRecords / kSetMax;
    std::bitset<kSets> sets;
    if (own_lines == 0) sets.set();
    sets.set(kSets - 1);
    for (int line = data.header_lines + 1; line <= own_lines; line += ktdtool::limits::record_lines)
        sets.set(std::min(kSets - 1, (line - 1 - data.header_lines) / ktdtool::limits::record_lines / kSetMax));
    for (int set = 0; set < kSets; ++set) {
        if (!sets[set]) continue;
        const int first = set * kSetMax;
        ds.dq_num = kSetMax;
        for (int k = 0; k < kSetMax; ++k) {
            ds.dq_set[k] = static_cast<std::int16_t>(first + k);
            // A slot the loader does not fill keeps this mark.
            ds.dq_year[k] = {'?'};
            ds.dq_event[k] = {'?'};
            ds.dq_ques[k] = {'?'};
            ds.dq_answer[k] = {'?'};
            ds.dq_group[k] = {'?'};
            ds.dq_jidai[k] = ds.dq_junre[k] = ds.dq_mitudo[k] = -9;
        }
        fuzz::check(ds.dq_load(kDataFile, ds.dc_jidainum + ds.dc_junrenum + 4, kRecords) == 0, "the loader opens it");
        for (int k = 0; k < kSetMax; ++k) {
            const auto& r = data.records[first + k];
            fuzz::check(same(ds.dq_year[k], r.year), "same year");
            fuzz::check(same(ds.dq_event[k], r.event), "same event");
            fuzz::check(same(ds.dq_ques[k], r.sentence), "same question sentence");
            fuzz::check(same(ds.dq_answer[k], r.answer), "same answer");
            // The choices of the one-answer mode, as the program makes them.
            ds.sel_set_itimon(k);
            fuzz::check(ds.s_num == static_cast<int>(r.choices.size()), "same number of wrong choices");
            for (int c = 0; c < 4; ++c) fuzz::check(same(ds.sel_str[c], r.choices[c]), "same wrong choices");
            fuzz::check(same(ds.sel_str[4], r.answer), "the answer among the choices");
            group[first + k] = sjis::view(ds.dq_group[k]);
            fuzz::check(ds.dq_jidai[k] == r.era && ds.dq_junre[k] == r.region && ds.dq_mitudo[k] == r.importance,
                        "the loader's numbers are the tool's");
        }
    }

    // decode: the same texts in UTF-8. It may refuse only bytes the program never reads.
    const int read_lines = data.header_lines + kRecords * ktdtool::limits::record_lines;
    Diagnostics decode_diag;
    std::string source;
    if (!ktdtool::decode_data(bytes, source, tool_cp932(), decode_diag)) {
        for (const auto& item : decode_diag.items())
            if (item.severity == ktdtool::Severity::Error)
                fuzz::check(item.line > read_lines, "decode refuses only lines after the records");
        return;
    }
    const auto lines = lines_of(source);
    const std::size_t header = static_cast<std::size_t>(data.header_lines);
    fuzz::check(lines.size() >= header + 5 * kRecords, "decode keeps every line");
    const auto first_word = [&](std::size_t i) {
        const auto w = words_of(lines[i]);
        fuzz::check(!w.empty(), "a decoded header line holds a word");
        return w[0];
    };
    fuzz::check(number(first_word(2)) == eras, "decode: same number of eras");
    for (int k = 0; k < eras; ++k)
        fuzz::check(first_word(3 + k) == to_utf8(sjis::view(ds.dc_jidainame[k])), "decode: same era names");
    fuzz::check(number(first_word(3 + eras)) == regions, "decode: same number of regions");
    for (int q = 0; q < kRecords; ++q) {
        const std::size_t at = header + 5 * static_cast<std::size_t>(q);
        fuzz::check(lines[at].empty(), "decode: an empty line before each record");
        const auto nums = words_of(lines[at + 1]);
        fuzz::check(nums.size() >= 3, "decode: three numbers");
        fuzz::check(number(nums[0]) == ds.dc_jidai[q] && number(nums[1]) == ds.dc_junre[q] &&
                        number(nums[2]) == ds.dc_mitudo[q],
                    "decode: same era, region and importance");
        const auto l2 = words_of(lines[at + 2]);
        const auto l3 = words_of(lines[at + 3]);
        const auto& r = data.records[q];
        fuzz::check(l2.size() >= 2 && l2[0] == to_utf8(r.year) && l2[1] == to_utf8(r.event), "decode: same year and event");
        fuzz::check(l3.size() >= 2 && l3[0] == to_utf8(r.sentence) && l3[1] == to_utf8(r.answer),
                    "decode: same sentence and answer");
        // The word group is a whole line to the program; the tool keeps its words.
        const auto l4 = lines[at + 4];
        if (group[q]) fuzz::check(l4 == to_utf8(*group[q]), "decode: same word group");
        const auto decoded_choices = choices_of(l4);
        fuzz::check(decoded_choices.size() == r.choices.size(), "decode: same number of wrong choices");
        for (std::size_t c = 0; c < decoded_choices.size(); ++c)
            fuzz::check(decoded_choices[c] == to_utf8(r.choices[c]), "decode: same wrong choices");
    }
}

void information_file(std::string_view bytes)
{
    constexpr int kUnread = -99999;
    Diagnostics diag;
    ktdtool::InformationFile info;
    info.format = kUnread;
    const bool tool_takes = ktdtool::read_information_file(bytes, info, diag);
    RecordFileGet rf;
    sjis::copy(rf.rf_inffile, "recabc.rec");
    const bool program_takes = rf.rf_inf() == 0;
    if (!tool_takes) {
        // The tool refuses on purpose a format code with a tail and a data file name
        // longer than the program keeps. Otherwise it read the seven items the program
        // reads, and must judge the score file names as the program does.
        const bool seven_read = info.format != kUnread && !info.score_files.back().empty() &&
                                info.data_file.size() < rf.f_datfile.size();
        fuzz::check(!program_takes || !seven_read, "the tool refuses only what the program refuses or would misread");
        return;
    }
    fuzz::check(program_takes, "the program takes a set the tool accepts");
    fuzz::check(same(rf.rf_player, info.player), "same player");
    fuzz::check(rf.f_format == info.format, "same format code");
    fuzz::check(same(rf.f_title, info.title), "same title");
    fuzz::check(same(rf.f_datfile, info.data_file), "same question data file");
    for (std::size_t m = 0; m < rf.rf_file.size(); ++m)
        fuzz::check(same(rf.rf_file[m], info.score_files[m]), "same score files");
}

void score_file(std::string_view bytes)
{
    Diagnostics diag;
    ktdtool::ScoreTable table;
    if (!ktdtool::read_score_file(bytes, table, diag)) return;
    RecordFileGet rf;
    rf.f_quesnum = ktdtool::limits::questions;
    rf.rf_asked.fill(-7);
    rf.rf_streak.fill(-7);
    sjis::copy(rf.f_recfile, "arabc.rec");
    fuzz::check(rf.rf_load() == 0, "the program opens a score file the tool accepts");
    for (int q = 0; q < ktdtool::limits::questions; ++q) {
        fuzz::check(rf.rf_asked[q] == table.asked[q], "same times asked");
        fuzz::check(rf.rf_streak[q] == table.streak[q], "same streak");
    }
}

} // namespace

// One mutation at a time, unless the command line says otherwise (a later flag wins):
// stacked mutations nearly always break a data file's layout.
extern "C" int LLVMFuzzerInitialize(int* argc, char*** argv)
{
    static std::vector<char*> args;
    static char depth[] = "-mutate_depth=1";
    args.assign(*argv, *argv + *argc);
    args.insert(args.begin() + 1, depth);
    args.push_back(nullptr);
    *argc = static_cast<int>(args.size()) - 1;
    *argv = args.data();
    fuzz::enter_private_folder();
    return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size)
{
    if (size < 1) return 0;
    std::string file(reinterpret_cast<const char*>(data + 1), size - 1);
    const int kind = data[0] & 3;
    if (kind == 2) {
        fuzz::put("recabc.rec", data + 1, size - 1);
        information_file(file);
    } else if (kind == 3) {
        fuzz::put("arabc.rec", data + 1, size - 1);
        score_file(file);
    } else {
        const int own_lines = kind == 1 ? add_plain_records(file) : 0;
        fuzz::put(kDataFile, reinterpret_cast<const std::uint8_t*>(file.data()), file.size());
        question_data(file, own_lines);
    }
    return 0;
}

extern "C" std::size_t LLVMFuzzerMutate(std::uint8_t* data, std::size_t size, std::size_t max_size);

// Most mutations of a whole data file break its layout, and the tool passes nothing to
// compare. So three times in four a data file input has one line mutated and the rest
// kept; the fourth time, and for the other kinds, the mutation is the usual one.
extern "C" std::size_t LLVMFuzzerCustomMutator(std::uint8_t* data, std::size_t size, std::size_t max_size,
                                               unsigned seed)
{
    std::minstd_rand rng(seed);
    if (size < 2 || (data[0] & 3) > 1 || rng() % 4 == 0) return LLVMFuzzerMutate(data, size, max_size);
    std::vector<std::size_t> starts{1};
    for (std::size_t i = 1; i < size; ++i)
        if (data[i] == '\n' && i + 1 < size) starts.push_back(i + 1);
    const std::size_t pick = rng() % starts.size();
    const std::size_t begin = starts[pick];
    std::size_t end = pick + 1 < starts.size() ? starts[pick + 1] : size;
    while (end > begin && (data[end - 1] == '\n' || data[end - 1] == '\r')) --end;
    std::vector<std::uint8_t> line(data + begin, data + end);
    const std::size_t room = std::min<std::size_t>(max_size - (size - line.size()), line.size() + 64);
    if (room == 0) return LLVMFuzzerMutate(data, size, max_size);
    line.resize(room);
    line.resize(LLVMFuzzerMutate(line.data(), end - begin, room));
    std::vector<std::uint8_t> out(data, data + begin);
    out.insert(out.end(), line.begin(), line.end());
    out.insert(out.end(), data + end, data + size);
    if (out.size() > max_size) return LLVMFuzzerMutate(data, size, max_size);
    std::copy(out.begin(), out.end(), data);
    return out.size();
}
