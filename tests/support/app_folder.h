// Support for the tests that drive the whole program: a temporary working folder with a
// generated question data file, the program run headless on a script as a user would,
// and helpers to read the files and pictures it leaves.
#pragma once

#include <cstdint>
#include <filesystem>
#include <string>
#include <string_view>
#include <vector>

#include "support/picture.h"

namespace ktdtest {

// The generated data: 3 eras "E0".."E2", 3 regions; record r has era r / 100, region r % 3,
// importance r % 2, year 1000 + r, the event "事件r", the answer "正解r" and the
// choices "誤答r-0".."誤答r-3".
std::string data_file();                 // the whole file, Shift-JIS with CRLF
inline int year_of(int r) { return 1000 + r; }

class Folder {
public:
    Folder();                            // a new empty folder; the data file is not put
    ~Folder();
    const std::filesystem::path& path() const { return dir_; }
    std::string file(const std::string& name) const { return (dir_ / name).string(); }
    bool exists(const std::string& name) const;
    std::string read(const std::string& name) const;       // whole file, bytes as stored
    void write(const std::string& name, std::string_view bytes) const;
    void put_data() const { write("kotoden.dat", data_file()); }

    // Runs `ktd --headless --script` in the folder; returns its exit status.
    int run(const std::string& script, const std::vector<std::string>& extra = {}) const;
    Picture shot(const std::string& name) const;
    std::vector<std::string> text(const std::string& name) const;   // UTF-8 lines
    std::string out() const { return read(".stdout"); }
    std::string err() const { return read(".stderr"); }

private:
    std::filesystem::path dir_;
};

// The record-set files of a new set "abc" of player "Taro", as the program writes them.
std::string score_file(const std::vector<std::pair<int, int>>& nonzero = {});
std::string info_file();
std::string settings(std::initializer_list<int> values);

// Script fragments.
std::string new_set(std::string_view name = "abc", std::string_view player = "Taro");
std::string years(const std::vector<int>& records);   // keys each year on the ten-key pad

} // namespace ktdtest
