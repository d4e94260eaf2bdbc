// A picked record archive: any bytes are read without a fault, and an archive that reads
// is written again with the same files in the same order.
#include <cstddef>
#include <cstdint>
#include <string_view>

#include "fuzz_support.h"
#include "host/web/zip.h"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size)
{
    const std::string_view bytes(reinterpret_cast<const char*>(data), size);
    const host::zip::ReadResult r = host::zip::read(bytes);
    if (r.status != host::zip::ReadResult::ok) return 0;
    const host::zip::ReadResult again = host::zip::read(host::zip::write(r.entries, 0, 0));
    fuzz::check(again.status == host::zip::ReadResult::ok, "a written archive reads");
    fuzz::check(again.entries.size() == r.entries.size(), "every file comes back");
    for (std::size_t i = 0; i < r.entries.size(); ++i)
        fuzz::check(again.entries[i].name == r.entries[i].name && again.entries[i].data == r.entries[i].data,
                    "each file comes back unchanged");
    return 0;
}
