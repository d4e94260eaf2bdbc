// The text loader of the question sets: any bytes load without a fault, and every slot
// text stays terminated within its buffer.
//
// Input: byte 0 picks the header length and the record count, bytes 1-10 the set's
// question numbers, the rest is the file.
#include "text/sjis.h"
#include "data/store.h"
#include "fuzz_support.h"

extern "C" int LLVMFuzzerInitialize(int*, char***)
{
    ktdtest::enter_private_folder();
    return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size)
{
    if (size < 11) return 0;
    constexpr int kCounts[] = {300, 300, 300, 300, 0, 1, 299, 301, -1, 32767, -32768, 10};
    const int skip = data[0] % 32 - 2;
    const int n = kCounts[(data[0] >> 5) % (sizeof kCounts / sizeof kCounts[0])];
    ktdtest::put("kotoden.dat", data + 11, size - 11);

    DataSet ds;
    ds.f_quesnum = 300;
    ds.dq_num = kSetMax;
    for (int k = 0; k < kSetMax; ++k) ds.dq_set[k] = static_cast<std::int16_t>(k * 30 + data[1 + k] % 30);
    ktdtest::check(ds.dq_load("kotoden.dat", skip, n) == 0, "an existing file counts as opened");
    for (int k = 0; k < kSetMax; ++k) {
        ktdtest::check_text(ds.dq_year[k], "year terminated");
        ktdtest::check_text(ds.dq_event[k], "event terminated");
        ktdtest::check_text(ds.dq_ques[k], "question terminated");
        ktdtest::check_text(ds.dq_answer[k], "answer terminated");
        ktdtest::check_text(ds.dq_group[k], "word group terminated");
    }
    for (const auto& w : ds.dq_work) ktdtest::check_text(w, "work line terminated");
    return 0;
}
