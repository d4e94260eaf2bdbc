/*
 * Drives the loops that move a tag through a list, using scripted keys and mouse moves, and checks
 * the item they end on, the command they leave and what they draw. A Geometry describes one list;
 * setup hands it to a Scan or FScan, and run_scan picks the loop by its kind. Expected results sit
 * in tables, so a new case is mostly a new row. Some scripts also dump the text screen while the
 * loop waits for input, which makes the state between two inputs visible; row and column indexes
 * into a dump are one less than the text positions.
 */
#include "input/scan.h"

#include <cstdio>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <sstream>

#include <unistd.h>

#include "support/screen.h"
#include "text/sjis_literal.h"

using namespace sjis_literals;

namespace {

using ktdtest::ConsoleCapture;
using ktdtest::count_lines;
using ktdtest::Screen;
using ktdtest::until_done;

// One list in the order that set() takes it. Item i has its tag at text column x0 + dx * i and row
// y0 + dy * i, counted from 1; mstepx and mstepy are the pointer distance per item, and kind
// selects the key table. Item 2 of kMainMenu is at column 67, row 2 + 2 * 2 = 6. The era list
// departs from this: it starts a second column after eleven items.
struct Geometry {
    int x0, y0, dx, dy, mstepx, mstepy, count, kind;
};

constexpr Geometry kMainMenu{67, 2, 0, 2, 0, 20, 8, 0};
constexpr Geometry kQuitDialog{19, 8, 9, 0, 20, 0, 2, 0};
constexpr Geometry kEraList{5, 3, 0, 1, 0, 21, 14, 1};
constexpr Geometry kChoices{46, 11, 0, 1, 0, 20, 5, 3};
constexpr Geometry kFileMenu{8, 6, 0, 1, 0, 20, 4, 6};
constexpr Geometry kYearEntry{0, 0, 0, 0, 0, 0, 14, 7};

// The template lets Scan and FScan share one setup, as both take the eight values in this order.
template <class S>
void setup(S& s, const Geometry& g)
{
    s.set(g.x0, g.y0, g.dx, g.dy, g.mstepx, g.mstepy, g.count, g.kind);
}

// One run: the loop starts at item start, reads script, and has to end on item cur with command
// cmd. The last key of a script must be the one that ends the loop, because the test also checks
// that the script is used up.
struct KeyCase {
    const char* what;
    Geometry geo;
    int start;
    const char* script;
    int cur;
    int cmd;
};

// Runs the loop the key table belongs to, as its caller does.
int run_scan(const Geometry& g, int start, int mouse, int& cmd)
{
    // Kind 6 belongs to FScan; the other kinds run on Scan, where kind 1 has a loop of its own.
    // The command is read from the same object after its loop has returned.
    if (g.kind == 6) {
        FScan f;
        setup(f, g);
        f.getismouse(mouse);
        const int r = until_done([&] { return f.kscan(start); });
        cmd = f.saycmd();
        return r;
    }
    Scan s;
    setup(s, g);
    s.getismouse(mouse);
    const int r = until_done([&] { return g.kind == 1 ? s.kscan_les(start) : s.kscan(start); });
    cmd = s.saycmd();
    return r;
}

int keys_in(const char* script)
{
    int n = 0;
    std::istringstream in(script);
    std::string line;
    while (std::getline(in, line)) {
        if (line.rfind("key ", 0) != 0)
            continue;
        // A line without a number stands for one key press: the stream is at its end, so the
        // extraction fails before it stores anything and count keeps its 1. The line "key UP 2"
        // adds 2.
        int count = 1;
        std::istringstream w(line.substr(4));
        std::string name;
        w >> name >> count;
        n += count;
    }
    return n;
}

// Moves are clamped, not wrapped: DOWN three times on item 7 of eight stays at 7. Keys to be
// ignored are followed by one that ends the loop, so a key accepted by mistake shows as another
// item or command, or as a script that is not used up. In "eras moves and ignores others" the item
// goes 0, 1, 2, 1, 2, and Esc leaves it alone.
const KeyCase kKeyCases[] = {
    {"menu RETURN", kMainMenu, 3, "key RETURN", 3, MM_CHOICE},
    {"menu ESC goes to the quit item", kMainMenu, 4, "key ESC", 1, MM_CHOICE},
    {"menu DOWN", kMainMenu, 0, "key DOWN\nkey RETURN", 1, MM_CHOICE},
    {"menu RIGHT", kMainMenu, 0, "key RIGHT\nkey RETURN", 1, MM_CHOICE},
    {"menu UP", kMainMenu, 3, "key UP\nkey RETURN", 2, MM_CHOICE},
    {"menu LEFT", kMainMenu, 3, "key LEFT\nkey RETURN", 2, MM_CHOICE},
    {"menu UP on the first", kMainMenu, 0, "key UP 2\nkey RETURN", 0, MM_CHOICE},
    {"menu DOWN on the last", kMainMenu, 7, "key DOWN 3\nkey RETURN", 7, MM_CHOICE},
    {"menu S", kMainMenu, 5, "key S", 5, MM_KEY_S},
    {"menu TAB", kMainMenu, 5, "key TAB", 5, MM_KEY_TAB},
    {"menu HOMECLR", kMainMenu, 5, "key HOMECLR", 5, MM_KEY_HOMECLR},
    {"menu R", kMainMenu, 2, "key R", 2, MM_KEY_R},
    {"menu Q", kMainMenu, 2, "key Q", 2, MM_KEY_Q},
    {"menu A", kMainMenu, 2, "key A", 2, MM_KEY_A},
    {"menu X", kMainMenu, 2, "key X", 2, MM_KEY_X},
    {"menu ignores others", kMainMenu, 2,
     "key SPACE\nkey DEL\nkey BS\nkey HELP\nkey KP1\nkey KPMINUS\nkey Z\nkey RETURN", 2, MM_CHOICE},
    {"quit dialog ESC", kQuitDialog, 0, "key ESC", 1, MM_CHOICE},
    {"quit dialog RIGHT stops at the end", kQuitDialog, 0, "key RIGHT 2\nkey RETURN", 1, MM_CHOICE},
    {"quit dialog LEFT", kQuitDialog, 1, "key LEFT\nkey RETURN", 0, MM_CHOICE},
    {"eras SPACE toggles", kEraList, 4, "key SPACE", 4, LES_TOGGLE},
    {"eras RETURN confirms", kEraList, 4, "key RETURN", 4, LES_CONFIRM},
    {"eras DEL clears all", kEraList, 4, "key DEL", 4, LES_CLEARALL},
    {"eras HOMECLR selects all", kEraList, 4, "key HOMECLR", 4, LES_SELECTALL},
    {"eras moves and ignores others", kEraList, 0,
     "key Z\nkey DOWN\nkey RIGHT\nkey ESC\nkey UP\nkey DOWN\nkey SPACE", 2, LES_TOGGLE},
    {"eras LEFT and UP stop at the first", kEraList, 1, "key LEFT\nkey UP 2\nkey SPACE", 0, LES_TOGGLE},
    {"eras DOWN stops at the last", kEraList, 12, "key DOWN 3\nkey SPACE", 13, LES_TOGGLE},
    {"choices RETURN answers", kChoices, 2, "key RETURN", 2, QS_ANSWER},
    {"choices ESC quits", kChoices, 2, "key ESC", 2, QS_QUIT},
    {"choices DEL", kChoices, 2, "key DEL", 2, QS_DEL},
    {"choices BS", kChoices, 2, "key BS", 2, QS_BS},
    {"choices ten-key minus", kChoices, 2, "key KPMINUS", 2, QS_MINUS},
    {"choices HELP", kChoices, 2, "key HELP", 2, QS_HELP},
    {"choices HOMECLR", kChoices, 2, "key HOMECLR", 2, QS_HOMECLR},
    {"choices LEFT and RIGHT do nothing", kChoices, 2, "key LEFT\nkey RIGHT\nkey RETURN", 2, QS_ANSWER},
    {"choices UP on the first", kChoices, 0, "key UP\nkey RETURN", 0, QS_ANSWER},
    {"choices DOWN to the last", kChoices, 3, "key DOWN 3\nkey RETURN", 4, QS_ANSWER},
    {"files ESC", kFileMenu, 2, "key ESC", 2, MF_ESC},
    {"files RETURN", kFileMenu, 2, "key RETURN", 2, MF_CHOICE},
    {"files all four arrows", kFileMenu, 1, "key RIGHT\nkey DOWN\nkey LEFT\nkey RETURN", 2, MF_CHOICE},
    {"files clamp", kFileMenu, 0, "key UP\nkey DOWN 6\nkey RETURN", 3, MF_CHOICE},
    {"files ignore others", kFileMenu, 1, "key HOMECLR\nkey DEL\nkey SPACE\nkey RETURN", 1, MF_CHOICE},
};

TEST(ScanKeysTest, EveryTableEndsWithItsItemAndCommand)
{
    for (const KeyCase& c : kKeyCases) {
        SCOPED_TRACE(c.what);
        Screen s(c.script);
        int cmd = -1;
        EXPECT_EQ(run_scan(c.geo, c.start, 0, cmd), c.cur);
        EXPECT_EQ(cmd, c.cmd);
        EXPECT_TRUE(s.host().script_finished());
        // Only the era list sounds the bell, on every key.
        EXPECT_EQ(count_lines(s.host().log(), "bel"), c.geo.kind == 1 ? keys_in(c.script) : 0);
    }
}

TEST(ScanKeysTest, TenKeyEntryTakesOnlyTheTenKeyPad)
{
    // Here kscan returns the entry itself, a digit or an INT_ code, and not an item. The last two
    // rows put the keys to be ignored first and one that counts last, so 4 and 8 prove that
    // nothing before them ended the loop.
    struct Case {
        const char* script;
        int value;
    } cases[] = {
        {"key KP0", 0}, {"key KP1", 1}, {"key KP2", 2}, {"key KP3", 3}, {"key KP4", 4},
        {"key KP5", 5}, {"key KP6", 6}, {"key KP7", 7}, {"key KP8", 8}, {"key KP9", 9},
        {"key ESC", INT_ESC}, {"key BS", INT_BS}, {"key DEL", INT_DEL}, {"key RETURN", INT_RETURN},
        {"key 1\nkey 2\nkey 3\nkey 4\nkey 5\nkey 6\nkey 7\nkey 8\nkey 9\nkey 0\nkey KP4", 4},
        {"key A\nkey SPACE\nkey UP\nkey DOWN\nkey KPMINUS\nkey HOMECLR\nkey HELP\nkey KP8", 8},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.script);
        Screen s(c.script);
        Scan sc;
        setup(sc, kYearEntry);
        ConsoleCapture cap;   // no tags, no help line
        EXPECT_EQ(until_done([&] { return sc.kscan(); }), c.value);
        EXPECT_EQ(cap.str(), "");
        EXPECT_TRUE(s.host().script_finished());
    }
}

