// A small zip archive writer and reader for the page's record archives. The writer
// stores its entries (not compressed): the files are a few kilobytes of text, and every
// unpacking tool reads stored entries. The reader also takes deflated entries, as a
// folder zipped again by Windows, macOS or another tool has them.
#pragma once

#include <cstddef>
#include <cstdint>
#include <fstream>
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
// anything of the size it claims is read.
class Source {
public:
    virtual ~Source() = default;
    virtual std::size_t size() const = 0;
    // The `n` bytes at `at` into `out`; false when they are not all there.
    virtual bool read(std::size_t at, std::size_t n, std::string& out) = 0;
};

class MemorySource final : public Source {
public:
    explicit MemorySource(std::string_view bytes) : bytes_(bytes) {}
    std::size_t size() const override { return bytes_.size(); }
    bool read(std::size_t at, std::size_t n, std::string& out) override;

private:
    std::string_view bytes_;
};

class FileSource final : public Source {
public:
    explicit FileSource(const std::string& path);
    bool is_open() const { return in_.is_open(); }
    std::size_t size() const override { return size_; }
    bool read(std::size_t at, std::size_t n, std::string& out) override;

private:
    std::ifstream in_;
    std::size_t size_ = 0;
};

// Reads an archive through its central directory; every entry's checksum is verified.
ReadResult read(Source& archive);
ReadResult read(std::string_view archive);

bool looks_like_zip(std::string_view data);   // from its first four bytes, at least

} // namespace host::zip
