/*
 * Builds and unpacks zip archives held whole in memory. Writing appends a local header and the
 * data for each entry while collecting a matching directory record, then adds the directory and
 * the end record. Reading goes the other way: it finds the end record from the back, checks the
 * directory's files against the size limits, and only then unpacks them and compares their
 * checksums. Both directions share the CRC and the little-endian byte order.
 */
#include "host/web/zip.h"

#include <array>
#include <ctime>

#include "host/web/inflate.h"

namespace host::zip {
namespace {

constexpr std::uint32_t kLocalSig = 0x04034b50, kCentralSig = 0x02014b50, kEndSig = 0x06054b50;
constexpr std::uint32_t kStored = 0, kDeflated = 8;

const std::array<std::uint32_t, 256>& crc_table() {
    static const std::array<std::uint32_t, 256> t = [] {
        std::array<std::uint32_t, 256> r{};
        for (std::uint32_t n = 0; n < 256; ++n) {
            std::uint32_t c = n;
            // Eight steps divide one byte by the reflected CRC-32 polynomial, lowest bit first:
            // 128 shifts down to 1 in seven steps, and the eighth makes entry 128 equal to
            // 0xEDB88320.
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

// The casts to unsigned keep a byte of 0x80 or more from sign-extending into the upper bits. No
// bounds are checked here, so the caller has to make sure that both bytes exist.
std::uint32_t get16(std::string_view s, std::size_t at) {
    return static_cast<std::uint8_t>(s[at]) | static_cast<std::uint32_t>(static_cast<std::uint8_t>(s[at + 1])) << 8;
}
std::uint32_t get32(std::string_view s, std::size_t at) { return get16(s, at) | get16(s, at + 2) << 16; }

} // namespace

void dos_date_time(std::int64_t unix_seconds, std::uint16_t& date, std::uint16_t& time) {
    const std::time_t t = static_cast<std::time_t>(unix_seconds);
    std::tm tm{};
    gmtime_r(&t, &tm);
    if (tm.tm_year < 80) {   // 1980: the format's first day
        tm = std::tm{};
        tm.tm_year = 80;
        tm.tm_mday = 1;
    }
    // tm_mon starts at 0 while the format's months start at 1, hence the added 1; 1 January 1980
    // gives 0 << 9 | 1 << 5 | 1 = 33.
    date = static_cast<std::uint16_t>((tm.tm_year - 80) << 9 | (tm.tm_mon + 1) << 5 | tm.tm_mday);
    // Seconds are kept in steps of two so that they fit five bits: 59 is stored as 29.
    time = static_cast<std::uint16_t>(tm.tm_hour << 11 | tm.tm_min << 5 | tm.tm_sec / 2);
}

std::string write(const std::vector<Entry>& entries, std::uint16_t dos_date, std::uint16_t dos_time) {
    std::string out, central;
    for (const Entry& e : entries) {
        // Taken before the local header is appended, since the directory record must point at that
        // header's first byte.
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
    // Taken before the directory is appended, because the end record holds the place where it
    // starts.
    const auto cd_offset = static_cast<std::uint32_t>(out.size());
    out += central;
    put32(out, kEndSig);
    put16(out, 0);
    put16(out, 0);
    put16(out, static_cast<std::uint32_t>(entries.size()));
    put16(out, static_cast<std::uint32_t>(entries.size()));
    put32(out, static_cast<std::uint32_t>(central.size()));
    put32(out, cd_offset);
    put16(out, 0);
    return out;
}

// An archive without entries starts with its end record, so it gives false here although read()
// accepts it.
bool looks_like_zip(std::string_view data) { return data.size() >= 4 && get32(data, 0) == kLocalSig; }

ReadResult read(std::string_view a) {
    ReadResult r;
    // The end record is the last 22 bytes, unless a comment (up to 64 KiB) follows it.
    std::size_t end = std::string_view::npos;
    if (a.size() >= 22) {
        const std::size_t lowest = a.size() > 22 + 0xFFFF ? a.size() - 22 - 0xFFFF : 0;
        // The decrement in the condition lets the body see size - 22 down to `lowest`, 0 included,
        // with an unsigned index. The comment length must reach exactly to the archive's end,
        // which passes over signature bytes that merely occur inside a comment.
        for (std::size_t at = a.size() - 22 + 1; at-- > lowest;)
            if (get32(a, at) == kEndSig && at + 22 + get16(a, at + 20) == a.size()) {
                end = at;
                break;
            }
    }
    if (end == std::string_view::npos) {
        r.status = ReadResult::not_zip;
        return r;
    }
    const std::uint32_t count = get16(a, end + 10);
    std::size_t at = get32(a, end + 16);
    auto fail = [&](ReadResult::Status s, std::string name) {
        r.status = s;
        r.bad_entry = std::move(name);
        r.entries.clear();
        return r;
    };
    // The whole directory first, so that an archive claiming too much is refused before
    // anything is unpacked.
    struct File {
        std::string name;
        std::uint32_t method, crc, csize, usize;
        std::size_t local;   // size_t: no sum below wraps
    };
    std::vector<File> files;
    std::size_t total = 0;
    for (std::uint32_t i = 0; i < count; ++i) {
        // A directory record has to lie before the end record. The extra field and comment lengths
        // aren't tested on their own: a jump too far is caught here when the next record is read.
        if (at + 46 > end || get32(a, at) != kCentralSig) return fail(ReadResult::damaged, "");
        const std::uint32_t flags = get16(a, at + 8);
        const std::uint32_t nlen = get16(a, at + 28), xlen = get16(a, at + 30), clen = get16(a, at + 32);
        if (at + 46 + nlen > end) return fail(ReadResult::damaged, "");
        File f{std::string(a.substr(at + 46, nlen)), get16(a, at + 10), get32(a, at + 16), get32(a, at + 20),
               get32(a, at + 24), get32(a, at + 42)};
        at += 46 + nlen + xlen + clen;
        if (f.name.ends_with('/')) continue;
        if (flags & 1) return fail(ReadResult::damaged, f.name);   // encrypted
        if (f.method != kStored && f.method != kDeflated) return fail(ReadResult::compressed, f.name);
        // `total` never passes kMaxTotalSize, so the subtraction can't wrap: after 30 MiB, 2 MiB
        // remain and a 3 MiB file is refused.
        if (f.usize > kMaxEntrySize || f.usize > kMaxTotalSize - total) return fail(ReadResult::too_large, f.name);
        total += f.usize;
        files.push_back(std::move(f));
    }
    for (File& f : files) {
        if ((f.method == kStored && f.csize != f.usize) || f.local + 30 > a.size() || get32(a, f.local) != kLocalSig)
            return fail(ReadResult::damaged, f.name);
        // The name and extra lengths are read from the local header, whose extra field may differ
        // from the directory's. The sizes come from the directory, since a local header may leave
        // them zero when they follow the data.
        const std::size_t data = f.local + 30 + get16(a, f.local + 26) + get16(a, f.local + 28);
        if (data + f.csize > a.size()) return fail(ReadResult::damaged, f.name);
        std::string bytes;
        if (f.method == kStored) {
            bytes = a.substr(data, f.csize);
        } else {
            bytes.reserve(f.usize);
            // The declared size bounds the output: a stream that gives more or less is damaged.
            if (!inflate(a.substr(data, f.csize), f.usize, bytes) || bytes.size() != f.usize)
                return fail(ReadResult::damaged, f.name);
        }
        if (crc32(bytes) != f.crc) return fail(ReadResult::damaged, f.name);
        r.entries.push_back({std::move(f.name), std::move(bytes)});
    }
    return r;
}

} // namespace host::zip