TEST(ScanTagTest, EachCellHasItsOwnColourSequence)
{
    Screen s;
    Scan sc;
    setup(sc, kMainMenu);
    // sb_cur is the item that tag() marks. Setting it directly tests the drawing without running a
    // loop.
    sc.sb_cur = 2;
    {
        ConsoleCapture cap;
        sc.tag();
        // Cells are written in item order, each with its colour sequence first: 30 for a blank and
        // 43 for the marked one, which is the colour used when gettagcol was not called. The third
        // sequence belongs to item 2.
        EXPECT_EQ(cap.str(), "\x1b[30m \x1b[30m \x1b[43m>\x1b[30m \x1b[30m \x1b[30m \x1b[30m \x1b[30m ");
    }
    // Rows 2 to 16 in steps of two are the eight item rows. Filling them with X shows which cells
    // tag() and tagclr() touch.
    for (int row = 2; row <= 16; row += 2)
        s.fill_row(row);
    sc.tag();
    for (int i = 0; i < 8; ++i) {
        SCOPED_TRACE(i);
        EXPECT_EQ(s.ch(67, 2 + 2 * i), i == 2 ? '>' : ' ');
        // tag() writes one cell per item, so column 68 keeps its X. tagclr() below blanks two, so
        // 68 goes as well and 69 is the first X left.
        EXPECT_EQ(s.ch(68, 2 + 2 * i), 'X');
    }
    EXPECT_TRUE(s.cell(67, 6).attr.reverse);   // background yellow
    EXPECT_EQ(s.cell(67, 4).attr.colour, 0);
    sc.tagclr();
    for (int i = 0; i < 8; ++i) {
        EXPECT_EQ(s.cells(67, 2 + 2 * i, 2), "  ");
        EXPECT_EQ(s.ch(69, 2 + 2 * i), 'X');
    }
}

