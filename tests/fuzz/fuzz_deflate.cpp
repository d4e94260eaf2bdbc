// Any bytes, compressed, inflate back to themselves within a bound of their own size, and
// the same bytes always compress to the same stream.
#include <cstddef>
#include <cstdint>
#include <string>
#include <string_view>

#include "fuzz_support.h"
#include "formats/deflate.h"
#include "formats/inflate.h"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size)
{
    const std::string_view bytes(reinterpret_cast<const char*>(data), size);
    const std::string packed = host::zip::deflate(bytes);
    std::string out;
    ktdtest::check(host::zip::inflate(packed, bytes.size(), out), "the stream inflates within its input's size");
    ktdtest::check(out == bytes, "the stream gives back its input");
    ktdtest::check(packed.size() <= bytes.size() + bytes.size() / 1000 + 8, "incompressible bytes are stored");
    ktdtest::check(host::zip::deflate(bytes) == packed, "the same bytes give the same stream");
    return 0;
}
