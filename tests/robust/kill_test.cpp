// A recording session killed with SIGKILL at random moments, over and over: after every
// kill each settings, information and score file in the folder is one of the states the
// session writes (the state before or after the save it was in), never a mix or a cut
// file. In an ordinary folder the files are replaced whole; in a folder that takes no new
// file they are written in place, where what the program reads of each file (its fixed
// number of lines) must be such a state; in a shared class folder they belong to another
// user and must keep their group and bits. Set KTD_KILL_SEED to repeat a run and
// KTD_KILLS to change the count.
#include <gtest/gtest.h>

#include <fcntl.h>
#include <grp.h>
#include <signal.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <ctime>
#include <algorithm>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <iostream>
#include <map>
#include <random>
#include <set>
#include <string>
#include <vector>

#include "support/app_folder.h"
#include "support/process.h"
#include "support/sandbox.h"


namespace {

namespace fs = std::filesystem;

long long now_ns()
{
    timespec t{};
    clock_gettime(CLOCK_MONOTONIC, &t);
    return static_cast<long long>(t.tv_sec) * 1000000000 + t.tv_nsec;
}

std::string menu(int i) { return i == 0 ? "key RETURN\n" : "key DOWN " + std::to_string(i) + "\nkey RETURN\n"; }

// Records of the default range (region 0, basic): 0, 6, ..., 294. With every answer right
// at the first try a test run resumes where the last one stopped, so the sets go through
// the range in fives of ten and the second time round take the questions of streak 1.
std::vector<int> test_set(int k)
{
    std::vector<int> s;
    for (int j = 0; j < 10; ++j) s.push_back(60 * (k % 5) + 6 * j);
    return s;
}

enum class Folder {
    ordinary,    // the user's own folder: a new set, replaced whole
    read_only,   // a folder that takes no new file: the set exists and is written in place
    shared,      // a class folder of another user's, group-writable: the set is theirs
};

constexpr uid_t kNobody = 65534;

// The session as blocks; each block ends where the program has just saved something.
std::vector<std::string> session_blocks(Folder folder)
{
    std::vector<std::string> b;
    if (folder == Folder::ordinary) b.push_back(ktdtest::new_set());   // the four files of a new set
    else b.push_back("key RETURN\n");                                  // the set that is there
    b.push_back(menu(0));
    for (int k = 0; k < 10; ++k) b.push_back(ktdtest::years(test_set(k)) + "key RETURN\n");
    // Every question learned: the next set-up finds nothing and returns to the menu.
    b.push_back(menu(7));                                  // record erase
    b.push_back(menu(0));
    b.push_back(ktdtest::years(test_set(0)) + "key RETURN\n");
    b.push_back(ktdtest::years(test_set(1)) + "key ESC\n");
    b.push_back(menu(4) + "key ESC\nkey RETURN\n");         // importance step, end
    return b;
}

const std::string kStartSettings = ktdtest::settings({1, 0, 0, 1, 0, 0, 0, 0});
const std::string kEndSettings = ktdtest::settings({1, 0, 0, 1, 0, 0, 1, 0});
const std::string kInfo = ktdtest::info_file();

constexpr auto kSharedMode = fs::perms::owner_read | fs::perms::owner_write | fs::perms::group_read |
                             fs::perms::group_write | fs::perms::others_read;

bool is_temp(const std::string& name) { return name.find(".tmp") != std::string::npos; }

// The working folder at the start of a run: the data, the settings and, but in the
// ordinary folder, the set "abc".
void reset(const ktdtest::Sandbox& box, Folder folder)
{
    const fs::path work = box.work();
    fs::permissions(work, fs::perms::owner_all, fs::perm_options::add);
    for (const auto& e : fs::directory_iterator(work)) fs::remove_all(e.path());
    box.write("kotoden.dat", ktdtest::data_file());
    box.write("ktd.sys", kStartSettings);
    if (folder == Folder::ordinary) return;
    box.write("recabc.rec", kInfo);
    for (const char* f : {"arabc.rec", "brabc.rec", "crabc.rec"}) box.write(f, ktdtest::score_file());
    for (const auto& e : fs::directory_iterator(work)) {
        if (folder == Folder::read_only && ::geteuid() == 0) ::chown(e.path().c_str(), kNobody, kNobody);
        if (folder == Folder::shared) {
            ::chown(e.path().c_str(), 0, kNobody);
            fs::permissions(e.path(), kSharedMode);
        }
    }
    if (folder == Folder::read_only) {
        if (::geteuid() == 0) ::chown(work.c_str(), kNobody, kNobody);
        fs::permissions(work, fs::perms::owner_read | fs::perms::owner_exec | fs::perms::group_read |
                                  fs::perms::group_exec | fs::perms::others_read | fs::perms::others_exec);
    } else {
        // A class folder: the teacher's, writable by the class, new files in its group.
        ::chown(work.c_str(), 0, kNobody);
        fs::permissions(work, fs::perms::owner_all | fs::perms::group_all | fs::perms::set_gid |
                                  fs::perms::others_read | fs::perms::others_exec);
    }
}

// What the program reads of a file: the bytes up to its `lines`-th line end, or all of
// them when it has fewer.
std::string read_part(const std::string& bytes, int lines)
{
    std::size_t at = 0;
    for (int i = 0; i < lines; ++i) {
        const std::size_t end = bytes.find("\r\n", at);
        if (end == std::string::npos) return bytes;
        at = end + 2;
    }
    return bytes.substr(0, at);
}

// The child's end is waited for as SIGCHLD, held blocked for the test, so that a wait
// for it has a time limit without sleeping.
struct ChildSignal {
    sigset_t set{}, old{};
    ChildSignal()
    {
        sigemptyset(&set);
        sigaddset(&set, SIGCHLD);
        sigprocmask(SIG_BLOCK, &set, &old);
    }
    ~ChildSignal() { sigprocmask(SIG_SETMASK, &old, nullptr); }
};

// Starts the program on the script in the working folder, as the user `uid` (>= 0, only
// as root) or as ourselves.
pid_t spawn(const ktdtest::Sandbox& box, const std::string& script_path, int uid)
{
    ktdtest::Command c;
    c.argv = {KTD_PROGRAM, "--headless", "--script", script_path};
    c.dir = box.work();
    c.as_uid = uid;
    // The child starts with the signal mask of a normal program.
    c.clear_signal_mask = true;
    return ktdtest::start(c);
}

// Waits for the child's end at most `limit_ns`; kills it when the limit runs out. True
// when it was killed; `status` is its wait status.
bool wait_or_kill(const ChildSignal& sig, pid_t pid, long long limit_ns, int* status_out = nullptr)
{
    const long long deadline = now_ns() + limit_ns;
    int status = 0;
    for (;;) {
        if (::waitpid(pid, &status, WNOHANG) == pid) {
            if (status_out) *status_out = status;
            return WIFSIGNALED(status) && WTERMSIG(status) == SIGKILL;
        }
        const long long left = deadline - now_ns();
        if (left <= 0) break;
        const timespec ts{static_cast<time_t>(left / 1000000000), static_cast<long>(left % 1000000000)};
        sigtimedwait(&sig.set, nullptr, &ts);
    }
    ::kill(pid, SIGKILL);
    ::waitpid(pid, &status, 0);
    if (status_out) *status_out = status;
    return true;
}

void kill_session(Folder folder)
{
    const bool root = ::geteuid() == 0;
    if (folder == Folder::shared && !root) GTEST_SKIP() << "needs root to give the folder to another user";
    // Root writes wherever it likes: the folders' rules bite only another user.
    const int uid = folder == Folder::ordinary || !root ? -1 : static_cast<int>(kNobody);

    ktdtest::Sandbox box;
    if (uid >= 0) fs::permissions(box.parent(), fs::perms::owner_all | fs::perms::group_read | fs::perms::group_exec |
                                                    fs::perms::others_read | fs::perms::others_exec);
    const std::vector<std::string> blocks = session_blocks(folder);
    const ChildSignal sig;
    const auto run_to_end = [&](const std::string& script) {
        std::ofstream(box.parent() / "run.ktds", std::ios::binary | std::ios::trunc) << script;
        const pid_t pid = spawn(box, (box.parent() / "run.ktds").string(), uid);
        int status = -1;
        if (pid <= 0 || wait_or_kill(sig, pid, 120'000'000'000LL, &status)) return -1;
        return WIFEXITED(status) ? WEXITSTATUS(status) : -1;
    };

    // The states the session writes: the score file after every block, from runs that
    // stop (close the window) there; the other files have one state before and one after.
    std::set<std::string> score_states;
    std::string script;
    for (const auto& b : blocks) {
        script += b;
        reset(box, folder);
        ASSERT_EQ(run_to_end(script + "quit\n"), 0);
        score_states.insert(box.read("arabc.rec"));
    }
    const std::string zeros = ktdtest::score_file();
    ASSERT_TRUE(score_states.count(zeros));
    ASSERT_GE(score_states.size(), 11u) << "the session records fewer runs than planned";
    std::ofstream(box.parent() / "session.ktds", std::ios::binary | std::ios::trunc) << script;
    const std::string script_path = (box.parent() / "session.ktds").string();

    // The whole session, unkilled, timed (the quickest of three): kills fall anywhere in it.
    long long session = 0;
    for (int i = 0; i < 3; ++i) {
        reset(box, folder);
        const long long t0 = now_ns();
        const pid_t whole = spawn(box, script_path, uid);
        ASSERT_GT(whole, 0);
        ASSERT_FALSE(wait_or_kill(sig, whole, 120'000'000'000LL));
        const long long took = now_ns() - t0;
        session = i == 0 ? took : std::min(session, took);
    }
    ASSERT_EQ(box.read("ktd.sys"), kEndSettings);
    std::vector<std::pair<int, int>> last(300, {0, 0});
    for (int r : test_set(0)) last[r] = {1, 1};
    for (int r : test_set(1)) last[r] = {1, 1};
    ASSERT_EQ(box.read("arabc.rec"), ktdtest::score_file(last));
    const std::string info = box.read("recabc.rec");
    if (folder != Folder::ordinary) {
        ASSERT_EQ(info, kInfo);
    }

    unsigned seed = std::random_device{}();
    if (const char* s = std::getenv("KTD_KILL_SEED")) seed = static_cast<unsigned>(std::strtoul(s, nullptr, 10));
    int target = 250;
    if (const char* s = std::getenv("KTD_KILLS")) target = std::atoi(s);
    std::mt19937 gen(seed);
    std::uniform_int_distribution<long long> when(1000, session);
    std::cout << "kill test: seed " << seed << ", session " << session / 1000 << " us" << std::endl;
    testing::Test::RecordProperty("seed", std::to_string(seed));

    // Written in place, a file may keep old bytes beyond what the program reads.
    const bool in_place = folder == Folder::read_only;
    const auto part = [&](const std::string& bytes, int lines) { return in_place ? read_part(bytes, lines) : bytes; };
    int kills = 0, ended = 0, damaged = 0, in_save = 0, tails = 0;
    std::map<std::string, int> damage;
    const long long deadline = now_ns() + 240'000'000'000LL;
    while (kills < target && now_ns() < deadline) {
        reset(box, folder);
        const pid_t child = spawn(box, script_path, uid);
        ASSERT_GT(child, 0);
        if (!wait_or_kill(sig, child, when(gen))) {
            ++ended;
            continue;
        }
        ++kills;
        bool saving = false;
        for (const std::string& name : box.listing()) {
            const std::string bytes = box.read(name);
            bool ok = true;
            if (is_temp(name))
                saving = true;   // a write cut before its rename: the old file stands
            else if (name == "kotoden.dat")
                ok = bytes == ktdtest::data_file();
            else if (name == "ktd.sys")
                ok = ktdtest::settings_complete(part(bytes, 8)) &&
                     (part(bytes, 8) == kStartSettings || part(bytes, 8) == kEndSettings);
            else if (name == "recabc.rec")
                ok = ktdtest::info_complete(bytes) && bytes == info;
            else if (name == "arabc.rec")
                ok = ktdtest::score_complete(part(bytes, 300)) && score_states.count(part(bytes, 300));
            else if (name == "brabc.rec" || name == "crabc.rec")
                ok = ktdtest::score_complete(bytes) && bytes == zeros;
            else
                ok = false;   // no other file is ever written
            if (ok && folder == Folder::shared && !is_temp(name)) {
                // A replaced file of the class stays the class's to read and write.
                struct stat st {};
                ok = ::stat(box.file(name).c_str(), &st) == 0 && st.st_gid == kNobody &&
                     fs::status(box.file(name)).permissions() == kSharedMode;
            }
            // Cut before its length was set: old bytes after the new ones.
            if ((name == "arabc.rec" && part(bytes, 300) != bytes) || (name == "ktd.sys" && part(bytes, 8) != bytes))
                ++tails;
            if (!ok) {
                ++damaged;
                ++damage[name];
            }
        }
        if (saving) ++in_save;
    }
    std::cout << "kill test: " << kills << " kills (" << in_save << " inside a save), " << ended
              << " runs ended before their kill, " << damaged << " damaged files";
    if (in_place) std::cout << ", " << tails << " files with old bytes past what the program reads";
    std::cout << std::endl;
    for (const auto& [name, n] : damage) ADD_FAILURE() << n << " damaged " << name << " (seed " << seed << ")";
    EXPECT_EQ(damaged, 0);
    EXPECT_GE(kills, target) << "the time bound ran out first";
    EXPECT_EQ(box.outside(), (std::set<std::string>{"run.ktds", "session.ktds"}));
}

} // namespace

TEST(KillTest, NoKillLeavesADamagedFile) { kill_session(Folder::ordinary); }
TEST(KillTest, NoKillLeavesADamagedFileWrittenInPlace) { kill_session(Folder::read_only); }
TEST(KillTest, NoKillLeavesADamagedFileInASharedFolder) { kill_session(Folder::shared); }
