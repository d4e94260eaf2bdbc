// The lines of a text and of a question file as laid out, for the checks; apart from the
// program's own reads so that the program links without them.
#include "formats/questiondata.h"
#include "formats/textscan.h"

namespace formats {

bool TextLines::next(TextLine& line)
{
    // A text that ends with a line end gives no empty line after it, because pos_ then already
    // stands at the size.
    if (pos_ >= text_.size()) return false;
    const std::size_t start = pos_;
    std::size_t end = text_.find_first_of(breaks_ == Breaks::editor ? "\r\n" : "\n", pos_);
    if (end == std::string_view::npos) {
        line.end = LineEnd::None;
        end = pos_ = text_.size();
    } else if (text_[end] == '\r') {
        const bool pair = end + 1 < text_.size() && text_[end + 1] == '\n';
        line.end = pair ? LineEnd::CrLf : LineEnd::Cr;
        pos_ = end + (pair ? 2 : 1);
    } else {
        pos_ = end + 1;
        line.end = LineEnd::Lf;
        // When lines break at LF only, the CR of a CR LF pair is still inside the line and is cut
        // off here: for "ab\r\n" the LF is at 3, end drops to 2 and the text is "ab", while pos_
        // is already 4.
        if (breaks_ == Breaks::lf && end > start && text_[end - 1] == '\r') {
            --end;
            line.end = LineEnd::CrLf;
        }
    }
    line.text = text_.substr(start, end - start);
    line.at = {++count_, start, end};
    line.words.clear();
    for (std::size_t i = 0; i < line.text.size();) {
        while (i < line.text.size() && is_line_blank(line.text[i])) ++i;
        const std::size_t word = i;
        while (i < line.text.size() && !is_line_blank(line.text[i])) ++i;
        if (i > word) line.words.push_back(line.text.substr(word, i - word));
    }
    return true;
}

bool QuestionLines::next(QuestionLine& q)
{
    if (!lines_.next(q.line)) return false;
    const int index = lines_.lines() - 1;
    q.count = QuestionLine::Count::none;
    q.record = q.at = 0;
    q.numbers = {};
    if (!counted()) {
        q.role = QuestionLine::Role::header;
        const bool eras = eras_ < 0;
        // The era count stands at index 2, its names follow, then comes the region count: with 5
        // eras the names take 3 to 7 and the region count is at 8.
        if (index != (eras ? 2 : 3 + eras_)) return true;
        q.count = eras ? QuestionLine::Count::eras : QuestionLine::Count::regions;
        if (q.line.words.empty()) return true;
        const integer::Read& r = q.numbers[0] = integer::read(q.line.words[0]);
        if (r.status == integer::Read::ok && r.used == q.line.words[0].size() && r.value >= 0)
            (eras ? eras_ : regions_) = r.value;
        return true;
    }
    const int body = index - header();
    const int per_record = separator_ + kRecordLines;
    if (body < 0) {
        q.role = QuestionLine::Role::header;
    } else if (body / per_record >= kQuestions) {
        q.role = QuestionLine::Role::after;
    } else {
        // With a separator and four lines, a record takes 5 lines: body 0 gives at 0, the
        // separator, body 1 to 4 give at 1 to 4, and body 5 begins record 2. Without a separator,
        // at starts from 1.
        q.record = body / per_record + 1;
        q.at = body % per_record - separator_ + 1;
        q.role = q.at < 1 ? QuestionLine::Role::separator : QuestionLine::Role::record;
        if (q.at < 1) q.at = 0;
        if (q.at == 1)
            for (std::size_t k = 0; k < q.numbers.size() && k < q.line.words.size(); ++k)
                q.numbers[k] = integer::read(q.line.words[k]);
    }
    return true;
}

} // namespace formats
