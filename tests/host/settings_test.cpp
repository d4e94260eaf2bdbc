// The window's settings file: its defaults, what a damaged file gives, and the atomic write.
#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <iterator>

#include "formats/settings.h"
#include "support/files.h"

namespace {

namespace fs = std::filesystem;
using ktdtest::fresh_dir;
using ktdtest::slurp;
using host::HostSettings;

TEST(HostSettings, MissingFileGivesTheDefaults) {
    // The folder is new and empty, so there is no file to open. Loading gives no error for that,
    // since a first start looks just like this.
    const HostSettings s = host::load_settings(fresh_dir("settings_none") / "settings.ini");
    EXPECT_EQ(s, HostSettings{});
    EXPECT_EQ(s.volume, 50);
    EXPECT_FALSE(s.muted);
    EXPECT_FALSE(s.fullscreen);
    EXPECT_FALSE(s.digits_as_keypad);
    EXPECT_FALSE(s.window.has_position);
    EXPECT_EQ(s.window.width, 0);   // the first window's size comes from the display
}

TEST(HostSettings, WhatIsWrittenReadsBackTheSame) {
    HostSettings a;
    // The negative x is a real position, on a display left of the main one, so it must survive the
    // round trip and not be taken for "no position".
    a.window = {true, -1200, 35, 1400, 900, true};
    a.fullscreen = true;
    // 0 and, below, 100 are the two ends of the volume range; both must read back unchanged.
    a.volume = 0;
    a.muted = true;
    a.digits_as_keypad = true;
    HostSettings b;   // nothing remembered about the window yet
    b.volume = 100;
    for (const HostSettings& s : {a, b, HostSettings{}})
        EXPECT_EQ(host::parse_settings(host::format_settings(s)), s) << host::format_settings(s);
}

TEST(HostSettings, DamagedLinesKeepTheirDefaults) {
    struct Case {
        const char* text;
        int volume, width, height;
        bool has_position, muted;
    };
    // A bad line costs its own setting only, but values that belong together stand or fall
    // together: a width without a usable height gives no size, and an x without a y gives no
    // position. The last width is beyond a 32-bit int and must be refused, not cut down to some
    // other number.
    const Case cases[] = {
        {"volume=101\n", 50, 0, 0, false, false},
        {"volume=-1\nmuted=maybe\n", 50, 0, 0, false, false},
        {"volume = 30 \r\nmuted=1\r\n", 30, 0, 0, false, true},      // blanks and CR LF are fine
        {"volume=7x\nwindow_width=800\n", 50, 0, 0, false, false},   // a size needs both sides
        {"window_width=800\nwindow_height=0\n", 50, 0, 0, false, false},
        {"window_width=800\nwindow_height=500\nwindow_x=10\n", 50, 800, 500, false, false},
        {"window_x=10\nwindow_y=20\n# volume=3\nnoise\n=1\ncolour=red\n", 50, 0, 0, true, false},
        {"volume=20\nvolume=40\n", 40, 0, 0, false, false},           // the last one counts
        {"window_width=99999999999\nwindow_height=400\n", 50, 0, 0, false, false},
    };
    // All five values are checked for each text, so a damaged line that disturbed another setting
    // would show.
    for (const Case& c : cases) {
        const HostSettings s = host::parse_settings(c.text);
        EXPECT_EQ(s.volume, c.volume) << c.text;
        EXPECT_EQ(s.window.width, c.width) << c.text;
        EXPECT_EQ(s.window.height, c.height) << c.text;
        EXPECT_EQ(s.window.has_position, c.has_position) << c.text;
        EXPECT_EQ(s.muted, c.muted) << c.text;
    }
}

TEST(HostSettings, SaveMakesTheFolderAndReplacesTheFileWhole) {
    const fs::path dir = fresh_dir("settings_save");
    const fs::path file = dir / "config" / "tokinowatari" / "settings.ini";
    HostSettings s;
    s.volume = 35;
    // Two levels of folders are missing at this point, so the save has to make both.
    ASSERT_EQ(host::save_settings(file, s), "");
    EXPECT_EQ(host::load_settings(file), s);

    // The second save meets an existing file. Several values change at once, so remains of the old
    // content would show when it is read back.
    s.muted = true;
    s.window = {true, 5, 6, 700, 450, false};
    ASSERT_EQ(host::save_settings(file, s), "");
    EXPECT_EQ(host::load_settings(file), s);
    // Nothing but the file itself is left in its folder.
    int entries = 0;
    for ([[maybe_unused]] const auto& e : fs::directory_iterator(file.parent_path())) ++entries;
    EXPECT_EQ(entries, 1);
}

TEST(HostSettings, AFailedSaveSaysWhyAndLeavesTheOldFile) {
    const fs::path dir = fresh_dir("settings_fail");
    std::ofstream(dir / "blocker") << "a file where the folder should be";
    // The parent is a plain file, so the folder cannot be made; the message has to contain the
    // path for the user to find the cause.
    const std::string err = host::save_settings(dir / "blocker" / "settings.ini", HostSettings{});
    EXPECT_NE(err.find("blocker"), std::string::npos) << err;

    // A settings path that is a folder cannot be replaced; the old content stays.
    fs::create_directories(dir / "taken" / "settings.ini" / "inside");
    std::ofstream(dir / "taken" / "settings.ini" / "inside" / "keep") << "keep";
    EXPECT_NE(host::save_settings(dir / "taken" / "settings.ini", HostSettings{}), "");
    EXPECT_EQ(slurp(dir / "taken" / "settings.ini" / "inside" / "keep"), "keep");
    int entries = 0;
    for ([[maybe_unused]] const auto& e : fs::directory_iterator(dir / "taken")) ++entries;
    // The one entry is the folder itself. A failed save has to remove what it had written so far,
    // or such files would pile up beside the settings.
    EXPECT_EQ(entries, 1);   // no temporary file left behind
}

} // namespace
