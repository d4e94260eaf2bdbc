// A small zip archive writer and reader for the page's record archives. The writer
// stores its entries (not compressed): the files are a few kilobytes of text, and every
// unpacking tool reads stored entries. The reader also takes deflated entries, as a
// folder zipped again by Windows, macOS or another tool has them.
#pragma once

#include <cstddef>
#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

namespace host::zip {

struct Entry {
    std::string name;   // path inside the archive, '/' between parts
    std::string data;
};

// An archive of the entries, in their order, dated `dos_date`/`dos_time` (MS-DOS
// format). A name ending in '/' is a folder entry.
std::string write(const std::vector<Entry>& entries, std::uint16_t dos_date, std::uint16_t dos_time);

// The MS-DOS date and time of a Unix time, in UTC.
void dos_date_time(std::int64_t unix_seconds, std::uint16_t& date, std::uint16_t& time);

// Bounds on what an archive may unpack into: the program's files are far smaller, and a
// few bytes of deflated data can claim gigabytes.
inline constexpr std::size_t kMaxEntrySize = 8u << 20;
inline constexpr std::size_t kMaxTotalSize = 32u << 20;
inline constexpr std::size_t kMaxEntries = 1000;

struct ReadResult {
    // compressed: a compression method other than deflate; too_many: more than
    // kMaxEntries entries (`count` says how many).
    enum Status { ok, not_zip, damaged, compressed, too_large, too_many } status = ok;
    std::vector<Entry> entries;   // files only, folder entries left out
    std::string bad_entry;        // the entry that is refused
    std::uint64_t count = 0;      // the entries the archive says it holds
};

// Where an archive is read from, a piece at a time: the directory is checked before
// anything of the size it claims is read. (One class without streams: in the page's
// program every indirect call counts as one that may wait, which costs code.)
class Source {
public:
    explicit Source(std::string_view bytes) : bytes_(bytes), size_(bytes.size()) {}
    // The file at `path`; is_open() is false when it cannot be read.
    static Source file(const std::string& path);
    Source(Source&& other) noexcept;
    Source& operator=(Source&&) = delete;
    ~Source();
    bool is_open() const { return fd_ != kClosed; }
    std::size_t size() const { return size_; }
    // The `n` bytes at `at` into `out`; false when they are not all there.
    bool read(std::size_t at, std::size_t n, std::string& out);

private:
    static constexpr int kMemory = -2, kClosed = -1;
    Source() = default;
    std::string_view bytes_;
    int fd_ = kMemory;
    std::size_t size_ = 0;
};

// Reads an archive through its central directory; every entry's checksum is verified.
ReadResult read(Source& archive);
ReadResult read(std::string_view archive);

bool looks_like_zip(std::string_view data);   // from its first four bytes, at least

} // namespace host::zip
