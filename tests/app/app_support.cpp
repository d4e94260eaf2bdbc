/*
 * Lets tests run the real program in a temporary folder of its own. A test writes input files into
 * a Folder, calls run with a script of keys, then reads back the files, text and pictures the
 * program left. The free functions build the file contents and script lines in the form these runs
 * use. The folder lives exactly as long as its Folder object.
 */
#include "app_support.h"

#include <gtest/gtest.h>
#include <fcntl.h>
#include <spawn.h>
#include <sys/wait.h>
#include <unistd.h>

#include <fstream>
#include <random>
#include <sstream>

#include "host/headless/png.h"
#include "support/test_files.h"
#include "text/sjis_literal.h"

using namespace sjis_literals;

extern char** environ;

namespace apptest {

std::string data_file()
{
    std::string s = "テスト用データ\r\nfixture\r\n3\r\nE0\r\nE1\r\nE2\r\n3\r\nヨーロッパ\r\n西アジア\r\n東アジア\r\n"_sj;
    // Four lines per record. The first holds r / 100, r % 3 and r % 2, so record 204 gets 2 0 0
    // and the last two values repeat every 6 records.
    for (int r = 0; r < 300; ++r) {
        const std::string n = std::to_string(r);
        s += std::to_string(r / 100) + " " + std::to_string(r % 3) + " " + std::to_string(r % 2) + "\r\n";
        s += std::to_string(year_of(r)) + " 事件"_sj + n + "\r\n";
        s += "問題文"_sj + n + "の答えは 正解"_sj + n + "\r\n";
        s += "誤答"_sj + n + "-0 誤答"_sj + n + "-1 誤答"_sj + n + "-2 誤答"_sj + n + "-3\r\n";
    }
    return s;
}

Folder::Folder()
{
    std::random_device rd;
    // The random number and the process id keep test processes running side by side out of each
    // other's folders.
    dir_ = std::filesystem::temp_directory_path() / ("ktd-app-" + std::to_string(rd()) + std::to_string(getpid()));
    std::filesystem::create_directories(dir_);
}

Folder::~Folder()
{
    std::error_code ec;
    // The error_code form reports failure without throwing, which a destructor must not do.
    std::filesystem::remove_all(dir_, ec);
}

bool Folder::exists(const std::string& name) const { return std::filesystem::exists(dir_ / name); }

std::string Folder::read(const std::string& name) const { return testfiles::slurp(dir_ / name); }

void Folder::write(const std::string& name, std::string_view bytes) const { testfiles::spit(dir_ / name, bytes); }

int Folder::run(const std::string& script, const std::vector<std::string>& extra) const
{
    write(".script", script);
    std::vector<std::string> args{KTD_PROGRAM, "--headless", "--script", file(".script")};
    args.insert(args.end(), extra.begin(), extra.end());
    // argv points into the strings of args, so args must stay unchanged until the spawn; the list
    // has to end in a null pointer.
    std::vector<char*> argv;
    for (auto& a : args)
        argv.push_back(a.data());
    argv.push_back(nullptr);

    posix_spawn_file_actions_t fa;
    posix_spawn_file_actions_init(&fa);
    // The directory changes in the child only; the test process keeps its own.
    posix_spawn_file_actions_addchdir_np(&fa, dir_.c_str());
    posix_spawn_file_actions_addopen(&fa, 1, file(".stdout").c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0644);
    posix_spawn_file_actions_addopen(&fa, 2, file(".stderr").c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0644);
    pid_t pid = 0;
    const int rc = posix_spawn(&pid, argv[0], &fa, nullptr, argv.data(), environ);
    posix_spawn_file_actions_destroy(&fa);
    if (rc != 0)
        return -1;
    int status = 0;
    waitpid(pid, &status, 0);
    // Death by a signal is told apart from an exit code as shells do it: signal 11 gives 139. A
    // program that could not be started has already returned -1.
    return WIFEXITED(status) ? WEXITSTATUS(status) : 128 + WTERMSIG(status);
}

Picture Folder::shot(const std::string& name) const
{
    Picture p;
    host::read_png(file(name), p.px, p.w, p.h);
    return p;
}

std::vector<std::string> Folder::text(const std::string& name) const
{
    std::vector<std::string> lines;
    std::istringstream in(read(name));
    // getline drops only the LF, so a line of a CRLF file keeps its CR.
    for (std::string l; std::getline(in, l);)
        lines.push_back(l);
    return lines;
}

std::string score_file(const std::vector<std::pair<int, int>>& nonzero)
{
    // One line for each of 300 records. The given pairs fill it from record 0 on, the rest stay 0
    // 0, and pairs beyond 300 are dropped.
    std::vector<std::pair<int, int>> t(300, {0, 0});
    for (std::size_t i = 0; i < nonzero.size() && i < 300; ++i)
        t[i] = nonzero[i];
    std::string s;
    for (auto [a, b] : t)
        s += std::to_string(a) + " " + std::to_string(b) + "\r\n";
    return s;
}

std::string info_file()
{
    return "Taro\r\n22\r\n時の綴り帳\r\nkotoden.dat\r\narabc.rec\r\nbrabc.rec\r\ncrabc.rec\r\n"_sj;
}

std::string settings(std::initializer_list<int> values)
{
    std::string s;
    for (int v : values)
        s += std::to_string(v) + "\r\n";
    return s;
}

std::string new_set(std::string_view name, std::string_view player)
{
    std::string s = "type ";
    s += name;
    s += "\nkey RETURN\ntype ";
    s += player;
    s += "\nkey RETURN\n";
    return s;
}

std::string years(const std::vector<int>& records)
{
    std::string s;
    for (int r : records) {
        // Each digit is a separate keypad key: a year 645 becomes KP6, KP4, KP5, then RETURN.
        for (char d : std::to_string(year_of(r)))
            s += std::string("key KP") + d + "\n";
        s += "key RETURN\n";
    }
    return s;
}

} // namespace apptest
