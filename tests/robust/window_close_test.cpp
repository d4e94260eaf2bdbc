// Closing the window at every kind of screen ends the run as a normal end would: the
// settings written as they stand (not after a start-up failure), every record made so far
// kept, a run in progress not recorded, and every file complete.
#include <gtest/gtest.h>

#include <functional>
#include <set>
#include <string>
#include <vector>

#include "support/app_folder.h"
#include "host/headless/png.h"
#include "support/sandbox.h"
#include "text/sjis_literal.h"

using namespace sjis_literals;

namespace {

using ktdtest::settings;
using ktdtest::Sandbox;

const std::string kInfo = "Taro\r\n22\r\n時の綴り帳\r\nkotoden.dat\r\narabc.rec\r\nbrabc.rec\r\ncrabc.rec\r\n"_sj;
// Record 1 lies outside the default range (region 0): it is never asked, only kept.
const std::vector<std::pair<int, int>> kKept{{0, 0}, {3, 1}};

std::string menu(int i) { return i == 0 ? "key RETURN\n" : "key DOWN " + std::to_string(i) + "\nkey RETURN\n"; }

std::vector<int> first_set()
{
    std::vector<int> s;
    for (int r = 0; r < 60; r += 6) s.push_back(r);
    return s;
}

ktdtest::Picture shot(const Sandbox& b)
{
    ktdtest::Picture p;
    host::read_png(b.file("last.png"), p.px, p.w, p.h);
    return p;
}

struct Case {
    const char* screen;
    bool with_set;                 // the set "abc" exists before the run
    std::vector<int> start;        // the settings file before the run
    std::string to_screen;         // the script up to the screen; then the window closes
    std::vector<int> end;          // the settings file after it (empty: as before)
    bool recorded = false;         // the first test set of year entry was recorded
    std::function<bool(const ktdtest::Picture&)> on_screen = nullptr;
};

// What shows at the moment of the close, told by a few pixels of each screen.
using ktdtest::rgb;
bool set_menu(const ktdtest::Picture& p) { return p.at(100, 95) == rgb(12, 12, 14) && p.at(200, 180) == rgb(5, 5, 5); }
bool prompt(const ktdtest::Picture& p) { return p.at(200, 180) == rgb(1, 3, 7) && p.at(620, 390) == rgb(5, 5, 5); }
bool menu_page(const ktdtest::Picture& p) { return p.at(600, 20) == rgb(1, 9, 1); }
bool question(const ktdtest::Picture& p) { return p.at(620, 390) == rgb(6, 6, 8) && p.at(630, 385) == rgb(1, 3, 5); }
bool redo(const ktdtest::Picture& p) { return p.at(620, 390) == rgb(6, 6, 8) && p.at(630, 385) == rgb(10, 7, 2); }
bool go_on_dialog(const ktdtest::Picture& p) { return p.at(170, 160) == rgb(10, 5, 4); }
bool dialog(const ktdtest::Picture& p) { return p.at(300, 250) == rgb(1, 3, 7); }

TEST(WindowClose, EveryScreenEndsLikeANormalEnd)
{
    const std::string pick = "key RETURN\n";
    const std::vector<int> test{1, 0, 0, 1, 0, 0, 0, 0};
    const std::vector<Case> cases = {
        {"record-set menu", true, {1, 0, 0, 0, 0, 0, 2, 1}, "", {1, 0, 0, 1, 0, 0, 2, 1}, false, set_menu},
        {"set name prompt from the menu's new row", true, test, "key DOWN\nkey RETURN\n", test, false, prompt},
        {"set name prompt after a refused name", false, test, "type a.b\nkey RETURN\n", test, false, prompt},
        {"player name prompt", false, test, "type xyz\nkey RETURN\n", test, false, prompt},
        {"main menu after a change", true, test, pick + menu(3) + menu(4), {1, 0, 0, 1, 0, 0, 1, 1}, false, menu_page},
        {"era selection", true, test, pick + menu(2) + "key DOWN\nkey SPACE\n", test, false, menu_page},
        {"year entry", true, test, pick + menu(0) + ktdtest::years({0, 6}) + "key KP1\n", test, false, question},
        {"year entry redo pass", true, test, pick + menu(0) + "key KP9\nkey RETURN\n" + ktdtest::years(first_set()),
         test, false, redo},
        {"ordering", true, {1, 0, 0, 1, 1, 0, 0, 0}, pick + menu(0) + "key DOWN\nkey RETURN\n",
         {1, 0, 0, 1, 1, 0, 0, 0}, false, question},
        {"one question one answer", true, {1, 0, 0, 1, 2, 0, 0, 0}, pick + menu(0) + "key DOWN\n",
         {1, 0, 0, 1, 2, 0, 0, 0}, false, question},
        {"practice run", true, {0, 0, 0, 1, 0, 0, 0, 0}, pick + menu(0) + ktdtest::years({0, 6, 12}),
         {0, 0, 0, 1, 0, 0, 0, 0}, false, question},
        {"go-on dialog after a recorded set", true, test, pick + menu(0) + ktdtest::years(first_set()), test, true,
         go_on_dialog},
        {"farewell", true, test, pick + "key ESC\n", test, false, dialog},
        {"farewell after a recorded set", true, test,
         pick + menu(0) + ktdtest::years(first_set()) + "key ESC\nkey ESC\n", test, true, dialog},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.screen);
        Sandbox box;
        box.write("kotoden.dat", ktdtest::data_file());
        std::string sys;
        for (int v : c.start) sys += std::to_string(v) + "\r\n";
        box.write("ktd.sys", sys);
        if (c.with_set) {
            box.write("recabc.rec", kInfo);
            for (const char* f : {"arabc.rec", "brabc.rec", "crabc.rec"}) box.write(f, ktdtest::score_file(kKept));
        }
        const auto r = box.run(c.to_screen + "shot last.png\nquit\n");
        ASSERT_EQ(r.status, 0) << r.err;
        EXPECT_FALSE(ktdtest::has_report(r.err)) << r.err;
        if (c.on_screen) {
            EXPECT_TRUE(c.on_screen(shot(box))) << "not on the screen meant";
        }

        std::string end;
        for (int v : c.end) end += std::to_string(v) + "\r\n";
        EXPECT_EQ(box.read("ktd.sys"), end);
        std::set<std::string> files{"kotoden.dat", "ktd.sys", "last.png"};
        if (c.with_set) {
            files.insert({"recabc.rec", "arabc.rec", "brabc.rec", "crabc.rec"});
            EXPECT_EQ(box.read("recabc.rec"), kInfo);
            std::vector<std::pair<int, int>> year = kKept;
            year.resize(300, {0, 0});
            if (c.recorded)
                for (int q : first_set()) year[q] = {1, 1};
            EXPECT_EQ(box.read("arabc.rec"), ktdtest::score_file(year));
            EXPECT_EQ(box.read("brabc.rec"), ktdtest::score_file(kKept));
            EXPECT_EQ(box.read("crabc.rec"), ktdtest::score_file(kKept));
        }
        // No set is made by halves, and no temporary file stays behind.
        EXPECT_EQ(box.listing(), files);
        EXPECT_TRUE(box.outside().empty());
    }
}

// After a start-up failure the notice is the only wait, and nothing is written.
TEST(WindowClose, AtTheFileFailureNoticeNothingIsWritten)
{
    Sandbox box;
    const std::string sys = settings({1, 5, 0, 0, 2, 9, 1, 2});
    box.write("ktd.sys", sys);
    const auto r = box.run(ktdtest::new_set() + "shot last.png\nquit\n");
    ASSERT_EQ(r.status, 0) << r.err;
    EXPECT_TRUE(dialog(shot(box)));
    EXPECT_EQ(box.read("ktd.sys"), sys);
}

} // namespace
