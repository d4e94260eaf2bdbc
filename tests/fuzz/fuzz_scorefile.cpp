// A score file: any bytes load without a fault, and the tables loaded are written and
// read back unchanged.
#include "data/recordfile.h"
#include "text/sjis.h"
#include "fuzz_support.h"

extern "C" int LLVMFuzzerInitialize(int*, char***)
{
    ktdtest::enter_private_folder();
    return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size)
{
    ktdtest::put("arabc.rec", data, size);
    RecordFileGet rf;
    rf.f_quesnum = 300;
    sjis::copy(rf.f_recfile, "arabc.rec");
    ktdtest::check(rf.rf_load() == 0, "an existing file counts as opened");

    sjis::copy(rf.f_recfile, "brabc.rec");
    ktdtest::check(rf.rf_save() == 0, "the file is written");
    RecordFileGet back;
    back.f_quesnum = 300;
    back.rf_asked.fill(-5);
    back.rf_streak.fill(-5);
    sjis::copy(back.f_recfile, "brabc.rec");
    ktdtest::check(back.rf_load() == 0, "the written file opens");
    ktdtest::check(back.rf_asked == rf.rf_asked && back.rf_streak == rf.rf_streak, "tables read back unchanged");
    return 0;
}