TEST(ScanTagTest, HorizontalTagsAndTagColour)
{
    Screen s;
    Scan sc;
    setup(sc, kQuitDialog);
    // Tag colour 11 comes out as sequence 41, which is 30 more.
    sc.gettagcol(11);
    sc.sb_cur = 1;
    ConsoleCapture cap;
    sc.tag();
    EXPECT_EQ(cap.str(), "\x1b[30m \x1b[41m>");
}

// Item i sits at column 5 + 5 * (i / 11) and row 3 + i % 11. Item 12 gives column 10, row 4. Item
// 13 is the last, so row 6 of the second column must keep its X.
TEST(ScanTagTest, EraTagsFillColumnsOfEleven)
{
    Screen s;
    for (int row = 3; row <= 13; ++row)
        s.fill_row(row);
    Scan sc;
    setup(sc, kEraList);
    sc.sb_cur = 12;
    sc.mytag();
    EXPECT_EQ(s.ch(5, 3), ' ');
    EXPECT_EQ(s.ch(5, 13), ' ');    // item 10
    EXPECT_EQ(s.ch(10, 3), ' ');    // item 11
    EXPECT_EQ(s.ch(10, 4), '>');    // item 12
    EXPECT_EQ(s.ch(10, 5), ' ');    // item 13
    EXPECT_EQ(s.ch(10, 6), 'X');    // no item 14
    EXPECT_EQ(s.ch(6, 3), 'X');
    // Clearing covers two cells per item here too: item 12 at column 10, row 4 and item 5 at
    // column 5, row 8 lose both, while column 7 is untouched.
    sc.mytagclr();
    EXPECT_EQ(s.cells(10, 4, 2), "  ");
    EXPECT_EQ(s.cells(5, 8, 2), "  ");
    EXPECT_EQ(s.ch(7, 8), 'X');
}

