// The progress report: one self-contained HTML page (UTF-8, inline CSS, no scripts and
// nothing fetched) over one or more record sets.
#pragma once

#include "text/cp932_chars.h"
#include "formats/question_check.h"
#include "formats/record_check.h"

#include <array>
#include <string>
#include <vector>

namespace ktdtool {

struct ReportSet {
    std::string info_file;   // the information file's name, as found
    std::string set_name;    // the name between "rec" and ".rec"
    InformationFile info;
    std::array<ScoreTable, question_types> scores;
    const QuestionData* data = nullptr;   // 300 records, checked
};

std::string render_report(const std::vector<ReportSet>& sets, Cp932& cp);

}  // namespace ktdtool
