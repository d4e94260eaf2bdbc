/*
 * Two forward walks over the bytes of a question data file, each driven by one TextScan whose
 * position is the only reading state. The index walk gathers counts, names and classification
 * numbers, and returns what it has as soon as a read fails. The text walk is told how many header
 * lines to skip, so its caller needs the era and region counts first; it hands out one record at a
 * time through a callback.
 */
#include "formats/questiondata.h"

namespace formats {

QuestionIndex read_question_index(std::string_view in, int records, std::size_t keep)
{
    QuestionIndex r;
    TextScan scan(in, keep);
    const auto stopped = [&] {
        r.stop = scan.last();
        return r;
    };
    const auto word = [&](std::vector<Word>& to) {
        Word w;
        if (!scan.read_word(w.text)) return false;
        w.at = scan.last();
        to.push_back(std::move(w));
        return true;
    };

    // A count, that many names, and the rest of the last name's line.
    const auto list = [&](std::int16_t& count, Place& at, bool& has, bool& too_many, std::vector<Word>& names) {
        if (!scan.read_int(count)) return false;
        has = true;
        at = scan.last();
        if (count < 0 || count > kNamesMax) {
            too_many = true;
            return false;
        }
        while (static_cast<int>(names.size()) < count)
            if (!word(names)) return false;
        scan.skip_lines(1);
        return true;
    };
    scan.skip_lines(2);
    if (!list(r.eras, r.eras_at, r.has_eras, r.too_many_eras, r.era_names) ||
        !list(r.regions, r.regions_at, r.has_regions, r.too_many_regions, r.region_names))
        return stopped();

    for (int q = 0; q < records; ++q) {
        Classification c;
        // The loop counter lives in the record: if the second number fails, `read` stays 1 and
        // only values[0] counts. Such a partial record is still stored before the walk stops.
        for (; c.read < 3; ++c.read) {
            const auto k = static_cast<std::size_t>(c.read);
            if (!scan.read_int(c.values[k])) break;
            c.at[k] = scan.last();
        }
        if (c.read > 0) r.records.push_back(c);
        if (c.read < 3) return stopped();
        scan.skip_lines(kRecordLines);   // the rest of the record's first line and its other three
    }
    return r;
}

Place read_question_texts(std::string_view in, int header, int records,
                          const std::function<void(int, const RecordTexts&)>& each, std::size_t keep)
{
    TextScan scan(in, keep);
    scan.skip_lines(header);
    // One buffer serves all records, so `each` must copy whatever it wants to keep after it
    // returns.
    RecordTexts t;
    const auto word = [&](Word& w) {
        if (scan.read_word(w.text)) w.at = scan.last();
    };
    for (int r = 0; r < records && scan.ok(); ++r) {
        scan.skip_lines(1);
        word(t.year);
        word(t.event);
        scan.skip_lines(1);
        word(t.sentence);
        word(t.answer);
        scan.skip_lines(1);
        if (scan.read_line(t.choices.text)) t.choices.at = scan.last();
        if (!scan.ok()) break;   // a short file: the records it did not reach are not given
        each(r, t);
    }
    return scan.last();
}

} // namespace formats