TEST(ScanHelpTest, MainMenuHelpLinesCoverEachOther)
{
    // The texts are padded with blanks because keyinf writes only a colour reset and the text,
    // with no erase. Item 5 fills all 36 columns, so a shorter text after it would leave its end
    // on the screen.
    const char* texts[8] = {
        "現在の設定で、問題を始めます        "_sj,
        "システムを終了します                "_sj,
        "時代で学習範囲を指定します          "_sj,
        "地域の指定をします                  "_sj,
        "年号の重要度で範囲指定します        "_sj,
        "試験(成績で管理)練習(記録オフ)の選択"_sj,
        "年号・並べかえ・１問１答の３ﾓｰﾄﾞ     "_sj,
        "記録を消去し初期状態にもどします    "_sj,
    };
    Screen s;
    Scan sc;
    setup(sc, kMainMenu);
    sc.getmestype(3);
    for (int i = 0; i < 8; ++i) {
        SCOPED_TRACE(i);
        // A double-byte character takes two bytes and two columns, so the byte length is also the
        // width on the screen. Item 6 has one byte more, but that byte is a blank, so 36 bytes of
        // another text still cover all of it that can be seen.
        EXPECT_EQ(std::strlen(texts[i]), i == 6 ? 37u : 36u);
        ConsoleCapture cap;
        sc.keyinf(i);
        EXPECT_EQ(cap.str(), std::string("\x1b[m") + texts[i]);
    }
    sc.keyinf(4);
    EXPECT_EQ(s.cells(25, 19, 36), texts[4]);
    EXPECT_EQ(s.cell(25, 19).attr.colour, 7);
    // Message type 0 turns the help line off: nothing is written, not even the colour reset.
    sc.getmestype(0);
    ConsoleCapture cap;
    sc.keyinf(1);
    EXPECT_EQ(cap.str(), "");
}

std::string utf8(const char8_t* s) { return reinterpret_cast<const char*>(s); }

std::vector<std::string> read_lines(const std::filesystem::path& p)
{
    // A dump that was not written gives an empty vector and no error, so callers check the number
    // of lines before they index.
    std::ifstream in(p);
    std::vector<std::string> lines;
    for (std::string l; std::getline(in, l);)
        lines.push_back(l);
    return lines;
}

