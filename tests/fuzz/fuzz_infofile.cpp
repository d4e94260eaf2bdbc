// The information file of a record set: any bytes are read without a fault; a file that
// is taken names score files of the working folder only, and what is taken is written
// and read back unchanged.
#include <string_view>

#include "data/recordfile.h"
#include "text/sjis.h"
#include "fuzz_support.h"

namespace {

// The ending may come in any case, as on a PC-98 disk.
bool local_score_name(std::string_view s)
{
    if (s.size() <= 4 || s.front() == '.' || s.find_first_of("/\\") != std::string_view::npos) return false;
    std::string_view end = s.substr(s.size() - 4);
    return end[0] == '.' && (end[1] | 0x20) == 'r' && (end[2] | 0x20) == 'e' && (end[3] | 0x20) == 'c';
}

} // namespace

extern "C" int LLVMFuzzerInitialize(int*, char***)
{
    ktdtest::enter_private_folder();
    return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size)
{
    ktdtest::put("recabc.rec", data, size);
    RecordFileGet rf;
    sjis::copy(rf.rf_inffile, "recabc.rec");
    const std::int16_t r = rf.rf_inf();
    ktdtest::check_text(rf.rf_player, "player terminated");
    ktdtest::check_text(rf.f_title, "title terminated");
    ktdtest::check_text(rf.f_datfile, "data file terminated");
    for (const auto& f : rf.rf_file) ktdtest::check_text(f, "score file name terminated");
    if (r != 0) return 0;
    for (const auto& f : rf.rf_file) ktdtest::check(local_score_name(sjis::view(f)), "score file of this folder");

    sjis::copy(rf.rf_inffile, "recout.rec");
    ktdtest::check(rf.rf_save_inf() == 0, "the file is written");
    RecordFileGet back;
    sjis::copy(back.rf_inffile, "recout.rec");
    ktdtest::check(back.rf_inf() == 0, "the written file is taken");
    ktdtest::check(sjis::view(back.rf_player) == sjis::view(rf.rf_player), "player read back");
    ktdtest::check(back.f_format == rf.f_format, "format read back");
    ktdtest::check(sjis::view(back.f_title) == sjis::view(rf.f_title), "title read back");
    ktdtest::check(sjis::view(back.f_datfile) == sjis::view(rf.f_datfile), "data file read back");
    for (std::size_t m = 0; m < rf.rf_file.size(); ++m)
        ktdtest::check(sjis::view(back.rf_file[m]) == sjis::view(rf.rf_file[m]), "score file names read back");
    return 0;
}
