#include "data/datacode.h"

#include "dos/textio.h"
#include "formats/questiondata.h"
#include "text/sjis.h"

static_assert(kJidaiMax == formats::kNamesMax);

// Questions the file never classifies stay outside every study range.
DataCode::DataCode()
{
    dc_jidai.fill(-1);
    dc_junre.fill(-1);
    dc_mitudo.fill(-1);
}

DataCode::~DataCode() = default;

// The reads go through the question data reader; dc_skip is the same line skip over the
// open file for callers of its own.
void DataCode::dc_skip(int n)
{
    if (dc_at >= dc_in.size()) return;
    formats::TextScan scan(std::string_view(dc_in).substr(dc_at));
    scan.skip_lines(n);
    dc_at += scan.taken();
}

std::int16_t DataCode::dc_nenpyou_2()
{
    dc_at = 0;
    if (!textio::read(f_datfile.data(), dc_in)) return 1;

    struct Closer {
        std::string& in;
        ~Closer() { in.clear(); }
    } closer{dc_in};

    // A file that lists more eras or regions than the tables hold is refused before
    // anything changes. A header that breaks off keeps what was read before the break,
    // as every other damaged read does.
    const formats::QuestionIndex r = formats::read_question_index(dc_in, static_cast<int>(ques_walk(f_quesnum)));
    if (!r.has_eras) return 0;
    if (r.too_many_eras || r.too_many_regions) return 1;
    dc_jidainum = r.eras;
    for (std::size_t i = 0; i < r.era_names.size(); ++i) sjis::copy(dc_jidainame[i], r.era_names[i].text);
    if (!r.has_regions) return 0;
    dc_junrenum = r.regions;
    for (std::size_t q = 0; q < r.records.size(); ++q) {
        const formats::Classification& c = r.records[q];
        std::int16_t* const fields[] = {&dc_jidai[q], &dc_junre[q], &dc_mitudo[q]};
        for (int k = 0; k < c.read; ++k) *fields[k] = c.values[static_cast<std::size_t>(k)];
    }
    return 0;
}