TEST(ScanLoopTest, TagFollowsTheKeysAndHelpLineStaysAfterTheScan)
{
    // The process id in the name keeps test processes that run at the same time out of each
    // other's dumps.
    const auto dir = std::filesystem::temp_directory_path() /
                     ("ktd-scan-" + std::to_string(::getpid()));
    std::filesystem::create_directories(dir);
    const auto a = dir / "a.txt";
    const auto b = dir / "b.txt";
    // Dump a is taken before DOWN is read and dump b after it, both within the one kscan call.
    Screen s("text " + a.string() + "\nkey DOWN\ntext " + b.string() + "\nkey RETURN\n");
    Scan sc;
    setup(sc, kMainMenu);
    sc.gettagcol(13);
    sc.getmestype(3);
    EXPECT_EQ(until_done([&] { return sc.kscan(0); }), 1);
    const auto before = read_lines(a);
    const auto after_down = read_lines(b);
    // Both files are in memory by now. The directory goes before the ASSERT lines because a
    // failing ASSERT leaves the function at once.
    std::filesystem::remove_all(dir);
    ASSERT_GE(before.size(), 19u);
    ASSERT_GE(after_down.size(), 19u);
    // Text row 2 is index 1, and 66 blanks put the tag at column 67. Trailing blanks are dropped
    // in a dump, so a row whose tag cell is blank reads as an empty string.
    EXPECT_EQ(before[1], std::string(66, ' ') + ">");
    EXPECT_EQ(before[3], "");
    EXPECT_EQ(after_down[1], "");
    EXPECT_EQ(after_down[3], std::string(66, ' ') + ">");
    // The dumps are UTF-8.
    EXPECT_EQ(before[18], std::string(24, ' ') + utf8(u8"現在の設定で、問題を始めます"));
    EXPECT_EQ(after_down[18], std::string(24, ' ') + utf8(u8"システムを終了します"));
    // Tags are gone, the last help line stays.
    EXPECT_EQ(s.cells(67, 4, 2), "  ");
    EXPECT_EQ(s.cells(25, 19, 36), "システムを終了します                "_sj);
}

// Like KeyCase, but run with the pointer on. Mouse moves in the script are relative, and the
// pointer begins at start times the step of the list.
struct MouseCase {
    const char* what;
    Geometry geo;
    int start;
    const char* script;
    int cur;
    int cmd;
};

// The item is the pointer position divided by the step of 20, held within the list. Start 3 puts y
// at 60, and 25 more make 85, item 4. In "back and forth" the 1000 is held at 178, and 118 less is
// 60, item 3. Keys set the pointer too: two DOWN give y 40, and 10 more is still item 2.
const MouseCase kMouseCases[] = {
    {"y 19 is item 0", kMainMenu, 0, "mouse 0 19\nclick", 0, 0},
    {"y 20 is item 1", kMainMenu, 0, "mouse 0 20\nclick", 1, 0},
    {"y 140 is item 7", kMainMenu, 0, "mouse 0 140\nclick", 7, 0},
    {"y 159 is item 7", kMainMenu, 0, "mouse 0 159\nclick", 7, 0},
    {"y 160 is still item 7", kMainMenu, 0, "mouse 0 160\nclick", 7, 0},
    {"far down is item 7", kMainMenu, 0, "mouse 0 1000\nclick", 7, 0},
    {"far up is item 0", kMainMenu, 3, "mouse 0 -50\nclick", 0, 0},
    {"the pointer starts at the start item", kMainMenu, 3, "mouse 0 25\nclick", 4, 0},
    {"x does not matter in a vertical list", kMainMenu, 2, "mouse 300 0\nclick", 2, 0},
    {"button 2 chooses too", kMainMenu, 0, "mouse 0 40\nbutton 2 down", 2, 0},
    {"back and forth", kMainMenu, 0, "mouse 0 1000\nmouse 0 -118\nclick", 3, 0},
    {"keys move the pointer", kMainMenu, 0, "key DOWN\nkey DOWN\nmouse 0 10\nclick", 2, 0},
    {"UP on item 0 holds the pointer at the start", kMainMenu, 0, "key UP\nmouse 0 20\nclick", 1, 0},
    {"DOWN on the last item", kMainMenu, 7, "key DOWN 2\nclick", 7, 0},
    {"ESC", kMainMenu, 5, "key ESC", 1, 0},
    {"letter keys", kMainMenu, 5, "mouse 0 -20\nkey Q", 4, MM_KEY_Q},
    {"dialog x 19 is the first button", kQuitDialog, 0, "mouse 19 0\nclick", 0, 0},
    {"dialog x 20 is the second", kQuitDialog, 0, "mouse 20 0\nclick", 1, 0},
    {"dialog far right is the second", kQuitDialog, 0, "mouse 500 0\nclick", 1, 0},
    {"dialog back to the first", kQuitDialog, 1, "mouse -1 0\nclick", 0, 0},
    {"dialog ESC", kQuitDialog, 0, "key ESC", 1, 0},
    {"choices", kChoices, 0, "mouse 0 65\nclick", 3, QS_ANSWER},
    {"choices ESC", kChoices, 0, "mouse 0 30\nkey ESC", 1, QS_QUIT},
    {"files", kFileMenu, 0, "mouse 0 45\nclick", 2, MF_CHOICE},
    {"files clamp", kFileMenu, 0, "mouse 0 80\nclick", 3, MF_CHOICE},
};

