// The headless host's script language, its event order and its beeper log.
#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <iterator>

#include "host/headless/script_host.h"
#include "support/files.h"
#include "text/sjis_literal.h"

using namespace sjis_literals;

namespace {

using machine::HostEvent;
using Kind = HostEvent::Kind;

// Scripts are UTF-8, while the narrow literals of this file are Shift-JIS.
std::string utf8(std::u8string_view s) { return std::string(s.begin(), s.end()); }

// Asks for exactly n events. Asking past the end of the script does not hang, although the wait
// has no limit, because a finished script goes on giving quit events.
std::vector<HostEvent> drain(host::ScriptHost& h, int n) {
    std::vector<HostEvent> out;
    for (int i = 0; i < n; ++i) {
        HostEvent ev;
        EXPECT_TRUE(h.wait_event(ev, -1));
        out.push_back(ev);
    }
    return out;
}

// Building the host is enough, as the constructor parses the whole script. The result -1 means
// that no error was thrown, which keeps it apart from 0, the line given for a file that cannot be
// read.
int error_line(std::string_view script) {
    try {
        host::ScriptHost h(script);
    } catch (const host::ScriptError& e) {
        EXPECT_FALSE(e.message.empty());
        return e.line;
    }
    return -1;
}

TEST(ScriptHost, EveryInputCommandBecomesOneEvent) {
    // The lines also vary in form: one ends in CR LF, one is indented and one has its key name in
    // lower case. The pieces without a prefix join the u8 literal, so the whole script is UTF-8.
    host::ScriptHost h(utf8(
        u8"# a comment\n"
        "\n"
        "key ESC\n"
        "key RETURN\r\n"
        "   key kp7\n"
        "key A\n"
        "key 0\n"
        u8"type 山田 taro\n"
        "mouse -3 25\n"
        "button 2 down\n"
        "button 2 up\n"
        "click\n"
        "quit\n"));
    // Eleven commands give twelve events, because a click is a press followed by a release. The
    // comment and the blank line give none.
    const auto ev = drain(h, 12);
    EXPECT_EQ(ev[0].kind, Kind::key);
    EXPECT_EQ(ev[0].keyword, 0x001B);
    EXPECT_EQ(ev[1].keyword, 0x1C0D);
    // The high byte of a key word is the key code and the low byte the character; shifting by 8
    // checks the key alone.
    EXPECT_EQ(ev[2].keyword >> 8, 0x42);
    EXPECT_EQ(ev[3].keyword >> 8, 0x1D);
    EXPECT_EQ(ev[4].keyword >> 8, 0x0A);
    EXPECT_EQ(ev[5].kind, Kind::text);
    EXPECT_EQ(ev[5].text, "山田 taro"_sj);   // the literal is Shift-JIS too
    EXPECT_EQ(ev[6].kind, Kind::mouse_move);
    EXPECT_EQ(ev[6].dx, -3);
    EXPECT_EQ(ev[6].dy, 25);
    EXPECT_EQ(ev[7].kind, Kind::mouse_button);
    EXPECT_EQ(ev[7].button, 2);
    EXPECT_TRUE(ev[7].down);
    EXPECT_FALSE(ev[8].down);
    EXPECT_EQ(ev[9].button, 1);
    EXPECT_TRUE(ev[9].down);
    EXPECT_EQ(ev[10].kind, Kind::mouse_button);
    EXPECT_EQ(ev[10].button, 1);
    EXPECT_FALSE(ev[10].down);
    EXPECT_EQ(ev[11].kind, Kind::quit);
    EXPECT_TRUE(h.script_finished());
}

TEST(ScriptHost, KeyCodesOfTheWholeTable) {
    struct Case { const char* name; std::uint16_t keyword_high; };
    const Case cases[] = {
        {"ESC", 0x00}, {"1", 0x01}, {"9", 0x09}, {"0", 0x0A}, {"BS", 0x0E}, {"TAB", 0x0F},
        {"Q", 0x10}, {"P", 0x19}, {"RETURN", 0x1C}, {"A", 0x1D}, {"S", 0x1E}, {"L", 0x25},
        {"Z", 0x29}, {"X", 0x2A}, {"M", 0x2F}, {"SPACE", 0x34}, {"DEL", 0x39}, {"UP", 0x3A},
        {"LEFT", 0x3B}, {"RIGHT", 0x3C}, {"DOWN", 0x3D}, {"HOMECLR", 0x3E}, {"HELP", 0x3F},
        {"KPMINUS", 0x40}, {"KP7", 0x42}, {"KP8", 0x43}, {"KP9", 0x44}, {"KP4", 0x46},
        {"KP5", 0x47}, {"KP6", 0x48}, {"KP1", 0x4A}, {"KP2", 0x4B}, {"KP3", 0x4C}, {"KP0", 0x4E},
    };
    for (const Case& c : cases) {
        // A fresh host for each name keeps the cases apart, and a script without a closing newline
        // must still be read.
        host::ScriptHost h(std::string("key ") + c.name);
        HostEvent ev;
        h.wait_event(ev, 0);
        EXPECT_EQ(ev.kind, Kind::key) << c.name;
        EXPECT_EQ(ev.keyword >> 8, c.keyword_high) << c.name;
    }
    host::ScriptHost bs("key BS\nkey ESC");
    const auto ev = drain(bs, 2);
    // The full words are compared here, since the table above leaves the character byte unchecked.
    EXPECT_EQ(ev[0].keyword, 0x0E08);
    EXPECT_EQ(ev[1].keyword, 0x001B);
}

TEST(ScriptHost, RepeatedKeyGivesOnePressPerRequest) {
    host::ScriptHost h("key X 3\nkey ESC\n");
    // The five requests see three presses of X, then ESC, whose key code is 0, then the quit that
    // follows the last command.
    const auto ev = drain(h, 5);
    for (int i = 0; i < 3; ++i) {
        EXPECT_EQ(ev[i].kind, Kind::key);
        EXPECT_EQ(ev[i].keyword >> 8, 0x2A);
    }
    EXPECT_EQ(ev[3].keyword >> 8, 0x00);
    EXPECT_EQ(ev[4].kind, Kind::quit);
}

TEST(ScriptHost, AfterTheLastCommandEveryRequestIsQuit) {
    host::ScriptHost empty("# nothing\n");
    // True before any request is made: a script of comments has no events to wait for.
    EXPECT_TRUE(empty.script_finished());
    for (const auto& ev : drain(empty, 3)) EXPECT_EQ(ev.kind, Kind::quit);

    host::ScriptHost h("key SPACE");
    // A command that is read but not yet handed out keeps the script unfinished.
    EXPECT_FALSE(h.script_finished());
    const auto ev = drain(h, 3);
    EXPECT_EQ(ev[0].kind, Kind::key);
    EXPECT_EQ(ev[1].kind, Kind::quit);
    EXPECT_EQ(ev[2].kind, Kind::quit);
}

TEST(ScriptHost, MalformedLineReportsItsNumber) {
    struct Case { const char* script; int line; };
    // A repeat count has to be a whole number of at least 1 with nothing after it. The good lines
    // before a bad one show that comments, blank lines and CR LF endings are counted as lines, and
    // the last case that a final line without a newline is too.
    const Case cases[] = {
        {"key ESC\nkye ESC\n", 2},
        {"# c\n\nkey F13\n", 3},
        {"key\n", 1},
        {"key A 0\n", 1},
        {"key A -2\n", 1},
        {"key A 2 3\n", 1},
        {"key A x\n", 1},
        {"key ESC\r\nmouse 1\r\n", 2},
        {"mouse 1 y\n", 1},
        {"button 3 down\n", 1},
        {"button 1 pressed\n", 1},
        {"click 2\n", 1},
        {"shot\n", 1},
        {"text   \n", 1},
        {"type\n", 1},
        {"type \xff\xfe\n", 1},        // not UTF-8
        {"type \xF0\x9F\x98\x80\n", 1},  // no Shift-JIS form
        {"quit now\n", 1},
        {"key ESC\n\n\n\nKEY ESC", 5},  // command words are lower case
    };
    for (const Case& c : cases) EXPECT_EQ(error_line(c.script), c.line) << c.script;
}

TEST(ScriptHost, ScriptFromFile) {
    const auto dir = ktdtest::fresh_dir("ktd_script_file");
    const auto path = (dir / "s.txt").string();
    {
        std::ofstream(path) << "\xEF\xBB\xBFkey HELP\n";   // a byte-order mark is allowed
    }
    host::ScriptHost h = host::ScriptHost::from_file(path);
    const auto ev = drain(h, 1);
    EXPECT_EQ(ev[0].keyword >> 8, 0x3F);
    try {
        host::ScriptHost::from_file((dir / "missing.txt").string());
        ADD_FAILURE() << "a missing script was read";
    } catch (const host::ScriptError& e) {
        // No line was read, so there is none to blame; 0 cannot be mistaken for a real line, as
        // those count from 1.
        EXPECT_EQ(e.line, 0);
    }
}

TEST(ScriptHost, VirtualClockAndBeeperLog) {
    const auto dir = ktdtest::fresh_dir("ktd_script_log");
    const auto path = (dir / "log.txt").string();
    host::HeadlessOptions opts;
    opts.clock = 1000000000;
    opts.log_path = path;
    host::ScriptHost h("", opts);
    EXPECT_EQ(h.unix_seconds(), 1000000000);
    // The millisecond clock is compared as a difference, so its starting value is left open.
    const auto t0 = h.now_ms();
    h.tone_on(2000);
    h.delay(80);
    h.tone_off();
    h.bell();
    h.delay(920);
    // Delays alone move the clock: 80 + 920 = 1000 ms, with nothing added for the tone or the
    // bell. That is exactly the one second by which the wall clock moves.
    EXPECT_EQ(h.now_ms() - t0, 1000);
    EXPECT_EQ(h.unix_seconds(), 1000000001);
    const std::vector<std::string> want = {"sound 2000", "delay 80", "nosound", "bel", "delay 920"};
    EXPECT_EQ(h.log(), want);
    // The host is still alive here, so the entries have to be in the file already and not wait for
    // its destructor.
    std::ifstream in(path, std::ios::binary);
    const std::string file((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
    EXPECT_EQ(file, "sound 2000\ndelay 80\nnosound\nbel\ndelay 920\n");

    host::ScriptHost plain("");
    // Without a clock option the start is a fixed value, so a run does not depend on the time of
    // day.
    EXPECT_EQ(plain.unix_seconds(), 946684800);
}

} // namespace
