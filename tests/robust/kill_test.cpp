// A recording session killed with SIGKILL at random moments, over and over: after every
// kill each settings, information and score file in the folder is complete and is one of
// the states the session writes (the state before or after the save it was in), never a
// mix or a cut file. Set KTD_KILL_SEED to repeat a run and KTD_KILLS to change the count.
#include <gtest/gtest.h>

#include <fcntl.h>
#include <signal.h>
#include <spawn.h>
#include <sys/wait.h>
#include <unistd.h>

#include <ctime>
#include <algorithm>
#include <cstdlib>
#include <filesystem>
#include <iostream>
#include <map>
#include <random>
#include <set>
#include <string>
#include <vector>

#include "../app/app_support.h"
#include "robust_support.h"

extern char** environ;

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

// The session as blocks; each block ends where the program has just saved something.
std::vector<std::string> session_blocks()
{
    std::vector<std::string> b;
    b.push_back(apptest::new_set());                       // the four files of a new set
    b.push_back(menu(0));
    for (int k = 0; k < 10; ++k) b.push_back(apptest::years(test_set(k)) + "key RETURN\n");
    // Every question learned: the next set-up finds nothing and returns to the menu.
    b.push_back(menu(7));                                  // record erase
    b.push_back(menu(0));
    b.push_back(apptest::years(test_set(0)) + "key RETURN\n");
    b.push_back(apptest::years(test_set(1)) + "key ESC\n");
    b.push_back(menu(4) + "key ESC\nkey RETURN\n");         // importance step, end
    return b;
}

const std::string kStartSettings = apptest::settings({1, 0, 0, 1, 0, 0, 0, 0});
const std::string kEndSettings = apptest::settings({1, 0, 0, 1, 0, 0, 1, 0});

void reset(const robust::Sandbox& box)
{
    for (const auto& e : fs::directory_iterator(box.work())) fs::remove_all(e.path());
    box.write("kotoden.dat", apptest::data_file());
    box.write("ktd.sys", kStartSettings);
}

bool is_temp(const std::string& name) { return name.find(".tmp") != std::string::npos; }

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

pid_t spawn(const robust::Sandbox& box, const std::string& script_path)
{
    std::vector<std::string> args{KTD_PROGRAM, "--headless", "--script", script_path};
    std::vector<char*> argv;
    for (auto& a : args) argv.push_back(a.data());
    argv.push_back(nullptr);
    posix_spawn_file_actions_t fa;
    posix_spawn_file_actions_init(&fa);
    posix_spawn_file_actions_addchdir_np(&fa, box.work().c_str());
    posix_spawn_file_actions_addopen(&fa, 1, "/dev/null", O_WRONLY, 0);
    posix_spawn_file_actions_addopen(&fa, 2, "/dev/null", O_WRONLY, 0);
    // The child starts with the signal mask of a normal program.
    posix_spawnattr_t at;
    posix_spawnattr_init(&at);
    sigset_t none;
    sigemptyset(&none);
    posix_spawnattr_setsigmask(&at, &none);
    posix_spawnattr_setflags(&at, POSIX_SPAWN_SETSIGMASK);
    pid_t pid = -1;
    if (posix_spawn(&pid, argv[0], &fa, &at, argv.data(), environ) != 0) pid = -1;
    posix_spawnattr_destroy(&at);
    posix_spawn_file_actions_destroy(&fa);
    return pid;
}

// Waits for the child's end at most `limit_ns`; kills it when the limit runs out. True
// when it was killed.
bool wait_or_kill(const ChildSignal& sig, pid_t pid, long long limit_ns)
{
    const long long deadline = now_ns() + limit_ns;
    int status = 0;
    for (;;) {
        if (::waitpid(pid, &status, WNOHANG) == pid) return WIFSIGNALED(status) && WTERMSIG(status) == SIGKILL;
        const long long left = deadline - now_ns();
        if (left <= 0) break;
        const timespec ts{static_cast<time_t>(left / 1000000000), static_cast<long>(left % 1000000000)};
        sigtimedwait(&sig.set, nullptr, &ts);
    }
    ::kill(pid, SIGKILL);
    ::waitpid(pid, &status, 0);
    return true;
}

} // namespace

