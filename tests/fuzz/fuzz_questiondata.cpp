// The question data checker and decode over the one reader. Whatever the input:
//
// - the checker's line rules are enough: a file whose lines pass them is read by the
//   program's two walks as laid out, so the checker never has to say that it is not;
// - a file that passes is decoded into UTF-8 lines that hold the reader's counts, era
//   names and per record the numbers, year, event, sentence, answer and wrong choices.
//
// Input: byte 0 picks the form, the rest is the file.
//   even  a question data file as it stands
//   odd   the start of a question data file: its last record is completed and 300
//         plain records follow, so that a short input makes a whole file (the records
//         after the 300th are ignored)
#include <algorithm>
#include <random>
#include <string>
#include <string_view>
#include <vector>

#include "fuzz_support.h"
#include "formats/question_source.h"
#include "text/cp932_chars.h"
#include "formats/question_check.h"
#include "formats/diagnostics.h"
#include "formats/record_check.h"
#include "formats/questiondata.h"
#include "text/cp932.h"

namespace {

using ktdtool::Diagnostics;

constexpr std::array<std::string_view, 4> kPlainRecord = {"0 0 0\r\n", "1 e\r\n", "q a\r\n", "b c d e\r\n"};

// The short form: the input's last record is completed and plain records follow.
void add_plain_records(std::string& file)
{
    formats::QuestionLines lines(file, formats::TextLines::Breaks::editor, 0);
    formats::QuestionLine line;
    bool open_end = false;
    while (lines.next(line)) open_end = line.line.end == formats::LineEnd::None;
    const int own = lines.lines();
    if (open_end) file += "\r\n";
    constexpr int kLines = ktdtool::limits::record_lines;
    if (lines.counted() && own >= lines.header())
        for (int k = (own - lines.header()) % kLines; k > 0 && k < kLines; ++k) file += kPlainRecord[k];
    for (int i = 0; i < ktdtool::limits::questions; ++i)
        for (const auto line : kPlainRecord) file += line;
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
    ktdtest::check(text.has_value(), "a text the tool passed is Shift-JIS");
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
    ktdtest::check(!w.empty() && w.size() <= 5, "a decoded number has digits");
    int v = 0;
    for (const char c : w) {
        ktdtest::check(c >= '0' && c <= '9', "a decoded number is plain decimal");
        v = v * 10 + (c - '0');
    }
    return v;
}

void question_data(std::string_view bytes)
{
    Diagnostics diag;
    const ktdtool::QuestionData data = ktdtool::read_question_data(bytes, tool_cp932(), diag);
    // By its start: other messages quote the file's text, which may hold the same words.
    for (const auto& item : diag.items())
        ktdtest::check(!item.message.starts_with("the program reads this line otherwise than its layout"),
                    "the line rules alone keep the program's reading to the layout");
    if (diag.errors() > 0) return;

    constexpr int kRecords = ktdtool::limits::questions;
    const int eras = static_cast<int>(data.eras.size());
    const int regions = static_cast<int>(data.regions.size());
    ktdtest::check(static_cast<int>(data.records.size()) == kRecords, "check passes only 300 records");
    ktdtest::check(data.header_lines == eras + regions + 4, "header of eras + regions + 4 lines");

    // decode: the same texts in UTF-8. It may refuse only bytes the program never reads.
    const int read_lines = data.header_lines + kRecords * ktdtool::limits::record_lines;
    Diagnostics decode_diag;
    std::string source;
    if (!ktdtool::decode_data(bytes, source, tool_cp932(), decode_diag)) {
        for (const auto& item : decode_diag.items())
            if (item.severity == ktdtool::Severity::Error)
                ktdtest::check(item.line > read_lines, "decode refuses only lines after the records");
        return;
    }
    const auto lines = lines_of(source);
    const std::size_t header = static_cast<std::size_t>(data.header_lines);
    ktdtest::check(lines.size() >= header + 5 * kRecords, "decode keeps every line");
    const auto first_word = [&](std::size_t i) {
        const auto w = words_of(lines[i]);
        ktdtest::check(!w.empty(), "a decoded header line holds a word");
        return w[0];
    };
    ktdtest::check(number(first_word(2)) == eras, "decode: same number of eras");
    for (int k = 0; k < eras; ++k) ktdtest::check(first_word(3 + k) == to_utf8(data.eras[k]), "decode: same era names");
    ktdtest::check(number(first_word(3 + eras)) == regions, "decode: same number of regions");
    for (int q = 0; q < kRecords; ++q) {
        const std::size_t at = header + 5 * static_cast<std::size_t>(q);
        const auto& r = data.records[q];
        ktdtest::check(lines[at].empty(), "decode: an empty line before each record");
        const auto nums = words_of(lines[at + 1]);
        ktdtest::check(nums.size() >= 3, "decode: three numbers");
        ktdtest::check(number(nums[0]) == r.era && number(nums[1]) == r.region && number(nums[2]) == r.importance,
                    "decode: same era, region and importance");
        const auto l2 = words_of(lines[at + 2]);
        const auto l3 = words_of(lines[at + 3]);
        ktdtest::check(l2.size() >= 2 && l2[0] == to_utf8(r.year) && l2[1] == to_utf8(r.event), "decode: same year and event");
        ktdtest::check(l3.size() >= 2 && l3[0] == to_utf8(r.sentence) && l3[1] == to_utf8(r.answer),
                    "decode: same sentence and answer");
        const auto decoded_choices = choices_of(lines[at + 4]);
        ktdtest::check(decoded_choices.size() == r.choices.size(), "decode: same number of wrong choices");
        for (std::size_t c = 0; c < decoded_choices.size(); ++c)
            ktdtest::check(decoded_choices[c] == to_utf8(r.choices[c]), "decode: same wrong choices");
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
    return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size)
{
    if (size < 1) return 0;
    std::string file(reinterpret_cast<const char*>(data + 1), size - 1);
    if (data[0] & 1) add_plain_records(file);
    question_data(file);
    return 0;
}

extern "C" std::size_t LLVMFuzzerMutate(std::uint8_t* data, std::size_t size, std::size_t max_size);

// Most mutations of a whole data file break its layout, and the tool passes nothing to
// compare. So three times in four an input has one line mutated and the rest kept; the
// fourth time the mutation is the usual one.
extern "C" std::size_t LLVMFuzzerCustomMutator(std::uint8_t* data, std::size_t size, std::size_t max_size,
                                               unsigned seed)
{
    std::minstd_rand rng(seed);
    if (size < 2 || rng() % 4 == 0) return LLVMFuzzerMutate(data, size, max_size);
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
