// The data folder between programs: a second program on a folder that one already uses
// is refused and changes nothing, and the temporary files of saves that a kill cut short
// are removed at the next start, those of running programs and other files left alone.
#include <gtest/gtest.h>

#include <fcntl.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <filesystem>
#include <set>
#include <string>
#include <vector>

#include "support/app_folder.h"
#include "support/process.h"
#include "support/sandbox.h"


namespace {

namespace fs = std::filesystem;

const std::string kSettings = ktdtest::settings({1, 0, 0, 1, 0, 0, 0, 0});

std::vector<int> first_set()
{
    std::vector<int> s;
    for (int r = 0; r < 60; r += 6) s.push_back(r);
    return s;
}

std::string utf8(const char8_t* s) { return reinterpret_cast<const char*>(s); }

TEST(DataFolder, ASecondProgramIsRefusedAndTheFirstLosesNothing)
{
    ktdtest::Sandbox box;
    fs::permissions(box.work(), fs::perms::owner_all | fs::perms::group_all | fs::perms::others_read |
                                    fs::perms::others_exec);
    box.write("kotoden.dat", ktdtest::data_file());
    box.write("ktd.sys", kSettings);
    box.write("recabc.rec", ktdtest::info_file());
    for (const char* f : {"arabc.rec", "brabc.rec", "crabc.rec"}) box.write(f, ktdtest::score_file());

    // The first program waits for its script, which comes through a pipe, while it holds
    // the folder.
    const std::string pipe = (box.parent() / "first.ktds").string();
    ASSERT_EQ(::mkfifo(pipe.c_str(), 0600), 0);
    ktdtest::Command c;
    c.argv = {KTD_PROGRAM, "--headless", "--script", pipe};
    c.dir = box.work();
    const pid_t first = ktdtest::start(c);
    ASSERT_GT(first, 0);
    const int to_first = ::open(pipe.c_str(), O_WRONLY);   // returns once the first reads
    ASSERT_GE(to_first, 0);
    // A folder the group may write in: so may the group its lock file, whatever the umask.
    EXPECT_EQ(fs::status(box.work() / ".ktd.lock").permissions(),
              fs::perms::owner_read | fs::perms::owner_write | fs::perms::group_read | fs::perms::group_write |
                  fs::perms::others_read);

    // The second, a whole test run that would record, stops before anything.
    const auto before = box.listing();
    const std::string pick = "key RETURN\n";
    const ktdtest::Sandbox::Result second = box.run(pick + "key RETURN\n" + ktdtest::years(first_set()) + "key ESC\nkey ESC\n");
    EXPECT_EQ(second.status, 3);
    const std::string folder = box.work().string();
    EXPECT_NE(second.err.find(utf8(u8"このデータフォルダーですでに動いています。\n") + folder + "\n"), std::string::npos)
        << second.err;
    EXPECT_NE(second.err.find("already running on this data folder:\n" + folder + "\n"), std::string::npos)
        << second.err;
    EXPECT_EQ(box.listing(), before);
    EXPECT_EQ(box.read("arabc.rec"), ktdtest::score_file());
    EXPECT_EQ(box.read("ktd.sys"), kSettings);

    // The first records its run and ends normally.
    const std::string script = pick + "key RETURN\n" + ktdtest::years(first_set()) + "key ESC\nkey ESC\n";
    ASSERT_EQ(::write(to_first, script.data(), script.size()), static_cast<ssize_t>(script.size()));
    ::close(to_first);
    int status = 0;
    ASSERT_EQ(::waitpid(first, &status, 0), first);
    EXPECT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 0) << status;
    std::vector<std::pair<int, int>> asked(60, {0, 0});
    for (int r : first_set()) asked[static_cast<std::size_t>(r)] = {1, 1};
    EXPECT_EQ(box.read("arabc.rec"), ktdtest::score_file(asked));

    // Once it has ended, the folder is free again.
    EXPECT_EQ(box.run("key ESC\nkey RETURN\n").status, 0);
}

TEST(DataFolder, LeftoversOfKilledSavesAreRemovedAtStart)
{
    ktdtest::Sandbox box;
    box.write("kotoden.dat", ktdtest::data_file());
    // A program that has ended: its number no longer runs.
    const pid_t gone = ::fork();
    if (gone == 0) ::_exit(0);
    ASSERT_GT(gone, 0);
    ::waitpid(gone, nullptr, 0);
    const std::string dead = std::to_string(gone), live = std::to_string(::getpid());
    const std::set<std::string> stale{"arabc.rec.tmp" + dead + "-0", "ktd.sys.tmp" + dead + "-12"};
    const std::set<std::string> kept{
        "arabc.rec.tmp" + live + "-0",   // a save under way
        "arabc.rec.tmp0" + dead + "-0",  // not a name the writer makes
        "arabc.rec.tmp" + dead + "-",    "arabc.rec.tmp" + dead, ".tmp" + dead + "-0",
        "notes.tmp",                     "arabc.rec.tmp" + dead + "-0x",
    };
    for (const auto& n : stale) box.write(n, "1 1\r\n");
    for (const auto& n : kept) box.write(n, "1 1\r\n");
    fs::create_directory(box.work() / ("d.rec.tmp" + dead + "-0"));   // a folder is no leftover

    ASSERT_EQ(box.run("type abc\nkey RETURN\ntype Taro\nkey RETURN\nkey ESC\nkey RETURN\n").status, 0);
    std::set<std::string> expect = kept;
    expect.insert({"d.rec.tmp" + dead + "-0", "kotoden.dat", "ktd.sys", "recabc.rec", "arabc.rec", "brabc.rec",
                   "crabc.rec"});
    EXPECT_EQ(box.listing(), expect);
}

} // namespace
