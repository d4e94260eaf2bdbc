// Test support of the question engine: a headless machine with graphics up, a generated
// question data file of 300 records, the engine as the application object would hold it,
// and helpers to write scripts and look at pages and pictures.
#pragma once

#include <gtest/gtest.h>

#include <cstdint>
#include <filesystem>
#include <memory>
#include <string>
#include <string_view>
#include <vector>

#include "gfx/graphics.h"
#include "host/headless/script_host.h"
#include "input/pc98.h"
#include "machine/machine.h"
#include "quiz/controlques.h"
#include "support/picture.h"

namespace ktdtest {

// The engine as the most-derived object: it builds the virtual bases.
struct Engine : ControlQues {};

// The generated data: 3 eras, 3 regions; record r has era r % 3, region r % 3,
// importance r % 2 and the texts below. Years of records 0-149 have 3 digits, of
// records 150-299 four.
inline constexpr int kEras = 3;
inline constexpr int kRegions = 3;
std::string year_text(int r);
std::string event_of(int r);
std::string question_of(int r);
std::string answer_of(int r);
std::string group_word(int r, int w);   // w = 0 ... 3
std::string fixture_text();             // the whole file, Shift-JIS with CRLF

// The question palette, for reading pictures.
std::uint32_t qpal(int index);             // as 17 * level
inline constexpr std::uint32_t kRedoBackground = rgb(10, 7, 2);

class Script {
public:
    Script& key(std::string_view name, int n = 1);
    Script& year(std::string_view digits);         // ten-key digits then RETURN
    Script& digits(std::string_view digits);       // ten-key digits only
    // Moves a list cursor from row `from` to row `to` with UP/DOWN and confirms with RETURN.
    Script& pick(int from, int to);
    Script& shot(const std::string& path);
    Script& text(const std::string& path);
    Script& line(std::string_view l);
    const std::string& str() const { return s_; }

private:
    std::string s_;
};

// One test's world: a temporary working folder holding the data file, a headless machine
// driven by a script, and the engine with a set loaded from the data file.
class QuizWorld {
public:
    QuizWorld();
    ~QuizWorld();

    // Starts a new machine with the script (the picture and log begin here); the engine
    // and its state stay.
    void start(const std::string& script, bool mouse = false);
    // Loads set questions `qnums` through the data layer, sets the mode and draws the
    // question screen as the question loop does.
    void load_set(const std::vector<int>& qnums, int mode);
    // The random orders the run will draw: the run's order of n events, then one order
    // of five candidates per asking in the one-answer mode. Reseeds so that the run
    // draws the same ones.
    std::vector<std::vector<int>> predict_orders(int n, int askings);
    // Runs cq_main; false when the script ran out first.
    bool run();

    machine::Machine& m() { return hr_->machine(); }
    host::ScriptHost& host() { return hr_->host(); }
    Engine& e() { return *e_; }
    std::string path(const std::string& name) const { return (dir_ / name).string(); }

    int px(int x, int y) { return m().page(m().active_page)[y * machine::kWidth + x]; }
    int count(int c, int x0, int y0, int x1, int y1);
    int count_log(std::string_view what);
    int log_delay_ms();
    // The text screen dump written by a "text" checkpoint, one UTF-8 string per row.
    std::vector<std::string> read_text(const std::string& name);

private:
    std::filesystem::path old_cwd_;
    std::filesystem::path dir_;
    std::unique_ptr<host::HeadlessRun> hr_;
    std::unique_ptr<Engine> e_;
};

} // namespace ktdtest