TEST(ScanMouseTest, PointerSelectsAndAPressChooses)
{
    for (const MouseCase& c : kMouseCases) {
        SCOPED_TRACE(c.what);
        Screen s(c.script, ktdtest::with_mouse());
        int cmd = -1;
        EXPECT_EQ(run_scan(c.geo, c.start, 1, cmd), c.cur);
        EXPECT_EQ(cmd, c.cmd);
        EXPECT_TRUE(s.host().script_finished());
    }
}

TEST(ScanMouseTest, PointerRangeEndsEighteenPastTheLastItem)
{
    Screen s("mouse 0 1000\nclick", ktdtest::with_mouse());
    int cmd = 0;
    run_scan(kMainMenu, 0, 1, cmd);
    // Item 7 starts at 140 and a further item would start at 160; the range ends 18 beyond that,
    // at 178. Positions from 160 on still choose item 7.
    EXPECT_EQ(s.m().mouse_y, 8 * 20 + 18);
}

TEST(ScanMouseTest, AButtonHeldFromTheLastChoiceChoosesNothingUntilReleased)
{
    // Both scans share this Screen, so the button pressed in the first is still down when the
    // second starts. The second then reads the move to y 20 and the release, and the new press
    // takes item 1.
    Screen s("button 1 down\nmouse 0 20\nbutton 1 up\nbutton 1 down\n",
             ktdtest::with_mouse());
    int cmd = 0;
    EXPECT_EQ(run_scan(kMainMenu, 0, 1, cmd), 0);   // released at the start, then pressed
    EXPECT_EQ(run_scan(kMainMenu, 0, 1, cmd), 1);   // held: only the next press chooses
    EXPECT_TRUE(s.host().script_finished());
}

// The item whose tag shows in a text dump ('>' in its tag cell), -1 for none, -2 for more
// than one. Only tags and the help line are on the screen, so columns are bytes.
int tagged_item(const std::vector<std::string>& dump, const Geometry& g)
{
    int found = -1;
    for (int i = 0; i < g.count; ++i) {
        // Text positions count from 1 and the dump from 0, so the tag of item 1 of kMainMenu is
        // dump[3][66].
        const std::size_t row = static_cast<std::size_t>(g.y0 + g.dy * i - 1);
        const std::size_t col = static_cast<std::size_t>(g.x0 + g.dx * i - 1);
        // With trailing blanks cut, a missing row or a short line means no tag. After a second tag
        // the result stays at -2, since only -1 is replaced by an item number.
        if (row < dump.size() && col < dump[row].size() && dump[row][col] == '>')
            found = found == -1 ? i : -2;
    }
    return found;
}

struct WaitStep {
    const char* input;
    int item;   // the item a click would choose now
};

// Runs a mouse scan that takes one input per step and dumps the text screen at every wait
// for input: before the first step, then after each; a click ends the scan.
std::vector<std::vector<std::string>> waiting_dumps(const Geometry& g, int mestype,
                                                    const std::vector<WaitStep>& steps,
                                                    int& chosen)
{
    const auto dir = std::filesystem::temp_directory_path() /
                     ("ktd-wait-" + std::to_string(::getpid()));
    std::filesystem::create_directories(dir);
    // Dump 0 is the state before the first step and dump i + 1 the state after step i, so there is
    // one dump more than there are steps.
    auto dump = [&](std::size_t i) { return (dir / (std::to_string(i) + ".txt")).string(); };
    std::string script = "text " + dump(0) + "\n";
    for (std::size_t i = 0; i < steps.size(); ++i)
        script += std::string(steps[i].input) + "\ntext " + dump(i + 1) + "\n";
    script += "click\n";
    Screen s(script, ktdtest::with_mouse());
    // In the FScan branch this stays 0, as the command is read only from Scan.
    int cmd = 0;
    if (g.kind == SB_MF) {
        FScan f;
        setup(f, g);
        f.getismouse(1);
        chosen = until_done([&] { return f.kscan(0); });
    } else {
        Scan sc;
        setup(sc, g);
        sc.getismouse(1);
        sc.getmestype(mestype);
        chosen = until_done([&] { return sc.kscan(0); });
        cmd = sc.saycmd();
    }
    EXPECT_EQ(cmd, 0);
    EXPECT_TRUE(s.host().script_finished());
    std::vector<std::vector<std::string>> dumps;
    for (std::size_t i = 0; i <= steps.size(); ++i)
        dumps.push_back(read_lines(dump(i)));
    std::filesystem::remove_all(dir);
    return dumps;
}

