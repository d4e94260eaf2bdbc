// The raw DEFLATE encoder: what it writes reads back exactly through the project's own
// inflater and through zlib (Python's on the desktop, node's under Emscripten), and it
// compresses about as well as zlib at its best.
#include <gtest/gtest.h>

#include <cstdint>
#include <cstdlib>
#include <filesystem>
#include <string>
#include <utility>
#include <vector>

#include "formats/deflate.h"
#include "formats/inflate.h"
#include "support/files.h"

#ifdef __EMSCRIPTEN__
#include <emscripten.h>

// 1 when node's zlib inflates `packed` to `plain`, 0 when to something else, -1 when it
// refuses it.
EM_JS(int, node_inflates_to, (const char* packed, int packed_size, const char* plain, int plain_size), {
    try {
        const out = require('zlib').inflateRawSync(HEAPU8.slice(packed, packed + packed_size));
        return Buffer.compare(out, HEAPU8.subarray(plain, plain + plain_size)) === 0 ? 1 : 0;
    } catch (e) {
        return -1;
    }
});
#endif

namespace {

namespace fs = std::filesystem;

struct Input {
    std::string name;
    std::string bytes;
};

std::string random_bytes(std::size_t n, std::uint32_t seed) {
    std::string out(n, '\0');
    for (char& c : out) {
        seed = seed * 1103515245u + 12345u;
        c = static_cast<char>(seed >> 23);
    }
    return out;
}

std::vector<Input> inputs() {
    std::vector<Input> in;
    in.push_back({"empty", ""});
    in.push_back({"one byte", "a"});
    in.push_back({"a long run", std::string(100000, 'z')});
    std::string pairs;
    for (int i = 0; i < 30000; ++i) pairs += "ab";
    in.push_back({"a short pattern", pairs});
    in.push_back({"random", random_bytes(70000, 7)});
    // The same random block again just inside the window and again just outside it.
    const std::string block = random_bytes(5000, 11);
    in.push_back({"window edges", block + random_bytes(32768 - 5000, 3) + block + random_bytes(32769, 5) + block});
    // Byte counts that grow as the Fibonacci numbers: Huffman would give codes longer
    // than 15 bits, so the lengths must be limited. Shuffled, so that few bytes match.
    std::string skewed;
    std::uint64_t a = 1, b = 1;
    for (int sym = 0; sym < 24; ++sym) {
        skewed.append(static_cast<std::size_t>(a), static_cast<char>('A' + sym));
        a = std::exchange(b, a + b);
    }
    std::uint32_t seed = 1;
    for (std::size_t i = skewed.size() - 1; i > 0; --i) {
        seed = seed * 1103515245u + 12345u;
        std::swap(skewed[i], skewed[(seed >> 8) % (i + 1)]);
    }
    in.push_back({"skewed", skewed});
    std::string text;
    for (int i = 0; text.size() < 300000; ++i)
        text += "トキノワタリ帖 " + std::to_string(i) + std::string(static_cast<std::size_t>(i % 300), ' ') +
                std::to_string(i * 7919 % 1000);
    in.push_back({"text", text});
    const fs::path data = fs::path(KTD_BINARY_DIR) / "kotoden.dat";
    if (fs::is_regular_file(data)) in.push_back({"question file", ktdtest::slurp(data)});
    else ADD_FAILURE() << data << " is not built";
    return in;
}

TEST(Deflate, ReadsBackThroughTheInflater) {
    for (const Input& in : inputs()) {
        SCOPED_TRACE(in.name);
        const std::string packed = host::zip::deflate(in.bytes);
        std::string out;
        ASSERT_TRUE(host::zip::inflate(packed, in.bytes.size(), out));
        EXPECT_TRUE(out == in.bytes);
        EXPECT_EQ(host::zip::deflate(in.bytes), packed) << "the same bytes gave another stream";
        // Bytes that do not compress are stored, at a few bytes a block.
        EXPECT_LE(packed.size(), in.bytes.size() + in.bytes.size() / 1000 + 8);
    }
    EXPECT_LT(host::zip::deflate(std::string(100000, 'z')).size(), 200u);
}

#ifdef __EMSCRIPTEN__
TEST(Deflate, NodesZlibInflatesIt) {
    for (const Input& in : inputs()) {
        SCOPED_TRACE(in.name);
        const std::string packed = host::zip::deflate(in.bytes);
        EXPECT_EQ(node_inflates_to(packed.data(), static_cast<int>(packed.size()), in.bytes.data(),
                                   static_cast<int>(in.bytes.size())),
                  1);
    }
}
#else
// Inflates each stream with Python's zlib and writes beside it what zlib at level 9
// makes of the original.
constexpr const char* kCheck = R"PY(
import os, sys, zlib
d = sys.argv[1]
for n in sorted(os.listdir(d)):
    if not n.endswith(".orig"): continue
    base = n[:-5]
    orig = open(os.path.join(d, n), "rb").read()
    packed = open(os.path.join(d, base + ".deflate"), "rb").read()
    ok = zlib.decompress(packed, -15) == orig
    c = zlib.compressobj(9, zlib.DEFLATED, -15, 9)
    open(os.path.join(d, base + ".result"), "w").write("%d %d" % (ok, len(c.compress(orig) + c.flush())))
)PY";

TEST(Deflate, ZlibInflatesItAndItIsAboutAsSmall) {
    const fs::path dir = ktdtest::fresh_dir("deflate_zlib");
    const std::vector<Input> in = inputs();
    for (std::size_t i = 0; i < in.size(); ++i) {
        ktdtest::spit(dir / (std::to_string(i) + ".orig"), in[i].bytes);
        ktdtest::spit(dir / (std::to_string(i) + ".deflate"), host::zip::deflate(in[i].bytes));
    }
    ktdtest::spit(dir / "check.py", kCheck);
    const std::string cmd = "python3 '" + (dir / "check.py").string() + "' '" + dir.string() + "' >/dev/null 2>&1";
    if (std::system(cmd.c_str()) != 0) GTEST_SKIP() << "python3 with zlib is not available";
    for (std::size_t i = 0; i < in.size(); ++i) {
        SCOPED_TRACE(in[i].name);
        const std::string result = ktdtest::slurp(dir / (std::to_string(i) + ".result"));
        ASSERT_FALSE(result.empty());
        EXPECT_EQ(result[0], '1') << "zlib does not read it back";
        const std::size_t zlib_size = std::stoul(result.substr(2));
        const std::size_t ours = host::zip::deflate(in[i].bytes).size();
        EXPECT_LE(ours, zlib_size + zlib_size / 20 + 16) << "zlib -9 makes " << zlib_size << " bytes";
    }
}
#endif

} // namespace
