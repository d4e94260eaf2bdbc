// A picked record archive: any bytes are read without a fault, and an archive that reads
// is written again with the same files in the same order. The same bytes as a deflated
// stream never give more than the bound, and what they give comes back through a
// deflated entry of an archive.
#include <cstddef>
#include <cstdint>
#include <string>
#include <string_view>

#include "fuzz_support.h"
#include "formats/inflate.h"
#include "formats/zip.h"

namespace {

void put32(std::string& s, std::size_t at, std::uint32_t v) {
    for (int i = 0; i < 4; ++i) s[at + i] = static_cast<char>(v >> 8 * i & 0xFF);
}

void as_archive(std::string_view bytes) {
    const host::zip::ReadResult r = host::zip::read(bytes);
    if (r.status != host::zip::ReadResult::ok) return;
    const host::zip::ReadResult again = host::zip::read(host::zip::write(r.entries, 0, 0));
    ktdtest::check(again.status == host::zip::ReadResult::ok, "a written archive reads");
    ktdtest::check(again.entries.size() == r.entries.size(), "every file comes back");
    for (std::size_t i = 0; i < r.entries.size(); ++i)
        ktdtest::check(again.entries[i].name == r.entries[i].name && again.entries[i].data == r.entries[i].data,
                    "each file comes back unchanged");
}

void as_stream(std::string_view bytes) {
    constexpr std::size_t kBound = 1 << 20;
    std::string out;
    if (!host::zip::inflate(bytes, kBound, out)) return;
    ktdtest::check(out.size() <= kBound, "the output stays within its bound");
    std::string again;
    ktdtest::check(host::zip::inflate(bytes, out.size(), again) && again == out, "a bound of its size is enough");

    // The stream as the one entry of an archive: a stored one written, then marked
    // deflated with the decoded size and checksum.
    const std::string name = "a.rec";
    const std::string plain = host::zip::write({{name, out}}, 0, 0);
    std::string zip = host::zip::write({{name, std::string(bytes)}}, 0, 0);
    // The directory's offset from the end record (the stream itself may hold "PK\1\2").
    ktdtest::check(zip.size() >= 22 && zip.compare(zip.size() - 22, 4, "PK\x05\x06") == 0, "the written archive ends in its end record");
    std::size_t central = 0;
    for (int i = 3; i >= 0; --i) central = central << 8 | static_cast<unsigned char>(zip[zip.size() - 22 + 16 + i]);
    ktdtest::check(zip.compare(central, 4, "PK\x01\x02") == 0, "the written archive has its directory");
    for (const std::size_t at : {std::size_t{0}, central}) {
        const std::size_t fields = at == 0 ? 8 : 10;   // method, then time, date, checksum, sizes
        zip[at + fields] = 8;
        put32(zip, at + fields + 6, static_cast<std::uint32_t>(plain[14] & 0xFF) | (plain[15] & 0xFF) << 8 |
                                        (plain[16] & 0xFF) << 16 | static_cast<std::uint32_t>(plain[17] & 0xFF) << 24);
        put32(zip, at + fields + 14, static_cast<std::uint32_t>(out.size()));
    }
    const host::zip::ReadResult r = host::zip::read(zip);
    ktdtest::check(r.status == host::zip::ReadResult::ok && r.entries.size() == 1 && r.entries[0].data == out,
                "a deflated entry reads as its stream decodes");
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size)
{
    const std::string_view bytes(reinterpret_cast<const char*>(data), size);
    as_archive(bytes);
    as_stream(bytes);
    return 0;
}
