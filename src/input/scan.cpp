#include "input/scan.h"

#include "gfx/tview.h"
#include "input/keys.h"
#include "input/pc98.h"

#include <cstdint>

#include "text/sjis_literal.h"

using namespace sjis_literals;

namespace {

// Main-menu help lines, one per item; each covers the whole of the one shown before it.
constexpr const char* kMenuHelp[8] = {
    "現在の設定で、問題を始めます        "_sj,
    "システムを終了します                "_sj,
    "時代で学習範囲を指定します          "_sj,
    "地域の指定をします                  "_sj,
    "年号の重要度で範囲指定します        "_sj,
    "試験(成績で管理)練習(記録オフ)の選択"_sj,
    "年号・並べかえ・１問１答の３ﾓｰﾄﾞ     "_sj,
    "記録を消去し初期状態にもどします    "_sj,
};

void say_cell(int x, int y, int code, const char* s)
{
    TView t;
    t.tgetc(code);
    t.tsay(x, y, s);
}

void clamp_cur(ScanBase& s, int hi)
{
    if (s.sb_cur < 0)
        s.sb_cur = 0;
    if (s.sb_cur > hi)
        s.sb_cur = static_cast<std::int16_t>(hi);
}

void move_cur(ScanBase& s, int by) { s.sb_cur = static_cast<std::int16_t>(s.sb_cur + by); }

void end_with(ScanBase& s, int cmd)
{
    s.sb_cmd = static_cast<std::int16_t>(cmd);
    s.sb_done = 1;
}

// Sleeps until the next input event, at the end of a pass that would only repeat itself:
// the look at the key buffer lets the host wait once when no key is waiting, and leaves the
// key for the next pass. The picture shown meanwhile is the finished pass's.
void wait_for_input() { pc98key(1); }

void place_pointer(const ScanBase& s)
{
    pc98mouse(4, s.sb_mstepx * s.sb_cur, s.sb_mstepy * s.sb_cur);
}

// The item under the pointer: its coordinate along the list's axis over the step, as the
// driver's unsigned 16-bit words divide, held to the list. The range runs 18 units past the
// last item, and there the pointer selects the last item: its tag, its help line, and the
// item a key moves from.
void cur_from_pointer(ScanBase& s, int x, int y)
{
    const auto ux = static_cast<std::uint16_t>(x);
    const auto uy = static_cast<std::uint16_t>(y);
    const auto stepx = static_cast<std::uint16_t>(s.sb_mstepx);
    const auto stepy = static_cast<std::uint16_t>(s.sb_mstepy);
    if (stepy != 0)
        s.sb_cur = static_cast<std::int16_t>(static_cast<std::uint16_t>(uy / stepy));
    else if (stepx != 0)
        s.sb_cur = static_cast<std::int16_t>(static_cast<std::uint16_t>(ux / stepx));
    clamp_cur(s, s.sb_count - 1);
}

// The list loops, shared by Scan and FScan (no virtual functions: the table, the tags and
// the help line are handed in).
template <class Table, class Tag, class TagClr, class Info>
int key_loop(ScanBase& s, int start, Table table, Tag tag, TagClr tagclr, Info info)
{
    s.sb_cmd = 0;
    s.sb_cur = static_cast<std::int16_t>(start);
    tag();
    s.sb_done = 0;
    NoWaitKey keys;
    while (s.sb_done == 0) {
        const int shown = s.sb_cur;
        tag();
        info();
        const int key = keys.get();
        if (key != -1)
            table(key);
        clamp_cur(s, s.sb_count - 1);
        tag();
        // A pass that took no key and ended on the item it drew would only repeat itself.
        if (s.sb_done == 0 && key == -1 && s.sb_cur == shown)
            wait_for_input();
    }
    tagclr();
    return s.sb_cur;
}

template <class Table, class Info>
int mouse_loop(ScanBase& s, int start, Table table, Info info)
{
    s.sb_cmd = 0;
    s.sb_cur = static_cast<std::int16_t>(start);
    bool released1 = false;
    bool released2 = false;
    s.tag();
    pc98mouse(17, s.sb_count * s.sb_mstepx + 18, s.sb_count * s.sb_mstepy + 18);
    place_pointer(s);
    s.sb_done = 0;
    NoWaitKey keys;
    while (s.sb_done == 0) {
        int b1 = 0, b2 = 0, x = 0, y = 0;
        pc98mouse(3, b1, b2, x, y);
        if (b1 == 0)
            released1 = true;
        if (b2 == 0)
            released2 = true;
        cur_from_pointer(s, x, y);
        s.tag();
        info();
        const int key = keys.get();
        if (key != -1) {
            table(key);
            // Before the clamp: an up on item 0 asks for a place one item before the
            // start, which the driver holds at the end of its range.
            place_pointer(s);
        }
        clamp_cur(s, s.sb_count - 1);
        s.tag();
        // A press chooses only after a release seen in this scan, so a button held from
        // the last choice chooses nothing.
        if (b1 == -1 && released1) {
            released1 = false;
            s.sb_done = 1;
        }
        if (b2 == -1 && released2) {
            released2 = false;
            s.sb_done = 1;
        }
        // Without a key the pointer stays put, so the next pass would repeat this one.
        if (s.sb_done == 0 && key == -1)
            wait_for_input();
    }
    s.tagclr();
    return s.sb_cur;
}

} // namespace

