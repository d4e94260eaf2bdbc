/*
 * Builds the text files and key scripts that whole-program tests feed in, and runs the program
 * inside a temporary folder that lives as long as its Folder object. A test first writes the input
 * files it needs, then calls run(), and only then reads results. Captured output and saved
 * pictures come back through the same folder, so a later run replaces the script and the two
 * output files of an earlier one.
 */
#include "support/app_folder.h"

#include <gtest/gtest.h>
#include <fcntl.h>
#include <unistd.h>

#include <fstream>
#include <random>
#include <sstream>

#include "support/files.h"
#include "support/process.h"
#include "text/sjis_literal.h"

using namespace sjis_literals;

namespace ktdtest {

std::string data_file()
{
    std::string s = "テスト用データ\r\nfixture\r\n3\r\nE0\r\nE1\r\nE2\r\n3\r\nヨーロッパ\r\n西アジア\r\n東アジア\r\n"_sj;
    for (int r = 0; r < 300; ++r) {
        const std::string n = std::to_string(r);
        // Record 299, for example, gives "2 2 1": era 299 / 100, region 299 % 3, importance 299 %
        // 2.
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
    // create_directories accepts a folder that already exists, so the random number and process id
    // in the name are what keep two objects apart.
    dir_ = std::filesystem::temp_directory_path() / ("ktd-app-" + std::to_string(rd()) + std::to_string(getpid()));
    std::filesystem::create_directories(dir_);
}

Folder::~Folder()
{
    // With an error code remove_all reports failure without throwing, which matters inside a
    // destructor.
    std::error_code ec;
    std::filesystem::remove_all(dir_, ec);
}

bool Folder::exists(const std::string& name) const { return std::filesystem::exists(dir_ / name); }

std::string Folder::read(const std::string& name) const { return ktdtest::slurp(dir_ / name); }

void Folder::write(const std::string& name, std::string_view bytes) const { ktdtest::spit(dir_ / name, bytes); }

int Folder::run(const std::string& script, const std::vector<std::string>& extra) const
{
    write(".script", script);
    std::vector<std::string> args{KTD_PROGRAM, "--headless", "--script", file(".script")};
    args.insert(args.end(), extra.begin(), extra.end());
    ktdtest::Command c;
    c.argv = args;
    c.dir = dir_;
    c.out_file = file(".stdout");
    c.err_file = file(".stderr");
    // A program killed by a signal shows here as 128 plus the signal number, and one that could
    // not be started as -1.
    return ktdtest::run(c).status;
}

Picture Folder::shot(const std::string& name) const { return Picture(file(name)); }

std::vector<std::string> Folder::text(const std::string& name) const
{
    std::vector<std::string> lines;
    std::istringstream in(read(name));
    // getline drops only the LF, so a CR before it stays in the string; a last line without a
    // newline is still kept.
    for (std::string l; std::getline(in, l);)
        lines.push_back(l);
    return lines;
}

std::string score_file(const std::vector<std::pair<int, int>>& nonzero)
{
    // The file has 300 lines whatever is passed: missing pairs stay "0 0" and pairs past the 300th
    // are ignored. One pair {2, 1} gives "2 1" and then 299 lines of "0 0".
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
        // Record 5 has year 1005, which becomes KP1, KP0, KP0, KP5 and then RETURN.
        for (char d : std::to_string(year_of(r)))
            s += std::string("key KP") + d + "\n";
        s += "key RETURN\n";
    }
    return s;
}

} // namespace ktdtest
