// Helpers of the data-layer tests: a fresh working folder per test, whole-file reads and
// writes, and a question data file written from a compact description.
#pragma once

#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <functional>
#include <iterator>
#include <string>
#include <vector>

#include "gfx/graphics.h"
#include "host/headless/script_host.h"
#include "input/pc98.h"
#include "machine/machine.h"
#include "support/files.h"

namespace ktdtest {

namespace fs = std::filesystem;


inline std::string fixture(const std::string& name)
{
    return slurp(fs::path(KTD_SOURCE_DIR) / "tests" / "fixtures" / "data" / name);
}

// Runs each test in an empty folder of its own; the program's files are relative names.
class InTempDir : public testing::Test {
protected:
    void SetUp() override
    {
        const auto* info = testing::UnitTest::GetInstance()->current_test_info();
        dir_ = fresh_dir("ktd_data_" + std::string(info->test_suite_name()) + "_" + info->name());
        // As a folder made by hand: the permission tests hand files to other users.
        fs::permissions(dir_, fs::perms::owner_all | fs::perms::group_read | fs::perms::group_exec |
                                  fs::perms::others_read | fs::perms::others_exec);
        old_ = fs::current_path();
        fs::current_path(dir_);
    }
    void TearDown() override
    {
        fs::current_path(old_);
        fs::remove_all(dir_);
    }
    // Names of the files in the folder, sorted.
    std::vector<std::string> listing() const
    {
        std::vector<std::string> names;
        for (const auto& e : fs::directory_iterator(dir_)) names.push_back(e.path().filename().string());
        std::sort(names.begin(), names.end());
        return names;
    }

    fs::path dir_, old_;
};

// A headless machine with graphics up and the 20-row text screen, as at start-up.
class Session {
public:
    explicit Session(const std::string& script) : run_(script)
    {
        registerfarbgidriver(PC98_driver_far);
        registerbgifont(script_font_far);
        int driver = DETECT, mode = 0;
        initgraph(&driver, &mode, "");
        textmode(1);
    }
    ~Session() { closegraph(); }
    machine::Machine& machine() { return run_.machine(); }
    host::ScriptHost& host() { return run_.host(); }

private:
    host::HeadlessRun run_;
};

struct Record {
    int jidai = 0, junre = 0, mitudo = 0;
    std::string line1_rest;   // after the three numbers
    std::string year, event, ques, answer, group;
};

// A question data file: two free lines, the era and region lists, then the records.
inline std::string data_file(const std::vector<std::string>& eras, const std::vector<std::string>& regions,
                             const std::vector<Record>& recs)
{
    std::string s = "free line one\r\nfree line two\r\n";
    s += std::to_string(eras.size()) + "\r\n";
    for (const auto& e : eras) s += e + "\r\n";
    s += std::to_string(regions.size()) + "\r\n";
    for (const auto& r : regions) s += r + "\r\n";
    for (const auto& r : recs) {
        s += std::to_string(r.jidai) + " " + std::to_string(r.junre) + " " + std::to_string(r.mitudo) + r.line1_rest +
             "\r\n";
        s += r.year + " " + r.event + "\r\n";
        s += r.ques + " " + r.answer + "\r\n";
        s += r.group + "\r\n";
    }
    return s;
}

// 300 records whose texts name their question number: year q, event "E<q>", sentence
// "Q<q>", answer "A<q>", group "w<q>a w<q>b w<q>c w<q>d"; classification from `cls`.
inline std::vector<Record> numbered_records(const std::function<void(int, Record&)>& cls = {})
{
    std::vector<Record> recs(300);
    for (int q = 0; q < 300; ++q) {
        Record& r = recs[q];
        const std::string n = std::to_string(q);
        r.jidai = q % 11;
        r.junre = q % 3;
        r.mitudo = q % 2;
        r.year = std::to_string(1000 + q);
        r.event = "E" + n;
        r.ques = "Q" + n;
        r.answer = "A" + n;
        r.group = "w" + n + "a w" + n + "b w" + n + "c w" + n + "d";
        if (cls) cls(q, r);
    }
    return recs;
}

} // namespace ktdtest
