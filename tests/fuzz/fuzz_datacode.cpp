// The question data file's start-up reader: any bytes are read without a fault; the
// counts stay within the tables and every name is terminated.
#include "data/datacode.h"
#include "text/sjis.h"
#include "fuzz_support.h"

extern "C" int LLVMFuzzerInitialize(int*, char***)
{
    ktdtest::enter_private_folder();
    return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size)
{
    ktdtest::put("kotoden.dat", data, size);
    DataCode dc;
    sjis::copy(dc.f_datfile, "kotoden.dat");
    dc.f_quesnum = 300;
    const std::int16_t r = dc.dc_nenpyou_2();
    ktdtest::check(r == 0 || r == 1, "result 0 or 1");
    ktdtest::check(dc.dc_jidainum >= 0 && dc.dc_jidainum <= kJidaiMax, "era count within the table");
    ktdtest::check(dc.dc_junrenum >= 0 && dc.dc_junrenum <= kJidaiMax, "region count within the table");
    for (const auto& n : dc.dc_jidainame) ktdtest::check_text(n, "era name terminated");
    if (r == 1) ktdtest::check(dc.dc_jidainum == 0 && dc.dc_junrenum == 0, "a refused file changes nothing");
    return 0;
}
