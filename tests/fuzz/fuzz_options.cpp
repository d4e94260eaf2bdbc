// The environment file reader: any bytes load without a fault, and what is loaded is
// written and read back unchanged.
#include "data/options.h"
#include "text/sjis.h"
#include "fuzz_support.h"

namespace {

// The eight settings gathered in one array, so that a single comparison covers them all.
struct Fields {
    std::int16_t v[8];
    explicit Fields(const Options& o)
        : v{o.o_siken, o.o_reserve, o.o_random, o.o_sound, o.o_qtype, o.o_spare, o.o_mitudo, o.o_junre} {}
    // Comparing raw bytes is enough here: 16-bit integers in an array have no padding between
    // them.
    bool operator==(const Fields& b) const { return std::memcmp(v, b.v, sizeof v) == 0; }
};

} // namespace

extern "C" int LLVMFuzzerInitialize(int*, char***)
{
    ktdtest::enter_private_folder();
    return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size)
{
    ktdtest::put("ktd.sys", data, size);
    Options o;
    sjis::copy(o.f_sysfile, "ktd.sys");
    ktdtest::check(o.o_load_np() == 0, "an existing file counts as opened");

    sjis::copy(o.f_sysfile, "out.sys");
    ktdtest::check(o.o_save_np() == 0, "the file is written");
    Options back;
    sjis::copy(back.f_sysfile, "out.sys");
    // Preset to 99 so that a setting the load leaves alone differs from the one written and fails
    // the comparison below, unless that one is 99 as well.
    back.o_siken = back.o_reserve = back.o_random = back.o_sound = 99;
    back.o_qtype = back.o_spare = back.o_mitudo = back.o_junre = 99;
    ktdtest::check(back.o_load_np() == 0, "the written file opens");
    ktdtest::check(Fields(back) == Fields(o), "written settings read back unchanged");
    return 0;
}