// ---- ScanBase ---------------------------------------------------------------------------

void ScanBase::set(int x0, int y0, int dx, int dy, int mstepx, int mstepy, int count, int kind)
{
    sb_x0 = static_cast<std::int16_t>(x0);
    sb_y0 = static_cast<std::int16_t>(y0);
    sb_dx = static_cast<std::int16_t>(dx);
    sb_dy = static_cast<std::int16_t>(dy);
    sb_mstepx = static_cast<std::int16_t>(mstepx);
    sb_mstepy = static_cast<std::int16_t>(mstepy);
    sb_count = static_cast<std::int16_t>(count);
    sb_kind = static_cast<std::int16_t>(kind);
}

void ScanBase::getismouse(int f) { sb_ismouse = static_cast<std::int16_t>(f); }
void ScanBase::gettagcol(int c) { sb_tagcol = static_cast<std::int16_t>(c); }
void ScanBase::getmestype(int t) { sb_mestype = static_cast<std::int16_t>(t); }
int ScanBase::saycmd() { return sb_cmd; }

void ScanBase::tag()
{
    for (int i = 0; i < sb_count; ++i) {
        const int x = sb_x0 + sb_dx * i;
        const int y = sb_y0 + sb_dy * i;
        if (i == sb_cur)
            say_cell(x, y, sb_tagcol, ">");
        else
            say_cell(x, y, 0, " ");
    }
}

void ScanBase::tagclr()
{
    for (int i = 0; i < sb_count; ++i)
        say_cell(sb_x0 + sb_dx * i, sb_y0 + sb_dy * i, 0, "  ");
}

// ---- Scan -------------------------------------------------------------------------------

int Scan::kscan(int start)
{
    auto table_fn = [this](int key) { table(key); };
    auto info = [this] { keyinf(sb_cur); };
    if (sb_ismouse == 1)
        return mouse_loop(*this, start, table_fn, info);
    return key_loop(*this, start, table_fn, [this] { tag(); }, [this] { tagclr(); }, info);
}

int Scan::kscan_les(int start)
{
    return key_loop(
        *this, start, [this](int key) { table(key); }, [this] { mytag(); },
        [this] { mytagclr(); }, [this] { keyinf(sb_cur); });
}

int Scan::kscan()
{
    sb_done = 0;
    NoWaitKey keys;
    while (sb_done == 0) {
        const int key = keys.get();
        if (key != -1)
            table(key);
        clamp_cur(*this, sb_count);
        if (sb_done == 0 && key == -1)
            wait_for_input();
    }
    return sb_cur;
}

void Scan::table(int key)
{
    switch (sb_kind) {
    case SB_MM: MM_table(key); break;
    case SB_LES: LES_table(key); break;
    case SB_QS: QS_table(key); break;
    case SB_INT: INT_table(key); break;
    default: break;
    }
}

void Scan::mytag()
{
    for (int i = 0; i < sb_count; ++i) {
        const int x = sb_x0 + 5 * (i / 11);
        const int y = sb_y0 + sb_dy * (i % 11);
        if (i == sb_cur)
            say_cell(x, y, sb_tagcol, ">");
        else
            say_cell(x, y, 0, " ");
    }
}

