// Pictures and text dumps written by the headless host's checkpoints.
#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <iterator>

#include "host/headless/png.h"
#include "support/files.h"
#include "host/headless/script_host.h"

namespace {

namespace fs = std::filesystem;
using ktdtest::fresh_dir;
using ktdtest::slurp;

TEST(Png, RoundTripKeepsEveryPixel) {
    const fs::path dir = fresh_dir("ktd_png");
    // Width and height differ, so swapping them would be noticed.
    std::vector<std::uint32_t> px(7 * 5);
    // The pixels are distinct and their three colour bytes differ, so a mixed-up order shows: the
    // last one, i = 34, is 0xAA6632. The top byte stays 0, as it must be when read back.
    for (std::size_t i = 0; i < px.size(); ++i) px[i] = static_cast<std::uint32_t>(i * 0x050301 + 0x10);
    ASSERT_TRUE(host::write_png((dir / "a.png").string(), px.data(), 7, 5));
    std::vector<std::uint32_t> back;
    int w = 0, h = 0;
    ASSERT_TRUE(host::read_png((dir / "a.png").string(), back, w, h));
    EXPECT_EQ(w, 7);
    EXPECT_EQ(h, 5);
    EXPECT_EQ(back, px);

    EXPECT_FALSE(host::read_png((dir / "missing.png").string(), back, w, h));
    // The temporary stream closes at the end of the statement, so the text is on disk before the
    // read.
    std::ofstream(dir / "bad.png") << "not a picture";
    EXPECT_FALSE(host::read_png((dir / "bad.png").string(), back, w, h));
    EXPECT_FALSE(host::write_png((dir / "no" / "such" / "dir.png").string(), px.data(), 7, 5));
}

TEST(Checkpoints, ShotAndTextHappenBeforeTheNextInput) {
    const fs::path dir = fresh_dir("ktd_checkpoints");
    const std::string a = (dir / "a.png").string(), b = (dir / "b.png").string();
    const std::string ta = (dir / "a.txt").string();
    // The script puts two checkpoints before the key and one after it, to show which wait carries
    // out which.
    host::HeadlessRun run("shot " + a + "\ntext " + ta + "\nkey ESC\nshot " + b + "\n", {}, false);
    machine::Machine& m = run.machine();
    ASSERT_EQ(&machine::current(), &m);
    m.palette[3] = {15, 8, 1};
    // Drawn straight into the visible page at x 20, y 10, so the shot has a known coloured pixel.
    m.page(m.visual_page)[10 * machine::kWidth + 20] = 3;
    m.mark_dirty();

    m.wait_input();                 // the checkpoints, then ESC
    EXPECT_TRUE(fs::exists(a));
    // The wait stops once it has delivered ESC; the shot behind it is left for the next wait.
    EXPECT_FALSE(fs::exists(b));
    ASSERT_EQ(m.keys.size(), 1u);
    EXPECT_EQ(m.keys.front() >> 8, 0x00);
    EXPECT_FALSE(run.host().script_finished());

    std::vector<std::uint32_t> want(machine::kWidth * machine::kHeight), got;
    m.compose(want.data(), true);
    // Each 4-bit palette level is spread to 8 bits by multiplying by 17: 15, 8, 1 become FF, 88,
    // 11.
    EXPECT_EQ(want[10 * machine::kWidth + 20], 0xFF8811u);
    int w = 0, h = 0;
    ASSERT_TRUE(host::read_png(a, got, w, h));
    EXPECT_EQ(w, machine::kWidth);
    EXPECT_EQ(h, machine::kHeight);
    EXPECT_EQ(got, want);
    EXPECT_EQ(slurp(ta), m.text_dump_utf8());

    // Nothing in the test reads the ESC, so it is removed by hand before waiting again.
    m.keys.clear();
    // With no key left in the script the wait cannot deliver input, so it ends the run by
    // throwing, though not before the remaining shot is written.
    EXPECT_THROW(m.wait_input(), machine::QuitRequest);   // the last shot, then the end
    EXPECT_TRUE(fs::exists(b));
    EXPECT_TRUE(run.host().script_finished());
    EXPECT_TRUE(run.host().failed_checkpoints().empty());
}

TEST(Checkpoints, UnwritableFileIsReportedAndTheRunGoesOn) {
    // The failing shot comes first, so the key that arrives proves the script went on past it. The
    // report holds the script line as written.
    host::HeadlessRun run("shot /nonexistent-dir/x.png\nkey SPACE\n", {}, false);
    run.machine().wait_input();
    EXPECT_EQ(run.machine().keys.size(), 1u);
    ASSERT_EQ(run.host().failed_checkpoints().size(), 1u);
    EXPECT_EQ(run.host().failed_checkpoints()[0], "shot /nonexistent-dir/x.png");
}

TEST(HeadlessRun, MouseAndFontsAsAsked) {
    host::HeadlessOptions opts;
    opts.mouse = true;
    {
        // The inner block ends this run before the next is made, as a run's machine serves as the
        // current one.
        host::HeadlessRun run("", opts);
        EXPECT_TRUE(run.machine().mouse_present);
        EXPECT_NE(run.machine().fonts(), nullptr);
    }
    host::HeadlessRun plain("", {}, false);
    EXPECT_FALSE(plain.machine().mouse_present);
}

} // namespace
