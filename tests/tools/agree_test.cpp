// The data tool reads files as the program does: the files on which the two disagreed,
// and the cases next to them, read by both in-process.

#include <gtest/gtest.h>

#include <string>

#include "support/data_files.h"
#include "data/recordfile.h"
#include "text/sjis.h"
#include "formats/diagnostics.h"
#include "formats/record_check.h"

namespace {

using namespace std::string_literals;

class ToolAndProgram : public ktdtest::InTempDir {};

TEST_F(ToolAndProgram, ReadTheSameInformationFile)
{
    const std::string scores = "arabc.rec\r\nbrabc.rec\r\ncrabc.rec\r\n";
    const struct {
        const char* what;
        std::string file;
        bool taken;
        std::string player, title, data_file;
    } cases[] = {
        // A NUL ends a word: the program opens "koto", not a name with NULs in it.
        {"NUL after a word", "player\r\n22\r\ntitle\r\nkoto\0\0\0\r\n"s + scores, true, "player", "title", "koto"},
        // A number read stops at a NUL, and the program reads nothing after it.
        {"NUL before the format code", "player \0 22\r\ntitle\r\nkoto.dat\r\n"s + scores, false, "", "", ""},
        // Words longer than the buffers are cut at a character boundary: the title's
        // last kanji (88 9F) would end past byte 31.
        {"long player and title", std::string(40, 'p') + "\r\n22\r\n" + std::string(30, 't') + "\x88\x9f\r\nk.dat\r\n" + scores,
         true, std::string(29, 'p'), std::string(30, 't'), "k.dat"},
        // The record extension in any case, as DOS wrote names.
        {"score files in capitals", "p 22 t k.dat ARABC.REC brabc.Rec crabc.rec", true, "p", "t", "k.dat"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        ktdtool::Diagnostics diag;
        ktdtool::InformationFile info;
        EXPECT_EQ(ktdtool::read_information_file(c.file, info, diag), c.taken);

        ktdtest::spit("recabc.rec", c.file);
        RecordFileGet rf;
        sjis::copy(rf.rf_inffile, "recabc.rec");
        ASSERT_EQ(rf.rf_inf(), c.taken ? 0 : 1);
        if (!c.taken) continue;
        EXPECT_EQ(info.player, c.player);
        EXPECT_EQ(sjis::view(rf.rf_player), c.player);
        EXPECT_EQ(info.title, c.title);
        EXPECT_EQ(sjis::view(rf.f_title), c.title);
        EXPECT_EQ(info.data_file, c.data_file);
        EXPECT_EQ(sjis::view(rf.f_datfile), c.data_file);
        EXPECT_EQ(info.format, 22);
        EXPECT_EQ(rf.f_format, 22);
        for (std::size_t m = 0; m < rf.rf_file.size(); ++m) EXPECT_EQ(sjis::view(rf.rf_file[m]), info.score_files[m]);
    }
}

} // namespace