TEST(KillTest, NoKillLeavesADamagedFile)
{
    robust::Sandbox box;
    const std::vector<std::string> blocks = session_blocks();
    std::string script;
    for (const auto& b : blocks) script += b;
    box.write("../session.ktds", script);
    const std::string script_path = (box.parent() / "session.ktds").string();

    // The states the session writes: the score file after every block, from runs that
    // stop (close the window) there; the other files have one state before and one after.
    std::set<std::string> score_states, prefix;
    std::string so_far;
    for (const auto& b : blocks) {
        so_far += b;
        reset(box);
        ASSERT_EQ(box.run(so_far).status, 0);
        score_states.insert(box.read("arabc.rec"));
    }
    const std::string zeros = apptest::score_file();
    ASSERT_TRUE(score_states.count(zeros));
    ASSERT_GE(score_states.size(), 11u) << "the session records fewer runs than planned";

    // The whole session, unkilled, timed (the quickest of three): kills fall anywhere in it.
    const ChildSignal sig;
    long long session = 0;
    for (int i = 0; i < 3; ++i) {
        reset(box);
        const long long t0 = now_ns();
        const pid_t whole = spawn(box, script_path);
        ASSERT_GT(whole, 0);
        ASSERT_FALSE(wait_or_kill(sig, whole, 120'000'000'000LL));
        const long long took = now_ns() - t0;
        session = i == 0 ? took : std::min(session, took);
    }
    ASSERT_EQ(box.read("ktd.sys"), kEndSettings);
    std::vector<std::pair<int, int>> last(300, {0, 0});
    for (int r : test_set(0)) last[r] = {1, 1};
    for (int r : test_set(1)) last[r] = {1, 1};
    ASSERT_EQ(box.read("arabc.rec"), apptest::score_file(last));
    const std::string info = box.read("recabc.rec");

    unsigned seed = std::random_device{}();
    if (const char* s = std::getenv("KTD_KILL_SEED")) seed = static_cast<unsigned>(std::strtoul(s, nullptr, 10));
    int target = 250;
    if (const char* s = std::getenv("KTD_KILLS")) target = std::atoi(s);
    std::mt19937 gen(seed);
    std::uniform_int_distribution<long long> when(1000, session);
    std::cout << "kill test: seed " << seed << ", session " << session / 1000
              << " us" << std::endl;
    RecordProperty("seed", std::to_string(seed));

    int kills = 0, ended = 0, damaged = 0, in_save = 0;
    std::map<std::string, int> damage;
    const long long deadline = now_ns() + 240'000'000'000LL;
    while (kills < target && now_ns() < deadline) {
        reset(box);
        const pid_t child = spawn(box, script_path);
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
                ok = bytes == apptest::data_file();
            else if (name == "ktd.sys")
                ok = robust::settings_complete(bytes) && (bytes == kStartSettings || bytes == kEndSettings);
            else if (name == "recabc.rec")
                ok = robust::info_complete(bytes) && bytes == info;
            else if (name == "arabc.rec")
                ok = robust::score_complete(bytes) && score_states.count(bytes);
            else if (name == "brabc.rec" || name == "crabc.rec")
                ok = robust::score_complete(bytes) && bytes == zeros;
            else
                ok = false;   // no other file is ever written
            if (!ok) {
                ++damaged;
                ++damage[name];
            }
        }
        if (saving) ++in_save;
    }
    std::cout << "kill test: " << kills << " kills (" << in_save << " inside a save), " << ended
              << " runs ended before their kill, " << damaged << " damaged files" << std::endl;
    for (const auto& [name, n] : damage) ADD_FAILURE() << n << " damaged " << name << " (seed " << seed << ")";
    EXPECT_EQ(damaged, 0);
    EXPECT_GE(kills, target) << "the time bound ran out first";
    EXPECT_TRUE(box.outside().count("session.ktds") && box.outside().size() == 1);
}
