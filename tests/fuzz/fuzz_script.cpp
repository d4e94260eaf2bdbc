// The headless host's script parser: any bytes either parse or are refused with a line
// number, never a fault.
#include <stdexcept>
#include <string_view>

#include "fuzz_support.h"
#include "host/headless/script_host.h"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size)
{
    const std::string_view script(reinterpret_cast<const char*>(data), size);
    try {
        host::ScriptHost h(script);
        ktdtest::check(h.frames() == 0, "nothing presented");
    } catch (const host::ScriptError& e) {
        ktdtest::check(e.line >= 1 && !e.message.empty(), "a refused line is named");
    }
    return 0;
}
