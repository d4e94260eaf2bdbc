#include "data/datacode.h"

#include "dos/textio.h"

// Questions the file never classifies stay outside every study range.
DataCode::DataCode()
{
    dc_jidai.fill(-1);
    dc_junre.fill(-1);
    dc_mitudo.fill(-1);
}

DataCode::~DataCode() = default;

void DataCode::dc_skip(int n) { textio::skip_lines(dc_in, n); }

std::int16_t DataCode::dc_nenpyou_2()
{
    dc_in.close();
    dc_in.clear();
    if (!textio::open(dc_in, f_datfile.data())) return 1;

    struct Closer {
        std::ifstream& in;
        ~Closer() { in.close(); in.clear(); }
    } closer{dc_in};

    dc_skip(2);

    // The header is taken in first: a file that lists more eras or regions than the
    // tables hold is refused before anything changes. A header that breaks off keeps
    // what was read before the break, as every other damaged read does.
    std::int16_t jidainum = dc_jidainum, junrenum = dc_junrenum;
    auto names = dc_jidainame;
    int named = 0;
    const auto keep = [&] {
        dc_jidainum = jidainum;
        for (int i = 0; i < named; ++i) dc_jidainame[i] = names[i];
    };
    if (!textio::read_int(dc_in, jidainum)) return 0;
    if (jidainum < 0 || jidainum > kJidaiMax) return 1;
    for (; named < jidainum; ++named)
        if (!textio::read_word(dc_in, names[named].data(), names[named].size())) break;
    if (named < jidainum) {
        keep();
        return 0;
    }
    dc_skip(1);
    if (!textio::read_int(dc_in, junrenum)) {
        keep();
        return 0;
    }
    if (junrenum < 0 || junrenum > kJidaiMax) return 1;
    keep();
    dc_junrenum = junrenum;
    for (int i = 0; i < dc_junrenum; ++i)
        if (!textio::skip_word(dc_in)) return 0;
    dc_skip(1);

    const std::size_t n = ques_walk(f_quesnum);
    for (std::size_t q = 0; q < n; ++q) {
        if (!textio::read_int(dc_in, dc_jidai[q]) || !textio::read_int(dc_in, dc_junre[q]) ||
            !textio::read_int(dc_in, dc_mitudo[q]))
            break;
        dc_skip(4);
    }
    return 0;
}