// The help lines as the text dumps show them (UTF-8, trailing blanks gone).
const char8_t* const kHelpShown[8] = {
    u8"現在の設定で、問題を始めます", u8"システムを終了します", u8"時代で学習範囲を指定します",
    u8"地域の指定をします", u8"年号の重要度で範囲指定します", u8"試験(成績で管理)練習(記録オフ)の選択",
    u8"年号・並べかえ・１問１答の３ﾓｰﾄﾞ", u8"記録を消去し初期状態にもどします",
};

TEST(ScanWaitTest, MainMenuWaitsShowingTheTagAndHelpOfTheItemAClickChooses)
{
    // The pointer starts at y 0; the range ends at 178.
    const std::vector<WaitStep> steps = {
        {"mouse 0 30", 1},     // y 30
        {"key DOWN", 2},       // the pointer follows the key: y 40
        {"mouse 0 125", 7},    // y 165: below the last item
        {"key UP", 6},
        {"key DOWN", 7},       // y 140
        {"key DOWN", 7},       // on the last item: y 160
        {"mouse 0 50", 7},     // held at 178
        {"mouse 0 -60", 5},    // y 118
        {"mouse 0 42", 7},     // y 160, straight from item 5
    };
    int chosen = -1;
    const auto dumps = waiting_dumps(kMainMenu, 3, steps, chosen);
    EXPECT_EQ(chosen, 7);
    // Dump i belongs to step i - 1. Dump 0 has no step and must show item 0, where the scan
    // starts.
    for (std::size_t i = 0; i < dumps.size(); ++i) {
        const int item = i == 0 ? 0 : steps[i - 1].item;
        SCOPED_TRACE(i == 0 ? "at the start" : steps[i - 1].input);
        ASSERT_GE(dumps[i].size(), 19u);
        EXPECT_EQ(tagged_item(dumps[i], kMainMenu), item);
        EXPECT_EQ(dumps[i][18], std::string(24, ' ') + utf8(kHelpShown[item]));
    }
}

TEST(ScanWaitTest, DialogAndFileMenuWaitShowingTheTagOfTheItemAClickChooses)
{
    // Each first move goes beyond the last item: x 45 / 20 is 2 in a dialog of two, y 85 / 20 is 4
    // in a menu of four, and both are held to the last one. DOWN 2 from item 2 stops at 3 in the
    // same way.
    struct Case {
        const char* what;
        Geometry geo;
        std::vector<WaitStep> steps;
    } cases[] = {
        {"quit dialog", kQuitDialog, {{"mouse 45 0", 1}, {"key LEFT", 0}, {"key RIGHT", 1}, {"key RIGHT", 1}}},
        {"file menu", kFileMenu, {{"mouse 0 85", 3}, {"key UP", 2}, {"key DOWN 2", 3}}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        int chosen = -1;
        const auto dumps = waiting_dumps(c.geo, 0, c.steps, chosen);
        EXPECT_EQ(chosen, c.steps.back().item);
        for (std::size_t i = 0; i < dumps.size(); ++i) {
            SCOPED_TRACE(i);
            EXPECT_EQ(tagged_item(dumps[i], c.geo), i == 0 ? 0 : c.steps[i - 1].item);
        }
    }
}

TEST(ScanMouseTest, EraListNeverUsesTheMouse)
{
    // The mouse is present and switched on, yet the move and the click must change nothing: the
    // result 1 comes from the single DOWN. With this list's step of 21, y 60 would have been item
    // 2. The bell sounds for the two keys and not for the click.
    Screen s("mouse 0 60\nclick\nkey DOWN\nkey SPACE", ktdtest::with_mouse());
    int cmd = -1;
    EXPECT_EQ(run_scan(kEraList, 0, 1, cmd), 1);
    EXPECT_EQ(count_lines(s.host().log(), "bel"), 2);
}

} // namespace
