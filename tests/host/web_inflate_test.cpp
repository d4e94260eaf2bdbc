// The page's reading of deflated zips: streams and archives made by Python's zlib and
// zipfile read back exactly, and damaged or oversized ones are refused by name.
#include <gtest/gtest.h>

#include <cstdlib>
#include <filesystem>
#include <string>
#include <vector>

#include "formats/inflate.h"
#include "host/web/records.h"
#include "formats/zip.h"
#include "support/files.h"

namespace {

using ktdtest::fresh_dir;
using ktdtest::slurp;
using ktdtest::spit;
namespace fs = std::filesystem;

// Writes the originals into orig/, raw streams of each into raw/NAME.KIND, and archives
// of them all (under tokinowatari/) at several levels, one written as a tool does that
// cannot seek back (sizes after the data, as Finder's are).
constexpr const char* kMake = R"PY(
import io, os, random, sys, zipfile, zlib
out, data = sys.argv[1], sys.argv[2]
random.seed(7)
noise = bytes(random.getrandbits(8) for _ in range(32768))
files = {
    "ktd.sys": b"1\r\n0\r\n1\r\n1\r\n0\r\n0\r\n0\r\n0\r\n",
    "empty.txt": b"",
    "kotoden.dat": open(data, "rb").read(),
    "noise.bin": noise + noise[:5000],              # a match 32768 bytes back
    "runs.bin": b"ab" * 30000 + bytes(range(256)) * 40,
}
os.makedirs(out + "/orig"); os.makedirs(out + "/raw")
for n, b in files.items():
    open(out + "/orig/" + n, "wb").write(b)
    def raw(level=9, strategy=zlib.Z_DEFAULT_STRATEGY, flush=False):
        c = zlib.compressobj(level, zlib.DEFLATED, -15, 9, strategy)
        if flush:
            half = len(b) // 2
            return c.compress(b[:half]) + c.flush(zlib.Z_FULL_FLUSH) + c.compress(b[half:]) + c.flush()
        return c.compress(b) + c.flush()
    for kind, s in {"stored": raw(0), "fixed": raw(strategy=zlib.Z_FIXED), "dynamic": raw(9),
                    "huffman": raw(strategy=zlib.Z_HUFFMAN_ONLY), "rle": raw(strategy=zlib.Z_RLE),
                    "flushed": raw(6, flush=True)}.items():
        open(out + "/raw/" + n + "." + kind, "wb").write(s)
def fill(z, level):
    z.writestr(zipfile.ZipInfo("tokinowatari/"), b"")
    for n, b in files.items():
        z.writestr("tokinowatari/" + n, b, compress_type=zipfile.ZIP_DEFLATED, compresslevel=level)
for level in (0, 1, 6, 9):
    with zipfile.ZipFile(out + "/a%d.zip" % level, "w") as z: fill(z, level)
class Unseekable(io.RawIOBase):
    def __init__(self, f): self.f = f
    def writable(self): return True
    def write(self, b): return self.f.write(b)
    def tell(self): raise OSError("unseekable")
with open(out + "/streamed.zip", "wb") as f, zipfile.ZipFile(Unseekable(f), "w") as z: fill(z, 6)
)PY";

// The folder the script filled, one for each test (ctest runs them side by side), or empty
// when there is no python3 to run it.
fs::path made_by_python() {
    const fs::path d =
        fresh_dir(std::string("web_inflate_") + testing::UnitTest::GetInstance()->current_test_info()->name());
    const fs::path data = fs::path(KTD_BINARY_DIR) / "kotoden.dat";
    // ADD_FAILURE records the failure and carries on. The script then stops at opening the missing
    // data, the result is an empty path and the caller calls GTEST_SKIP, but googletest still
    // reports a test with a recorded failure as failed.
    if (!fs::is_regular_file(data)) ADD_FAILURE() << data << " is not built";
    spit(d / "make.py", kMake);
    // The command goes through a shell, so each path is put in single quotes to stay one argument
    // when it holds spaces.
    const std::string cmd = "python3 '" + (d / "make.py").string() + "' '" + (d / "out").string() + "' '" +
                            data.string() + "' >/dev/null 2>&1";
    // A shell that finds no python3 returns a nonzero status, and so does a script that stops
    // halfway; both come out as the empty path the tests skip on.
    return std::system(cmd.c_str()) == 0 ? d / "out" : fs::path();
}