void Scan::mytagclr()
{
    for (int i = 0; i < sb_count; ++i)
        say_cell(sb_x0 + 5 * (i / 11), sb_y0 + sb_dy * (i % 11), 0, "  ");
}

void Scan::keyinf(int i)
{
    if (sb_mestype != 3 || i < 0 || i > 7)
        return;
    say_cell(25, 19, 7, kMenuHelp[i]);
}

void Scan::MM_table(int key)
{
    switch (key) {
    case KC_ESC:
        sb_cur = 1;
        sb_done = 1;
        break;
    case KC_RETURN: sb_done = 1; break;
    case KC_HOMECLR: end_with(*this, MM_KEY_HOMECLR); break;
    case KC_UP:
    case KC_LEFT: move_cur(*this, -1); break;
    case KC_RIGHT:
    case KC_DOWN: move_cur(*this, 1); break;
    case KC_S: end_with(*this, MM_KEY_S); break;
    case KC_TAB: end_with(*this, MM_KEY_TAB); break;
    case KC_R: end_with(*this, MM_KEY_R); break;
    case KC_Q: end_with(*this, MM_KEY_Q); break;
    case KC_A: end_with(*this, MM_KEY_A); break;
    case KC_X: end_with(*this, MM_KEY_X); break;
    default: break;
    }
}

void Scan::LES_table(int key)
{
    // Every key sounds the console bell, whether the table knows it or not.
    machine::ConsoleOut& out = con_out();
    out.put('\a');
    out.flush();
    switch (key) {
    case KC_RETURN: end_with(*this, LES_CONFIRM); break;
    case KC_SPACE: sb_done = 1; break;
    case KC_DEL: end_with(*this, LES_CLEARALL); break;
    case KC_HOMECLR: end_with(*this, LES_SELECTALL); break;
    case KC_UP:
    case KC_LEFT: move_cur(*this, -1); break;
    case KC_RIGHT:
    case KC_DOWN: move_cur(*this, 1); break;
    default: break;
    }
}

void Scan::QS_table(int key)
{
    switch (key) {
    case KC_ESC: end_with(*this, QS_QUIT); break;
    case KC_RETURN: sb_done = 1; break;
    case KC_DEL: end_with(*this, QS_DEL); break;
    case KC_BS: end_with(*this, QS_BS); break;
    case KC_HOMECLR: end_with(*this, QS_HOMECLR); break;
    case KC_HELP: end_with(*this, QS_HELP); break;
    case KC_TEN_MINUS: end_with(*this, QS_MINUS); break;
    case KC_UP: move_cur(*this, -1); break;
    case KC_DOWN: move_cur(*this, 1); break;
    default: break;
    }
}

void Scan::INT_table(int key)
{
    int value = -1;
    switch (key) {
    case KC_ESC: value = INT_ESC; break;
    case KC_BS: value = INT_BS; break;
    case KC_DEL: value = INT_DEL; break;
    case KC_RETURN: value = INT_RETURN; break;
    case KC_TEN_0: value = 0; break;
    case KC_TEN_1: value = 1; break;
    case KC_TEN_2: value = 2; break;
    case KC_TEN_3: value = 3; break;
    case KC_TEN_4: value = 4; break;
    case KC_TEN_5: value = 5; break;
    case KC_TEN_6: value = 6; break;
    case KC_TEN_7: value = 7; break;
    case KC_TEN_8: value = 8; break;
    case KC_TEN_9: value = 9; break;
    default: return;
    }
    sb_cur = static_cast<std::int16_t>(value);
    sb_done = 1;
}

// ---- FScan ------------------------------------------------------------------------------

int FScan::kscan(int start)
{
    auto table_fn = [this](int key) { table(key); };
    auto info = [] {};
    if (sb_ismouse == 1)
        return mouse_loop(*this, start, table_fn, info);
    return key_loop(*this, start, table_fn, [this] { tag(); }, [this] { tagclr(); }, info);
}

void FScan::table(int key)
{
    if (sb_kind == SB_MF)
        MF_table(key);
}

void FScan::MF_table(int key)
{
    switch (key) {
    case KC_ESC: end_with(*this, MF_ESC); break;
    case KC_RETURN: sb_done = 1; break;
    case KC_UP:
    case KC_LEFT: move_cur(*this, -1); break;
    case KC_RIGHT:
    case KC_DOWN: move_cur(*this, 1); break;
    default: break;
    }
}
