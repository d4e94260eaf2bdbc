// The console stream's parser (escape sequences, control characters, Shift-JIS pairs) and
// the window output: any bytes leave the text screen consistent, with no half of a
// double-byte character standing alone and the cursor on the screen.
//
// Input: byte 0 the screen rows, bytes 1-4 a text window, the rest is written to the
// console stream and then through the window output.
#include <string>

#include "fuzz_host.h"
#include "fuzz_support.h"
#include "input/pc98.h"
#include "machine/console.h"
#include "machine/machine.h"
#include "machine/services.h"

namespace {

void check_screen(machine::Machine& m)
{
    const machine::Console& c = m.services().console;
    ktdtest::check(c.cx >= 0 && c.cx <= machine::kColumns && c.cy >= 0 && c.cy < m.text_rows(), "cursor on screen");
    for (int r = 0; r < m.text_rows(); ++r)
        for (int col = 0; col < machine::kColumns; ++col) {
            const machine::TextCell& cell = m.cell(col, r);
            if (cell.part == 1)
                ktdtest::check(col + 1 < machine::kColumns && m.cell(col + 1, r).part == 2, "lead byte with its trail");
            if (cell.part == 2)
                ktdtest::check(col > 0 && m.cell(col - 1, r).part == 1, "trail byte with its lead");
        }
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size)
{
    if (size < 5) return 0;
    ktdtest::InputHost host(nullptr, 0);
    machine::Machine m(host);
    machine::set_current(&m);
    textmode(data[0] & 1);
    const std::string text(reinterpret_cast<const char*>(data + 5), size - 5);
    con_out() << text;
    check_screen(m);
    window(data[1] % 84, data[2] % 28, data[3] % 84, data[4] % 28);
    cputs(text.c_str());
    check_screen(m);
    con_out() << text;
    check_screen(m);
    (void)m.text_dump_utf8();
    machine::set_current(nullptr);
    return 0;
}
