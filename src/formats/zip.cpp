/*
 * Builds stored zip archives in memory and unpacks stored or deflated ones from memory or a file.
 * Writing puts a local header and the data of each entry into one string while the matching
 * central records collect in a second, which is appended before the end record. Reading goes the
 * other way: it finds the end record, walks the central directory, checks names, methods and sizes
 * there, and then fetches and verifies the contents. Both kinds of source go through Source::read,
 * which does the bounds checks.
 */
#include "formats/zip.h"

#include <algorithm>
#include <array>
#include <ctime>
#include <utility>

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include "formats/inflate.h"

namespace host::zip {
namespace {

constexpr std::uint32_t kLocalSig = 0x04034b50, kCentralSig = 0x02014b50, kEndSig = 0x06054b50;
constexpr std::uint32_t kStored = 0, kDeflated = 8;

// The table is built on first use: entry n is the effect of shifting the byte n through the
// reflected CRC-32 polynomial, so that crc32 can work a byte at a time instead of a bit at a time.
const std::array<std::uint32_t, 256>& crc_table() {
    static const std::array<std::uint32_t, 256> t = [] {
        std::array<std::uint32_t, 256> r{};
        for (std::uint32_t n = 0; n < 256; ++n) {
            std::uint32_t c = n;
            for (int k = 0; k < 8; ++k) c = c & 1 ? 0xEDB88320u ^ (c >> 1) : c >> 1;
            r[n] = c;
        }
        return r;
    }();
    return t;
}

std::uint32_t crc32(std::string_view s) {
    std::uint32_t c = 0xFFFFFFFFu;
    for (const char ch : s) c = crc_table()[(c ^ static_cast<std::uint8_t>(ch)) & 0xFF] ^ (c >> 8);
    return c ^ 0xFFFFFFFFu;
}

void put16(std::string& out, std::uint32_t v) {
    out.push_back(static_cast<char>(v & 0xFF));
    out.push_back(static_cast<char>(v >> 8 & 0xFF));
}
void put32(std::string& out, std::uint32_t v) {
    put16(out, v & 0xFFFF);
    put16(out, v >> 16);
}

std::uint32_t get16(std::string_view s, std::size_t at) {
    // The casts matter where char is signed: a byte of 0x80 or more would otherwise widen to a
    // negative number and set the upper bits. The caller must make sure that both bytes exist.
    return static_cast<std::uint8_t>(s[at]) | static_cast<std::uint32_t>(static_cast<std::uint8_t>(s[at + 1])) << 8;
}
std::uint32_t get32(std::string_view s, std::size_t at) { return get16(s, at) | get16(s, at + 2) << 16; }

} // namespace

void dos_date_time(std::int64_t unix_seconds, std::uint16_t& date, std::uint16_t& time) {
    const std::time_t t = static_cast<std::time_t>(unix_seconds);
    std::tm tm{};
    gmtime_r(&t, &tm);
    // The year field counts from 1980 and cannot be negative, so earlier times become 1980-01-01
    // 00:00:00.
    if (tm.tm_year < 80) {   // 1980: the format's first day
        tm = std::tm{};
        tm.tm_year = 80;
        tm.tm_mday = 1;
    }
    // Seven bits of year, four of month, five of day: 2024-03-15 gives 44 << 9 | 3 << 5 | 15 =
    // 0x586F.
    date = static_cast<std::uint16_t>((tm.tm_year - 80) << 9 | (tm.tm_mon + 1) << 5 | tm.tm_mday);
    // Seconds have five bits and are kept in steps of two, so an odd second is rounded down:
    // 13:45:30 gives 13 << 11 | 45 << 5 | 15 = 0x6DAF.
    time = static_cast<std::uint16_t>(tm.tm_hour << 11 | tm.tm_min << 5 | tm.tm_sec / 2);
}

std::string write(const std::vector<Entry>& entries, std::uint16_t dos_date, std::uint16_t dos_time) {
    std::string out, central;
    for (const Entry& e : entries) {
        // Taken before the local header is appended, because the central record must point at the
        // start of that header.
        const std::uint32_t offset = static_cast<std::uint32_t>(out.size());
        const std::uint32_t crc = crc32(e.data);
        const auto size = static_cast<std::uint32_t>(e.data.size());
        const auto name_len = static_cast<std::uint32_t>(e.name.size());
        // Bit 11: the names are UTF-8 (they are plain ASCII here, which is the same).
        auto header = [&](std::string& h, bool is_central) {
            put32(h, is_central ? kCentralSig : kLocalSig);
            if (is_central) put16(h, 20);   // made by: MS-DOS, version 2.0
            put16(h, e.name.ends_with('/') ? 20 : 10);   // version needed
            put16(h, 0x0800);
            put16(h, 0);                    // stored
            put16(h, dos_time);
            put16(h, dos_date);
            put32(h, crc);
            // Packed and unpacked size, in this order; they are equal because the data is stored.
            put32(h, size);
            put32(h, size);
            put16(h, name_len);
            put16(h, 0);                    // extra field
            if (is_central) {
                put16(h, 0);                // comment
                put16(h, 0);                // disk
                put16(h, 0);                // internal attributes
                put32(h, e.name.ends_with('/') ? 0x10 : 0);   // MS-DOS folder attribute
                put32(h, offset);
            }
            h += e.name;
        };
        header(out, false);
        out += e.data;
        header(central, true);
    }
    const auto cd_offset = static_cast<std::uint32_t>(out.size());
    out += central;
    put32(out, kEndSig);
    put16(out, 0);
    put16(out, 0);
    // The entry count for this disk and then for the whole archive, the same number in an archive
    // of one part.
    put16(out, static_cast<std::uint32_t>(entries.size()));
    put16(out, static_cast<std::uint32_t>(entries.size()));
    put32(out, static_cast<std::uint32_t>(central.size()));
    put32(out, cd_offset);
    put16(out, 0);
    return out;
}

// An archive without entries begins with its end record, so it gives false here.
bool looks_like_zip(std::string_view data) { return data.size() >= 4 && get32(data, 0) == kLocalSig; }

Source Source::file(const std::string& path) {
    Source s;
    s.fd_ = ::open(path.c_str(), O_RDONLY | O_CLOEXEC);
    struct stat st {};
    // Only a regular file has a size to rely on for the bounds checks in read; a folder, pipe or
    // device is closed again and counts as not open.
    if (s.fd_ >= 0 && ::fstat(s.fd_, &st) == 0 && S_ISREG(st.st_mode)) {
        s.size_ = static_cast<std::size_t>(st.st_size);
    } else if (s.fd_ >= 0) {
        ::close(s.fd_);
        s.fd_ = kClosed;
    } else {
        s.fd_ = kClosed;
    }
    return s;
}

// The moved-from source becomes closed, so that one destructor, not two, closes the descriptor.
Source::Source(Source&& other) noexcept
    : bytes_(other.bytes_), fd_(std::exchange(other.fd_, kClosed)), size_(other.size_) {}

Source::~Source() {
    if (fd_ >= 0) ::close(fd_);
}

bool Source::read(std::size_t at, std::size_t n, std::string& out) {
    // Written as a subtraction after at > size_ is ruled out, so that a huge offset cannot wrap at
    // + n around to a small number.
    if (!is_open() || at > size_ || n > size_ - at) return false;
    if (fd_ == kMemory) {
        out.assign(bytes_.substr(at, n));
        return true;
    }
    out.resize(n);
    // pread may deliver less than asked, so it is repeated from where it stopped. A result of 0,
    // as when the file has become shorter, fails like an error; `out` is then partly filled.
    for (std::size_t done = 0; done < n;) {
        const ssize_t got = ::pread(fd_, out.data() + done, n - done, static_cast<off_t>(at + done));
        if (got <= 0) return false;
        done += static_cast<std::size_t>(got);
    }
    return true;
}

ReadResult read(std::string_view a) {
    Source s(a);
    return read(s);
}

ReadResult read(Source& src) {
    ReadResult r;
    // Entries unpacked before the failure are dropped, so a refused archive hands over none of its
    // contents.
    auto fail = [&](ReadResult::Status st, std::string name) {
        r.status = st;
        r.bad_entry = std::move(name);
        r.entries.clear();
        return r;
    };
    // The end record is the last 22 bytes, unless a comment (up to 64 KiB) follows it.
    const std::size_t size = src.size();
    std::string tail;
    // 22 + 65,535 bytes cover the longest possible comment: for an archive of 100,000 bytes the
    // tail starts at 34,443.
    const std::size_t tail_at = size > 22 + 0xFFFF ? size - 22 - 0xFFFF : 0;
    if (size < 22 || !src.read(tail_at, size - tail_at, tail)) return fail(ReadResult::not_zip, "");
    std::size_t end = std::string::npos;   // in `tail`
    // Searches backwards from the last place where 22 bytes fit. The comment length must reach
    // exactly to the end of the input, which keeps chance signature bytes from passing as the
    // record.
    for (std::size_t at = tail.size() - 22 + 1; at-- > 0;)
        if (get32(tail, at) == kEndSig && at + 22 + get16(tail, at + 20) == tail.size()) {
            end = at;
            break;
        }
    if (end == std::string::npos) return fail(ReadResult::not_zip, "");
    std::uint64_t count = get16(tail, end + 10);
    std::uint64_t cd_at = get32(tail, end + 16);
    // More than 65,535 entries (or offsets past 4 GiB) are in the 64-bit end record,
    // which a locator just before the end record points to.
    if (end >= 20 && get32(tail, end - 20) == 0x07064b50) {
        // The locator takes the 20 bytes before the end record and holds the offset at its byte 8,
        // hence end - 12. The offset is compared with the size while still 64 bits wide, before
        // the cast could cut it.
        const std::uint64_t z64 = get32(tail, end - 12) | std::uint64_t{get32(tail, end - 8)} << 32;
        std::string rec;
        if (z64 > size || !src.read(static_cast<std::size_t>(z64), 56, rec) || get32(rec, 0) != 0x06064b50)
            return fail(ReadResult::damaged, "");
        count = get32(rec, 32) | std::uint64_t{get32(rec, 36)} << 32;
        cd_at = get32(rec, 48) | std::uint64_t{get32(rec, 52)} << 32;
    }
    r.count = count;
    if (count > kMaxEntries) return fail(ReadResult::too_many, "");
    const std::size_t end_at = tail_at + end;   // in the archive

    // The whole directory first, so that an archive claiming too much is refused before
    // anything is unpacked.
    struct File {
        std::string name;
        std::uint32_t method, crc, csize, usize;
        std::size_t local;
    };
    std::vector<File> files;
    std::size_t total = 0;
    // An offset beyond the end record is pulled back to it, so that the first record check below
    // fails and the sums with `at` stay small.
    std::size_t at = static_cast<std::size_t>(std::min<std::uint64_t>(cd_at, end_at));
    std::string h, name;
    for (std::uint64_t i = 0; i < count; ++i) {
        if (at + 46 > end_at || !src.read(at, 46, h) || get32(h, 0) != kCentralSig) return fail(ReadResult::damaged, "");
        const std::uint32_t flags = get16(h, 8);
        const std::uint32_t nlen = get16(h, 28), xlen = get16(h, 30), clen = get16(h, 32);
        if (at + 46 + nlen > end_at || !src.read(at + 46, nlen, name)) return fail(ReadResult::damaged, "");
        File f{name, get16(h, 10), get32(h, 16), get32(h, 20), get32(h, 24), get32(h, 42)};
        // Steps over the extra field and comment unread. This comes before folder entries are
        // skipped, so the next record is found after them too.
        at += 46 + nlen + xlen + clen;
        if (f.name.ends_with('/')) continue;
        if (flags & 1) return fail(ReadResult::damaged, f.name);   // encrypted
        if (f.method != kStored && f.method != kDeflated) return fail(ReadResult::compressed, f.name);
        // A valid deflated stream may be any length longer than what it holds (empty stored
        // blocks), so the packed bytes have the entry's own bound rather than one derived
        // from the declared size.
        if (f.usize > kMaxEntrySize || f.usize > kMaxTotalSize - total || f.csize > kMaxEntrySize)
            return fail(ReadResult::too_large, f.name);
        // The check above keeps `total` within kMaxTotalSize, so its subtraction cannot wrap: four
        // entries of 8 MiB fill the 32 MiB, and a further one that is not empty is refused.
        total += f.usize;
        files.push_back(std::move(f));
    }
    std::string packed;
    for (File& f : files) {
        if ((f.method == kStored && f.csize != f.usize) || !src.read(f.local, 30, h) || get32(h, 0) != kLocalSig)
            return fail(ReadResult::damaged, f.name);
        // Name and extra field lengths are taken from the local header, as its extra field may
        // differ in length from the central one; sizes, method and checksum come from the
        // directory.
        const std::size_t data = f.local + 30 + get16(h, 26) + get16(h, 28);
        if (!src.read(data, f.csize, packed)) return fail(ReadResult::damaged, f.name);
        std::string bytes;
        if (f.method == kStored) {
            bytes = std::move(packed);
            // A moved-from string has an unspecified value, so it is put back into a known state
            // for the next entry.
            packed.clear();
        } else {
            bytes.reserve(f.usize);
            // The declared size bounds the output: a stream that gives more or less is damaged.
            if (!inflate(packed, f.usize, bytes) || bytes.size() != f.usize) return fail(ReadResult::damaged, f.name);
        }
        if (crc32(bytes) != f.crc) return fail(ReadResult::damaged, f.name);
        r.entries.push_back({std::move(f.name), std::move(bytes)});
    }
    return r;
}

} // namespace host::zip
