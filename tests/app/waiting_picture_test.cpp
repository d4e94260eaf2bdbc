// What the screen shows while the program waits in a list with a mouse connected: the tag
// and the help line of the item that the next click chooses, and the click then runs it.
#include <gtest/gtest.h>

#include "support/app_folder.h"
#include "text/sjis_literal.h"

using namespace ktdtest;
using namespace sjis_literals;

namespace {

std::string utf8(std::u8string_view s) { return std::string(s.begin(), s.end()); }

// The data and the record set "abc" with year-entry scores, so that an erase shows.
struct ScoredFolder : Folder {
    ScoredFolder()
    {
        put_data();
        write("recabc.rec", "Taro\r\n22\r\n時の綴り帳\r\nkotoden.dat\r\narabc.rec\r\nbrabc.rec\r\ncrabc.rec\r\n"_sj);
        write("arabc.rec", score_file({{2, 2}, {1, 0}}));
        write("brabc.rec", score_file());
        write("crabc.rec", score_file());
    }
};

const std::vector<std::string> kMouse = {"--mouse"};

// The text-screen rows (0-based) of the main menu's tags and of its help line.
std::size_t menu_tag_row(int item) { return static_cast<std::size_t>(1 + 2 * item); }
constexpr std::size_t kHelpRow = 18;

TEST(WaitingPicture, MainMenuShowsTheLastItemThatTheClickRuns)
{
    const struct {
        const char* what;
        const char* input;
    } cases[] = {
        {"pointer below the last item", "mouse 0 165\n"},
        {"pointer at the end of its range", "mouse 0 500\n"},
        {"DOWN on the last item", "key DOWN 8\n"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        ScoredFolder f;
        const std::string script = std::string("key RETURN\n") + c.input +
                                   "text wait.txt\nclick\nkey ESC\nkey RETURN\n";
        ASSERT_EQ(f.run(script, kMouse), 0) << f.err();
        const auto wait = f.text("wait.txt");
        ASSERT_GT(wait.size(), kHelpRow);
        for (int i = 0; i < 7; ++i)
            EXPECT_EQ(wait[menu_tag_row(i)], "") << "item " << i;
        EXPECT_EQ(wait[menu_tag_row(7)], std::string(66, ' ') + ">");
        EXPECT_EQ(wait[kHelpRow], std::string(24, ' ') + utf8(u8"記録を消去し初期状態にもどします"));
        // The click erased the year-entry scores, as the last item does.
        EXPECT_EQ(f.read("arabc.rec"), score_file());
    }
}

TEST(WaitingPicture, QuitDialogShowsTheSecondButtonThatTheClickChooses)
{
    ScoredFolder f;
    // A practice set of the default range (records 0, 6, ... 54), then the pointer past
    // the second button of the dialog, which goes back to the menu.
    std::vector<int> set;
    for (int r = 0; r < 60; r += 6)
        set.push_back(r);
    const std::string script = "key RETURN\nkey RETURN\n" + years(set) +
                               "mouse 45 0\ntext dialog.txt\nclick\ntext menu.txt\nkey ESC\nkey RETURN\n";
    ASSERT_EQ(f.run(script, kMouse), 0) << f.err();
    const auto dialog = f.text("dialog.txt");
    ASSERT_GT(dialog.size(), 7u);
    EXPECT_EQ(dialog[7], std::string(27, ' ') + ">");
    const auto menu = f.text("menu.txt");
    ASSERT_GT(menu.size(), kHelpRow);
    EXPECT_EQ(menu[menu_tag_row(0)], std::string(66, ' ') + ">");
    EXPECT_EQ(menu[kHelpRow], std::string(24, ' ') + utf8(u8"現在の設定で、問題を始めます"));
}

} // namespace