TEST(WebInflate, StreamsOfEveryBlockKindReadBackWithinTheirSize) {
    const fs::path dir = made_by_python();
    if (dir.empty()) GTEST_SKIP() << "python3 with zlib is not available";
    // Five originals in six kinds give 30 streams, each named after its original with the kind
    // added.
    for (const auto& e : fs::directory_iterator(dir / "raw")) {
        const std::string name = e.path().filename().string();
        // stem() drops the last extension alone: "kotoden.dat.fixed" gives "kotoden.dat", the
        // original's name.
        const std::string want = slurp(dir / "orig" / e.path().stem());
        const std::string raw = slurp(e.path());
        std::string got;
        // The limit is the exact size of the original, so output that just reaches the limit has
        // to be accepted.
        EXPECT_TRUE(host::zip::inflate(raw, want.size(), got)) << name;
        // Compared inside EXPECT_TRUE so that a mismatch prints the stream's name and not tens of
        // kilobytes of binary.
        EXPECT_TRUE(got == want) << name;
        // For the empty original, want.size() - 1 would wrap round to the largest size_t and bound
        // nothing.
        if (want.empty()) continue;
        // runs.bin is 60,000 + 10,240 = 70,240 bytes, so here its limit is 70,239 and the last
        // byte must be refused, not dropped.
        EXPECT_FALSE(host::zip::inflate(raw, want.size() - 1, got)) << name << ": one byte short";
        // The limit is back at the full size, which leaves the missing input as the one cause for
        // refusal.
        EXPECT_FALSE(host::zip::inflate(raw.substr(0, raw.size() / 2), want.size(), got)) << name << ": cut in half";
    }
}

TEST(WebInflate, DeflatedArchivesFromAnotherToolRead) {
    const fs::path dir = made_by_python();
    if (dir.empty()) GTEST_SKIP() << "python3 with zipfile is not available";
    // Level 0 still uses the deflate method, with stored blocks inside. In streamed.zip the sizes
    // follow the data, so the reader has to take them from the central directory.
    for (const char* zip : {"a0.zip", "a1.zip", "a6.zip", "a9.zip", "streamed.zip"}) {
        const host::zip::ReadResult r = host::zip::read(slurp(dir / zip));
        ASSERT_EQ(r.status, host::zip::ReadResult::ok) << zip << " " << r.bad_entry;
        // Six entries were written; the folder entry "tokinowatari/" is not among those returned.
        ASSERT_EQ(r.entries.size(), 5u) << zip;
        for (const host::zip::Entry& e : r.entries)
            EXPECT_TRUE(e.data == slurp(dir / "orig" / fs::path(e.name).filename())) << zip << " " << e.name;
    }

    // The page takes such an archive as it takes its own.
    const fs::path to = fresh_dir("web_inflate_import");
    // The archive also holds empty.txt, noise.bin and runs.bin; the import has to succeed with
    // them present.
    const host::records::Outcome r = host::records::import({{"records.zip", slurp(dir / "a9.zip")}}, to);
    ASSERT_TRUE(r.ok) << r.message;
    EXPECT_EQ(slurp(to / "kotoden.dat"), slurp(dir / "orig/kotoden.dat"));
    EXPECT_EQ(slurp(to / "ktd.sys"), slurp(dir / "orig/ktd.sys"));
}

