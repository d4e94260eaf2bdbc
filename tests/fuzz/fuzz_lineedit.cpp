// The line editor behind the console input, read as the name prompts read it:
// any typed text and keys give lines within the editor's limit, reads within their width,
// and end with the window closed, never a fault.
#include <limits>
#include <string>

#include "fuzz_host.h"
#include "fuzz_support.h"
#include "input/pc98.h"
#include "machine/console.h"
#include "machine/machine.h"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size)
{
    ktdtest::InputHost host(data, size);
    machine::Machine m(host);
    machine::set_current(&m);
    textmode(1);
    machine::ConsoleIn& in = con_in();
    bool closed = false;
    try {
        for (;;) {
            con_out() << "name? ";
            char name[4] = {};
            in.word(name);
            ktdtest::check(std::char_traits<char>::length(name) <= 3, "width kept");
            in.ignore(std::numeric_limits<std::size_t>::max(), '\n');
            in.ignore(20, '\n');
            std::string word;
            in >> word;
            ktdtest::check(!word.empty() && word.size() <= machine::Console::kMaxLine, "a word within the line limit");
        }
    } catch (const machine::QuitRequest&) {
        closed = true;
    }
    ktdtest::check(closed, "the end of the input closes the window");
    machine::set_current(nullptr);
    return 0;
}
