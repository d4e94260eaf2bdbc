/*
 * Sets up the question engine in a temporary folder with generated data, drives it from a script
 * and measures what it drew, logged and dumped. The constructor writes the data file and makes the
 * engine, but the machine exists only after start(), so start() must come before load_set(), run()
 * and the counting helpers that look at the machine. A test then loads a set, may call
 * predict_orders() to learn the coming random orders, and calls run(). The working folder of the
 * whole process is changed for the lifetime of a QuizWorld, so two of them should not overlap.
 */
#include "support/quiz_world.h"

#include "support/graphics_up.h"

#include <cstdlib>
#include <cstring>
#include <fstream>
#include <random>
#include <sstream>

#include "input/random.h"
#include "quiz/nenpyoupanel.h"
#include "text/sjis_literal.h"

using namespace sjis_literals;

namespace ktdtest {

// Steps of six cross from three digits to four halfway: record 149 gives 994, record 150 gives
// 1000 and record 299 gives 1894.
std::string year_text(int r) { return std::to_string(100 + 6 * r); }

std::string event_of(int r) { return "事件"_sj + std::to_string(r); }

std::string question_of(int r)
{
    return "これは問題"_sj + std::to_string(r) + "の文です。正しい答えを選んで下さい"_sj;
}

std::string answer_of(int r) { return "答"_sj + std::to_string(r); }

std::string group_word(int r, int w)
{
    // Word 2 of record 12 ends in "12c", so each wrong choice names its record and its place.
    return "誤"_sj + std::to_string(r) + static_cast<char>('a' + w);
}

std::string fixture_text()
{
    std::string s = "問題データ（試験用）\r\n二行目\r\n"_sj;
    s += std::to_string(kEras) + "\r\n古代\r\n中世\r\n近代\r\n"_sj;
    s += std::to_string(kRegions) + "\r\nヨーロッパ\r\n西アジア\r\n東アジア\r\n"_sj;
    for (int r = 0; r < 300; ++r) {
        s += std::to_string(r % kEras) + " " + std::to_string(r % kRegions) + " " +
             std::to_string(r % 2) + "\r\n";
        s += year_text(r) + " " + event_of(r) + "\r\n";
        s += question_of(r) + " " + answer_of(r) + "\r\n";
        // Two blanks part the second and third words, so code that reads this line must not count
        // on single ones.
        s += group_word(r, 0) + " " + group_word(r, 1) + "  " + group_word(r, 2) + " " +
             group_word(r, 3) + "\r\n";
    }
    return s;
}

namespace {

constexpr int kLevels[16][3] = {
    {1, 3, 5},  {0, 0, 1},  {1, 3, 2},  {0, 6, 3},  {12, 12, 14}, {4, 5, 9},
    {7, 7, 10}, {9, 5, 5},  {6, 6, 8},  {1, 2, 6},  {13, 12, 1},  {6, 2, 0},
    {13, 5, 4}, {2, 3, 3},  {10, 5, 4}, {0, 0, 5},
};

} // namespace

// The index must be 0 to 15, as it is not checked. Index 4 has levels 12, 12, 14 and gives
// 0xCCCCEE.
std::uint32_t qpal(int index) { return rgb(kLevels[index][0], kLevels[index][1], kLevels[index][2]); }

// ---- scripts ------------------------------------------------------------------------

Script& Script::key(std::string_view name, int n)
{
    s_ += "key ";
    s_ += name;
    // The count is written only when it differs from 1.
    if (n != 1)
        s_ += " " + std::to_string(n);
    s_ += "\n";
    return *this;
}

Script& Script::digits(std::string_view d)
{
    for (char c : d)
        key(std::string("KP") + c);
    return *this;
}

Script& Script::year(std::string_view d) { return digits(d).key("RETURN"); }

Script& Script::pick(int from, int to)
{
    // pick(1, 4) writes "key DOWN 3" and then "key RETURN"; with equal rows only RETURN is
    // written.
    if (to > from)
        key("DOWN", to - from);
    else if (to < from)
        key("UP", from - to);
    return key("RETURN");
}

Script& Script::shot(const std::string& path) { return line("shot " + path); }

Script& Script::text(const std::string& path) { return line("text " + path); }

Script& Script::line(std::string_view l)
{
    s_ += l;
    s_ += "\n";
    return *this;
}

// ---- the world ----------------------------------------------------------------------

QuizWorld::QuizWorld()
{
    old_cwd_ = std::filesystem::current_path();
    std::random_device rd;
    dir_ = std::filesystem::temp_directory_path() /
           ("ktd-quiz-" + std::to_string(rd()) + "-" + std::to_string(rd()));
    std::filesystem::create_directories(dir_);
    std::filesystem::current_path(dir_);
    // The unnamed stream is closed at the end of this statement, so the data is written out before
    // the engine is made.
    std::ofstream(dir_ / "quiz.dat", std::ios::binary) << fixture_text();
    e_ = std::make_unique<Engine>();
}

QuizWorld::~QuizWorld()
{
    // Graphics are closed while their machine still exists, and the engine goes before the
    // machine.
    if (hr_)
        closegraph();
    e_.reset();
    hr_.reset();
    std::error_code ec;
    std::filesystem::current_path(old_cwd_, ec);
    std::filesystem::remove_all(dir_, ec);
}

void QuizWorld::start(const std::string& script, bool mouse)
{
    if (hr_) {
        // The old machine is closed and destroyed before the next is built, so the two never exist
        // together.
        closegraph();
        hr_.reset();
    }
    host::HeadlessOptions opts;
    opts.mouse = mouse;
    hr_ = std::make_unique<host::HeadlessRun>(script, opts);
    ktdtest::start_graphics();
    e_->o_mouse = mouse ? 1 : 0;
}

void QuizWorld::load_set(const std::vector<int>& qnums, int mode)
{
    Engine& en = *e_;
    std::strcpy(en.f_datfile.data(), "quiz.dat");
    en.f_quesnum = 300;
    // A failed ASSERT returns from this function only; the caller goes on with a set that is not
    // fully loaded.
    ASSERT_EQ(en.dc_nenpyou_2(), 0);
    en.da_set_code();
    en.dq_num = static_cast<std::int16_t>(qnums.size());
    for (std::size_t k = 0; k < qnums.size(); ++k)
        en.dq_set[k] = static_cast<std::int16_t>(qnums[k]);
    // The sum matches the header of the data file: two free lines, two count lines and the names.
    // With three eras and three regions that is 10 lines.
    ASSERT_EQ(en.dq_load(en.f_datfile.data(), en.dc_jidainum + en.dc_junrenum + 4, en.f_quesnum), 0);
    en.q_mode = static_cast<std::int16_t>(mode);
    NenpyouPanel p;
    p.p_qpal();
    p.p_draw(mode);
}

std::vector<std::vector<int>> QuizWorld::predict_orders(int n, int askings)
{
    std::vector<std::vector<int>> out;
    // The generator is reseeded, the draws are made in the order the run will make them, and it is
    // reseeded again so the run repeats them. predict_orders(3, 2) returns lists of 3, 5 and 5
    // numbers. A random draw between this call and run() would spoil the match.
    Random::reseed_for_test();
    auto draw = [&](int k) {
        Random r;
        r.get(k, k);
        std::vector<int> v;
        for (int i = 0; i < k; ++i)
            v.push_back(r.num(i));
        out.push_back(v);
    };
    draw(n);
    for (int i = 0; i < askings; ++i)
        draw(5);
    Random::reseed_for_test();
    return out;
}

bool QuizWorld::run()
{
    try {
        e_->cq_main();
        return true;
    } catch (const machine::QuitRequest&) {
        // Only QuitRequest is turned into false; other exceptions reach the test.
        return false;
    }
}

// Compares palette indexes on the active page, not the RGB colours that Picture::count takes. Both
// corners are included.
int QuizWorld::count(int c, int x0, int y0, int x1, int y1)
{
    int n = 0;
    for (int y = y0; y <= y1; ++y)
        for (int x = x0; x <= x1; ++x)
            n += px(x, y) == c;
    return n;
}

int QuizWorld::count_log(std::string_view what)
{
    int n = 0;
    // Whole entries are compared, so "delay" does not count "delay 10".
    for (const auto& l : host().log())
        n += l == what;
    return n;
}

int QuizWorld::log_delay_ms()
{
    int ms = 0;
    for (const auto& l : host().log())
        if (l.rfind("delay ", 0) == 0)
            ms += std::atoi(l.c_str() + 6);
    return ms;
}

std::vector<std::string> QuizWorld::read_text(const std::string& name)
{
    std::ifstream in(dir_ / name);
    std::vector<std::string> rows;
    std::string l;
    // A file that cannot be opened gives an empty list, not an error.
    while (std::getline(in, l))
        rows.push_back(l);
    return rows;
}

} // namespace ktdtest