// The central directory entry of `name`.
std::size_t central_of(const std::string& zip, const std::string& name) {
    // The fixed part of a central record is 46 bytes and the name follows it. A signature found by
    // chance in packed data is passed over because the name does not stand there. The compare
    // covers name.size() characters, so a name that begins an earlier entry's name would match
    // that one; the names used here do not.
    for (std::size_t at = zip.find("PK\x01\x02"); at != std::string::npos; at = zip.find("PK\x01\x02", at + 4))
        if (zip.compare(at + 46, name.size(), name) == 0) return at;
    // The failure does not stop the test: the caller goes on with offset 0, the start of the
    // archive, and its later checks may fail as well.
    ADD_FAILURE() << name;
    return 0;
}
void put32(std::string& s, std::size_t at, std::uint32_t v) {
    // Little-endian, as zip stores its numbers: 0x1234 becomes 34 12 00 00. The shift count is
    // worked out first and the mask applied last. The four bytes are overwritten in place, so the
    // string must already reach at + 4.
    for (int i = 0; i < 4; ++i) s[at + i] = static_cast<char>(v >> 8 * i & 0xFF);
}

TEST(WebInflate, DamagedAndOversizedEntriesAreRefusedByName) {
    const fs::path dir = made_by_python();
    if (dir.empty()) GTEST_SKIP() << "python3 with zipfile is not available";
    const std::string good = slurp(dir / "a9.zip");
    const std::string kData = "tokinowatari/kotoden.dat";
    struct Case {
        const char* what;
        std::uint32_t central_field, value;   // a field of the entry's central record, set to value
        bool flip_data;                       // a byte in the middle of its deflated data changed
        host::zip::ReadResult::Status want;
    };
    const auto usize = static_cast<std::uint32_t>(fs::file_size(dir / "orig/kotoden.dat"));
    // Field 24 is the unpacked size and field 10 the method. A size one too small makes the data
    // overrun its limit. A size one too large leaves the data and its checksum intact, so the
    // reader must also compare the length it got with the length declared.
    const Case cases[] = {
        {"deflated data changed", 0, 0, true, host::zip::ReadResult::damaged},
        {"declared one byte short", 24, usize - 1, false, host::zip::ReadResult::damaged},
        {"declared one byte long", 24, usize + 1, false, host::zip::ReadResult::damaged},
        {"declared past the bound", 24, host::zip::kMaxEntrySize + 1, false, host::zip::ReadResult::too_large},
        {"declared 4 GiB", 24, 0xFFFFFFFFu, false, host::zip::ReadResult::too_large},
        {"bzip2", 10, 12, false, host::zip::ReadResult::compressed},
    };
    for (const Case& c : cases) {
        // Each case patches a fresh copy, so that no damage carries over to the next.
        std::string zip = good;
        const std::size_t central = central_of(zip, kData);
        if (c.flip_data) {
            const std::size_t local = zip.find("PK\x03\x04" + kData) ;
            // The packed size starts at offset 20, low byte first, and its two low bytes are read,
            // which is enough below 64 KiB. Without the casts a byte from 0x80 up would be
            // negative where char is signed and spoil the sum.
            const std::size_t csize = static_cast<unsigned char>(zip[central + 20]) |
                                      static_cast<unsigned char>(zip[central + 21]) << 8;
            zip[local + 30 + kData.size() + csize / 2] ^= 0x5A;
        } else if (c.central_field == 10) {
            // The method field is two bytes wide. put32 here would also overwrite the modification
            // time after it, so just the low byte is set; the high one is already zero.
            zip[central + 10] = static_cast<char>(c.value);
        } else {
            put32(zip, central + c.central_field, c.value);
        }
        const host::zip::ReadResult r = host::zip::read(zip);
        EXPECT_EQ(r.status, c.want) << c.what;
        EXPECT_EQ(r.bad_entry, kData) << c.what;
        // The other entries are intact, yet none is handed out: one bad entry refuses the whole
        // archive.
        EXPECT_TRUE(r.entries.empty()) << c.what;

        const fs::path to = fresh_dir("web_inflate_refused");
        const host::records::Outcome o = host::records::import({{"records.zip", zip}}, to);
        EXPECT_FALSE(o.ok) << c.what;
        EXPECT_NE(o.message.find("kotoden.dat"), std::string::npos) << c.what << ": " << o.message;
        // ktd.sys comes before the bad entry in the archive and is valid, so an import that stored
        // files as it went would leave it here.
        EXPECT_TRUE(fs::is_empty(to)) << c.what;
    }

    // Each within the bound, all together past it: refused before anything is unpacked.
    std::string claims = good;
    for (const char* n : {"ktd.sys", "empty.txt", "kotoden.dat", "noise.bin", "runs.bin"})
        put32(claims, central_of(claims, std::string("tokinowatari/") + n) + 24, host::zip::kMaxEntrySize);
    // Unpacking first would have stopped at ktd.sys as damaged, since its data is far shorter than
    // now declared. Getting too_large shows that the declared sizes are added up beforehand.
    const host::zip::ReadResult r = host::zip::read(claims);
    EXPECT_EQ(r.status, host::zip::ReadResult::too_large);
    // The last entry is the one named: four times kMaxEntrySize still passes and the fifth goes
    // over the total.
    EXPECT_EQ(r.bad_entry, "tokinowatari/runs.bin");
}

