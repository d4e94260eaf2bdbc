/*
 * Checks the key, mouse, sound, clock, random number and file name calls. Events queued on the
 * fake host reach the machine m one per wait, so the number of waits decides what m knows.
 * pc98key(0) waits until a key comes, pc98key(1) looks at the next key after at most one wait, and
 * pc98key(5) takes a key without waiting. The file tests make a temporary folder the current one
 * and go back to the old one before deleting it.
 */
#include <gtest/gtest.h>

#include <dirent.h>
#include <unistd.h>

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <set>
#include <string>
#include <vector>

#include "support/fake_host.h"
#include "input/pc98.h"

namespace {

class Input : public ::testing::Test, public ktdtest::MachineFixture {
protected:
    // Queues a relative move; m changes only once a wait delivers it.
    void move(int dx, int dy) {
        machine::HostEvent e;
        e.kind = machine::HostEvent::Kind::mouse_move;
        e.dx = dx;
        e.dy = dy;
        host.events.push_back(e);
    }
    // b counts from 1 while m.mouse_button counts from 0, so button(1, true) ends up in
    // m.mouse_button[0].
    void button(int b, bool down) {
        machine::HostEvent e;
        e.kind = machine::HostEvent::Kind::mouse_button;
        e.button = b;
        e.down = down;
        host.events.push_back(e);
    }
};

TEST_F(Input, EmptyPollAnswersAtOnceWhenTheHostHasNothing) {
    EXPECT_EQ(pc98key(1), 0u);
    EXPECT_EQ(host.waits, 1);                // one wait, no spinning
    EXPECT_EQ(pc98key(5), 0u);
    EXPECT_EQ(host.waits, 1);                // a read without waiting does not wait
    EXPECT_TRUE(m.keys.empty());
}

TEST_F(Input, PollSeesTheKeyTheWaitDelivered) {
    host.key(0x1C0D);
    EXPECT_EQ(pc98key(1), 0x1C0Du);
    EXPECT_EQ(pc98key(1), 0x1C0Du);          // looking does not remove it
    EXPECT_EQ(pc98key(5), 0x1C0Du);
    EXPECT_EQ(pc98key(5), 0u);
}

TEST_F(Input, TwoKeysKeepTheirOrderAndEscIsCodeZero) {
    host.key(0x001B);                        // ESC: key code 0
    host.key(0x3A00);                        // UP
    EXPECT_EQ(pc98key(0), 0x001Bu);
    EXPECT_EQ(pc98key(0) >> 8, 0x3Au);
    host.key(0x001B);
    const unsigned w = pc98key(1);
    // The low byte 0x1B keeps the word nonzero although the key code is 0, so a caller must test
    // the whole word to learn whether a key is waiting.
    EXPECT_NE(w, 0u);                        // "a key is waiting", not "none"
    EXPECT_EQ(w >> 8, 0u);
}

TEST_F(Input, BlockingReadWaitsThroughOtherEvents) {
    move(5, 0);
    button(1, true);
    host.key(0x2000);
    EXPECT_EQ(pc98key(0), 0x2000u);
    // One wait for each queued event; the move and the press are applied to m on the way to the
    // key.
    EXPECT_EQ(host.waits, 3);
    EXPECT_EQ(m.mouse_x, 5);
    EXPECT_TRUE(m.mouse_button[0]);
}

TEST_F(Input, QuitStopsEveryLaterInputRequest) {
    host.key(0x2000);
    host.quit();
    EXPECT_EQ(pc98key(0), 0x2000u);
    EXPECT_THROW(pc98key(0), machine::QuitRequest);
    host.key(0x2100);                        // even with a key waiting now
    // Delivers by hand, so that the key is already in m when the next poll throws.
    m.deliver(host.events.front());
    EXPECT_THROW(pc98key(1), machine::QuitRequest);
    EXPECT_THROW(pc98key(5), machine::QuitRequest);
    int b1, b2, x, y;
    EXPECT_THROW(pc98mouse(3, b1, b2, x, y), machine::QuitRequest);
}

TEST_F(Input, WaitPresentsAChangedPictureFirst) {
    m.mark_dirty();
    pc98key(1);
    EXPECT_EQ(host.presents, 1);
    pc98key(1);
    EXPECT_EQ(host.presents, 1);             // nothing changed since
}

TEST_F(Input, MouseResetReadAndClampedPosition) {
    EXPECT_EQ(pc98mouse(0), 0);              // no mouse
    m.mouse_present = true;
    m.mouse_x = 7;
    m.mouse_button[1] = true;
    EXPECT_NE(pc98mouse(0), 0);
    // Starting from 1 shows that the call really writes all four values.
    int b1 = 1, b2 = 1, x = 1, y = 1;
    pc98mouse(3, b1, b2, x, y);
    EXPECT_EQ(b1, 0);
    EXPECT_EQ(b2, 0);
    EXPECT_EQ(x, 0);
    EXPECT_EQ(y, 0);

    // Call 17 takes the largest x and y: 8 items of 20 give 0 to 159, and x is pinned to 0.
    pc98mouse(17, 0, 159);                   // a vertical list of 8 items, step 20
    pc98mouse(4, 0, -20);                    // one item before the start: held at 0
    pc98mouse(3, b1, b2, x, y);
    EXPECT_EQ(y, 0);
    pc98mouse(4, 50, 400);
    pc98mouse(3, b1, b2, x, y);
    EXPECT_EQ(x, 0);
    EXPECT_EQ(y, 159);
    // y goes to 159 - 30 = 129, then to 629, which is held at 159. The three polls below deliver
    // these three events one at a time.
    move(3, -30);
    move(0, 500);
    button(2, true);
    pc98key(1);
    pc98key(1);
    pc98key(1);
    pc98mouse(3, b1, b2, x, y);
    EXPECT_EQ(x, 0);
    EXPECT_EQ(y, 159);
    EXPECT_EQ(b1, 0);
    EXPECT_EQ(b2, -1);
    pc98mouse(17, 639, 99);                  // a smaller range pulls the position in
    pc98mouse(3, b1, b2, x, y);
    EXPECT_EQ(y, 99);
}

TEST_F(Input, BeeperAndDelayGoToTheHost) {
    m.mark_dirty();
    sound(2000);
    delay(80);
    nosound();
    EXPECT_EQ(host.log, (std::vector<std::string>{"tone 2000", "delay 80", "off"}));
    EXPECT_EQ(host.presents, 1);             // the picture is shown before the wait
    EXPECT_EQ(pc_time(), 946684800L);
    // The two delays add up to 1580 ms and pc_time counts whole seconds, so it moves on by one.
    delay(1500);
    EXPECT_EQ(pc_time(), 946684801L);
}

TEST_F(Input, GeneratorIsTheStandardExample) {
    const int from_one[] = {16838, 5758, 10113, 17515, 31051};
    for (int v : from_one) EXPECT_EQ(pc_rand(), v);   // starts as if seeded with 1
    // Five numbers have been drawn by now, so this shows that seeding restarts the sequence.
    pc_srand(1);
    for (int v : from_one) EXPECT_EQ(pc_rand(), v);
    pc_srand(12345);
    for (int i = 0; i < 1000; ++i) {
        const int v = pc_rand();
        ASSERT_TRUE(v >= 0 && v <= 32767);
    }
}

TEST_F(Input, CtrlBreakStateIsKept) {
    const int saved = getcbrk();
    setcbrk(1);
    EXPECT_EQ(getcbrk(), 1);
    setcbrk(saved);
    EXPECT_EQ(getcbrk(), saved);
}

TEST(DirectorySearch, OrdinaryMatchingFilesInDirectoryOrderWithoutRegardToCase) {
    ktdtest::MachineFixture f;
    namespace fs = std::filesystem;
    // The process id keeps runs at the same time in separate folders.
    const fs::path dir = fs::temp_directory_path() / ("ktd_find_" + std::to_string(getpid()));
    fs::remove_all(dir);
    // A folder whose name fits the pattern, which the search must pass over.
    fs::create_directories(dir / "recdir.rec");
    for (const char* n : {"rec1.rec", "recTaro.rec", "Rec2.rec", "REC4.REC", "rec.txt", "arTaro.rec", "rec3.rec.bak"})
        std::ofstream(dir / n) << "x";
    const fs::path old = fs::current_path();
    fs::current_path(dir);

    // The order is up to the file system, so the expected list is read from the folder instead of
    // being written out here.
    std::vector<std::string> want;           // readdir order of the matching files
    if (DIR* d = opendir(".")) {
        while (dirent* e = readdir(d)) {
            const std::string n = e->d_name;
            if (n == "rec1.rec" || n == "recTaro.rec" || n == "Rec2.rec" || n == "REC4.REC") want.push_back(n);
        }
        closedir(d);
    }
    std::vector<std::string> got;
    ffblk blk;
    for (int r = findfirst("rec*.rec", &blk); r == 0; r = findnext(&blk)) got.push_back(blk.ff_name);
    EXPECT_EQ(got, want);
    EXPECT_NE(findfirst("rec?.txt", &blk), 0);
    EXPECT_EQ(findfirst("rec.???", &blk), 0);
    EXPECT_EQ(blk.ff_name, "rec.txt");

    fs::current_path(old);
    fs::remove_all(dir);
}

TEST(DirectorySearch, NamesResolveToTheEntryThatExistsWhateverItsCase) {
    namespace fs = std::filesystem;
    const fs::path dir = fs::temp_directory_path() / ("ktd_resolve_" + std::to_string(getpid()));
    fs::remove_all(dir);
    fs::create_directories(dir / "Sub");
    // Two double-byte names that differ only in their second byte, 'A' against 'a'.
    for (const char* n : {"KTD.SYS", "both.rec", "BOTH.REC", "Sub/ARABC.REC", "\x83\x41.dat"})
        std::ofstream(dir / n) << "x";
    fs::create_directory(dir / "RECSUB.REC");
    const fs::path old = fs::current_path();
    fs::current_path(dir);

    // When nothing fits, resolved is the name asked for, unchanged. both.rec and BOTH.REC must be
    // two files, so the test needs a file system that tells case apart.
    struct Case {
        const char* asked;
        const char* resolved;
        bool exists;
    } cases[] = {
        {"ktd.sys", "KTD.SYS", true},
        {"Ktd.Sys", "KTD.SYS", true},
        {"both.rec", "both.rec", true},       // the exact name comes first
        {"BOTH.REC", "BOTH.REC", true},
        {"Sub/arabc.rec", "Sub/ARABC.REC", true},
        {"sub/ARABC.REC", "sub/ARABC.REC", false},   // only the last part is looked up
        {"recsub.rec", "RECSUB.REC", true},   // a folder answers to its name too
        {"kotoden.dat", "kotoden.dat", false},   // new files keep the program's name
        {"\x83\x61.dat", "\x83\x61.dat", false},
        {"\x83\x41.DAT", "\x83\x41.dat", true},
        {"", "", false},
    };
    for (const Case& c : cases) {
        // Letter case is ignored for single-byte letters only: after the same two bytes .DAT finds
        // .dat, but second byte 0x61 must not find the name with 0x41.
        EXPECT_EQ(dos_resolve(c.asked), c.resolved) << c.asked;
        EXPECT_EQ(dos_exists(c.asked), c.exists) << c.asked;
    }

    fs::current_path(old);
    fs::remove_all(dir);
}

} // namespace
