// The question sheet reader: any bytes read without a fault; a sheet read without a problem
// is written and read back to the same questions, and encodes without a fault.
#include "formats/question_sheet.h"
#include "formats/question_files.h"
#include "fuzz_support.h"

#include <string_view>
#include <tuple>

namespace {

auto fields(const formats::SheetQuestion& q) { return std::tie(q.era, q.region, q.importance, q.texts); }

bool same_questions(const formats::QuestionSheet& a, const formats::QuestionSheet& b)
{
    if (a.titles != b.titles || a.eras != b.eras || a.regions != b.regions || a.questions.size() != b.questions.size())
        return false;
    for (std::size_t i = 0; i < a.questions.size(); ++i)
        if (fields(a.questions[i]) != fields(b.questions[i]))
            return false;
    return true;
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size)
{
    const std::string_view bytes(reinterpret_cast<const char*>(data), size);
    std::vector<formats::SheetProblem> problems;
    const formats::QuestionSheet sheet = formats::read_question_sheet(bytes, problems);
    if (problems.empty()) {
        for (const char delimiter : {',', ';', '\t'}) {
            std::vector<formats::SheetProblem> again;
            const formats::QuestionSheet back =
                formats::read_question_sheet(formats::write_question_sheet(sheet, delimiter), again);
            ktdtest::check(again.empty() && same_questions(sheet, back), "a written sheet reads back the same");
        }
    }
    ktdtool::Cp932 cp;
    ktdtool::Diagnostics diag;
    std::string out;
    ktdtool::encode_sheet(bytes, out, cp, diag);
    return 0;
}