// Bits for hand-made streams: fields least significant bit first, Huffman codes most
// significant bit first, as the format has them.
class Stream {
public:
    // field(1, 1).field(1, 2) puts down the bits 1, 1, 0, which makes the byte 0x03.
    Stream& field(std::uint32_t v, int n) {
        for (int i = 0; i < n; ++i) bit(v >> i & 1);
        return *this;
    }
    // The reverse order of field: code(6, 3) puts down 1, 1, 0 where field(6, 3) puts down 0, 1,
    // 1.
    Stream& code(std::uint32_t v, int n) {
        for (int i = n - 1; i >= 0; --i) bit(v >> i & 1);
        return *this;
    }
    // A symbol of the fixed code.
    Stream& fixed(int sym) {
        // 'a' is 97, so its code is 0x30 + 97 = 0x91 in 8 bits. The end of block, 256, is seven
        // zero bits, and 286 is 0xC0 + 6 = 0xC6.
        if (sym < 144) return code(0x30 + sym, 8);
        if (sym < 256) return code(0x190 + sym - 144, 9);
        if (sym < 280) return code(sym - 256, 7);
        return code(0xC0 + sym - 280, 8);
    }
    Stream& bytes(std::string_view s) {
        bytes_ += s;
        return *this;
    }
    std::string str() const { return bytes_; }

private:
    // b must be 0 or 1; both callers mask it. A new byte starts as zero, so the unused high bits
    // of the last one stay zero in str().
    void bit(std::uint32_t b) {
        if (used_ == 0) bytes_.push_back(0);
        bytes_.back() = static_cast<char>(bytes_.back() | b << used_);
        used_ = (used_ + 1) % 8;
    }
    std::string bytes_;
    // Bits taken in the last byte; 0 means that the next bit opens a new one.
    int used_ = 0;
};

