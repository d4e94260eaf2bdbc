// The readers of the program's files tell where each item stands, for messages: on any
// bytes, every item read names its own bytes and the line they start on (lines counted
// as an editor shows them), and the items come in file order.
//
// Input: byte 0 picks the reader (ktd.sys, information file, score file, question data
// index, question data texts), the rest is the file.
#include <string>
#include <string_view>

#include "formats/environment.h"
#include "formats/questiondata.h"
#include "formats/recordfiles.h"
#include "fuzz_support.h"
#include "text/integer.h"

namespace {

// The file of the current run and the start of the item last checked. Each run sets both before it
// calls the helpers below, which compare against them.
std::string_view bytes;
std::size_t last_begin = 0;

int line_at(std::size_t pos)
{
    int line = 1;
    for (std::size_t i = 0; i < pos; ++i)
        if (bytes[i] == '\n' || (bytes[i] == '\r' && (i + 1 == bytes.size() || bytes[i + 1] != '\n'))) ++line;
    return line;
}

void place(const formats::Place& at)
{
    ktdtest::check(at.begin <= at.end && at.end <= bytes.size(), "a place lies inside the file");
    // Equal starts pass, and only starts are compared, so callers must hand over the items in the
    // order they stand in the file.
    ktdtest::check(at.begin >= last_begin, "items come in file order");
    ktdtest::check(at.line == line_at(at.begin), "a place names the line it starts on");
    last_begin = at.begin;
}

void word(const formats::Word& w)
{
    // The place is checked first, since substr needs a start within the file.
    place(w.at);
    // A prefix, because a word longer than kKeep is held cut short. Together with the size check
    // below, the text must be exactly the first kKeep bytes, or the whole word if it is shorter.
    ktdtest::check(bytes.substr(w.at.begin, w.at.end - w.at.begin).starts_with(w.text), "a word is its bytes");
    ktdtest::check(w.text.size() == std::min(w.at.end - w.at.begin, formats::kKeep), "a word keeps what fits");
}

void number(std::int16_t value, const formats::Place& at)
{
    place(at);
    const integer::Read r = integer::read(bytes.substr(at.begin, at.end - at.begin));
    // The span must be used up to its last byte, so a place that takes in anything after the
    // number fails.
    ktdtest::check(r.status == integer::Read::ok && r.value == value && r.used == at.end - at.begin,
                "a number's bytes are the number");
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size)
{
    if (size < 1) return 0;
    const std::string file(reinterpret_cast<const char*>(data + 1), size - 1);
    bytes = file;
    last_begin = 0;
    const std::string_view in(file);
    switch (data[0] % 5) {
    case 0: {
        const formats::EnvironmentRead r = formats::read_environment(in);
        ktdtest::check(r.count >= 0 && r.count <= formats::kSettings, "at most eight settings");
        if (r.count < formats::kSettings) place(r.stop);
        break;
    }
    case 1: {
        const formats::InformationRead r = formats::read_information(in);
        // items counts what was read in file order, so a field is looked at only once the count
        // reaches it. With items = 5 just score_files[0] is checked: 5 + 0 fits, 5 + 1 does not.
        if (r.items >= 1) word(r.player);
        if (r.items >= 2) number(r.format, r.format_at);
        if (r.items >= 3) word(r.title);
        if (r.items >= 4) word(r.data_file);
        for (int m = 0; m < formats::kQuestionTypes && r.items >= 5 + m; ++m) word(r.score_files[m]);
        if (r.items < 7) place(r.stop);
        break;
    }
    case 2: {
        const formats::ScoresRead r = formats::read_scores(in, formats::kQuestions);
        for (const formats::Number& n : r.values) number(n.value, n.at);
        // A full score file gives two numbers per question; with fewer, the place where reading
        // stopped is checked after the last number.
        if (r.values.size() < 2 * formats::kQuestions) place(r.stop);
        break;
    }
    case 3: {
        const formats::QuestionIndex r = formats::read_question_index(in, formats::kQuestions);
        if (r.has_eras) number(r.eras, r.eras_at);
        for (const auto& w : r.era_names) word(w);
        if (r.has_regions) number(r.regions, r.regions_at);
        for (const auto& w : r.region_names) word(w);
        for (const formats::Classification& c : r.records)
            for (int k = 0; k < c.read; ++k) number(c.values[static_cast<std::size_t>(k)], c.at[static_cast<std::size_t>(k)]);
        ktdtest::check(r.records.size() <= formats::kQuestions, "at most 300 records");
        break;
    }
    default: {
        int expected = 0;
        // Byte 0 also gives the reader's second argument. The remainders by 5 and by 7 are
        // independent, so this case reaches all seven values: 4, 9, 14, 19, 24, 29 and 34 give 4,
        // 2, 0, 5, 3, 1 and 6.
        formats::read_question_texts(in, data[0] % 7, formats::kQuestions, [&](int r, const formats::RecordTexts& t) {
            ktdtest::check(r == expected++, "records in order");
            for (const formats::Word* w : {&t.year, &t.event, &t.sentence, &t.answer}) word(*w);
            place(t.choices.at);
            ktdtest::check(t.choices.text.find('\n') == std::string::npos, "a line holds no line end");
        });
        break;
    }
    }
    return 0;
}
