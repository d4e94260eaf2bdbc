#include "data/datacode.h"

#include "data/textio.h"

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
    dc_in.open(f_datfile.data(), std::ios::binary);
    if (!dc_in) return 1;

    struct Closer {
        std::ifstream& in;
        ~Closer() { in.close(); in.clear(); }
    } closer{dc_in};

    dc_skip(2);

    // The era count decides how many names are stored: a file that lists more than the
    // table holds is refused before anything is changed.
    std::int16_t jidainum = dc_jidainum;
    if (!textio::read_int(dc_in, jidainum)) return 0;
    if (jidainum < 0 || jidainum > kJidaiMax) return 1;
    dc_jidainum = jidainum;
    for (int i = 0; i < dc_jidainum; ++i)
        if (!textio::read_word(dc_in, dc_jidainame[i].data(), dc_jidainame[i].size())) return 0;
    dc_skip(1);

    std::int16_t junrenum = dc_junrenum;
    if (!textio::read_int(dc_in, junrenum)) return 0;
    if (junrenum < 0 || junrenum > kJidaiMax) return 1;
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