TEST(WebInflate, HandMadeStreamsAreDecodedOrRefused) {
    // Fixed blocks: header 1 (last) then type 1; dynamic: type 2.
    const auto fixed = [] { return Stream().field(1, 1).field(1, 2); };
    // The arguments are the raw header fields, which stand for counts less 257, 1 and 4.
    // dynamic(29, 29, 0) announces 286 + 30 = 316 lengths, and three runs of 138 zeros make 414,
    // past the end. dynamic(0, 0, 0) announces 258, and 138 + 119 zeros and one more fill them
    // exactly, leaving symbol 256 without a code.
    const auto dynamic = [](int hlit, int hdist, int hclen) {
        return Stream().field(1, 1).field(2, 2).field(hlit, 5).field(hdist, 5).field(hclen, 4);
    };
    struct Case {
        const char* what;
        std::string stream;
        std::size_t limit;
        bool ok;
        std::string want;
    };
    // The length 10 is given because the literal holds a zero byte, at which a plain C string
    // would end. The bytes are a last stored block, the length 5 and its complement 0xFFFA.
    const std::string hello("\x01\x05\x00\xfa\xff" "hello", 10);
    // Length symbol 258 copies 4 bytes and distance code 0 reaches 1 back, so after one 'a' each
    // copied byte is the one just written: 1 + 4 = 5. Distance code 1 reaches 2 back with one byte
    // written, hence before the start. Symbol 286 and distance 30 can be written in the fixed code
    // but have no meaning.
    const Case cases[] = {
        {"stored", hello, 5, true, "hello"},
        {"stored, then bytes after the last block", hello + "junk", 5, true, "hello"},
        {"stored over the bound", hello, 4, false, ""},
        {"stored cut short", hello.substr(0, 8), 5, false, ""},
        {"stored with a wrong complement", std::string("\x01\x05\x00\xfa\xfe" "hello", 10), 5, false, ""},
        {"nothing", "", 5, false, ""},
        {"block type 3", Stream().field(1, 1).field(3, 2).str(), 5, false, ""},
        {"an overlapping copy", fixed().fixed('a').fixed(258).code(0, 5).fixed(256).str(), 5, true, "aaaaa"},
        {"a copy over the bound", fixed().fixed('a').fixed(258).code(0, 5).fixed(256).str(), 4, false, ""},
        {"a copy from before the start", fixed().fixed('a').fixed(257).code(1, 5).fixed(256).str(), 5, false, ""},
        {"length code 286", fixed().fixed('a').fixed(286).code(0, 5).fixed(256).str(), 5, false, ""},
        {"distance code 30", fixed().fixed('a').fixed(257).code(30, 5).fixed(256).str(), 5, false, ""},
        {"no end of block", fixed().fixed('a').str(), 5, false, ""},
        {"no last block", Stream().field(0, 1).field(1, 2).fixed(256).str(), 5, false, ""},
        {"a last empty block after one", Stream().field(0, 1).field(1, 2).fixed('x').fixed(256).field(1, 1).field(1, 2)
                                             .fixed(256).str(), 5, true, "x"},
        {"dynamic: 287 literal codes", dynamic(30, 0, 0).str(), 5, false, ""},
        {"dynamic: 31 distance codes", dynamic(0, 30, 0).str(), 5, false, ""},
        // Code-length codes in the order 16, 17, 18, 0: one bit each for two of them.
        {"dynamic: an over-full code-length code", dynamic(0, 0, 0).field(1, 3).field(1, 3).field(1, 3).field(0, 3)
                                                      .str(), 5, false, ""},
        {"dynamic: a repeat with nothing before it", dynamic(0, 0, 0).field(1, 3).field(0, 3).field(0, 3)
                                                         .field(1, 3).code(1, 1).field(0, 2).str(), 5, false, ""},
        {"dynamic: zeros past the last length", dynamic(29, 29, 0).field(0, 3).field(0, 3).field(1, 3).field(1, 3)
                                                    .code(1, 1).field(127, 7).code(1, 1).field(127, 7).code(1, 1)
                                                    .field(127, 7).str(), 5, false, ""},
        {"dynamic: no end-of-block code", dynamic(0, 0, 0).field(0, 3).field(0, 3).field(1, 3).field(1, 3)
                                              .code(1, 1).field(127, 7).code(1, 1).field(108, 7).code(0, 1)
                                              .str(), 5, false, ""},
    };
    for (const Case& c : cases) {
        std::string out;
        EXPECT_EQ(host::zip::inflate(c.stream, c.limit, out), c.ok) << c.what;
        // What a refused stream leaves in out is not checked, so callers should not rely on it.
        if (c.ok) {
            EXPECT_EQ(out, c.want) << c.what;
        }
    }
}

} // namespace
