#include "formats/inflate.h"

#include "formats/deflate_tables.h"

#include <array>
#include <cstdint>

namespace host::zip {
namespace {

using namespace deflate_tables;

// Reads the stream's bits, least significant first. Past the end it gives zeros and
// remembers that it ran out; the decoder checks that before it trusts what it read.
class Bits {
public:
    explicit Bits(std::string_view in) : in_(in) {}

    std::uint32_t take(int n) {
        std::uint32_t v = 0;
        for (int i = 0; i < n; ++i) v |= static_cast<std::uint32_t>(bit()) << i;
        return v;
    }
    int bit() {
        if (pos_ >= in_.size()) {
            ran_out_ = true;
            return 0;
        }
        const int b = static_cast<unsigned char>(in_[pos_]) >> used_ & 1;
        if (++used_ == 8) {
            used_ = 0;
            ++pos_;
        }
        return b;
    }
    void to_byte() {
        if (used_ != 0) {
            used_ = 0;
            ++pos_;
        }
    }
    // The next `n` whole bytes, after to_byte(); false when the stream holds fewer.
    bool bytes(std::size_t n, std::string_view& out) {
        if (in_.size() - pos_ < n) return false;
        out = in_.substr(pos_, n);
        pos_ += n;
        return true;
    }
    bool ran_out() const { return ran_out_; }

private:
    std::string_view in_;
    std::size_t pos_ = 0;
    int used_ = 0;   // bits of in_[pos_] already taken
    bool ran_out_ = false;
};

// A canonical Huffman code, kept as the number of codes of each length and the symbols
// in code order; that is enough to decode one bit at a time.
struct Code {
    std::array<std::uint16_t, kMaxBits + 1> count{};
    std::array<std::uint16_t, kLiteralCodes> symbol{};

    // False when the lengths ask for more codes than there are (an over-full code). A
    // code with room to spare is allowed; a bit pattern it leaves unused is refused when
    // met.
    bool build(const std::uint8_t* lengths, int n) {
        count.fill(0);
        for (int s = 0; s < n; ++s) ++count[lengths[s]];
        count[0] = 0;
        int room = 1;
        for (int len = 1; len <= kMaxBits; ++len) {
            room = room * 2 - count[len];
            if (room < 0) return false;
        }
        std::array<std::uint16_t, kMaxBits + 2> next{};
        for (int len = 1; len <= kMaxBits; ++len) next[len + 1] = static_cast<std::uint16_t>(next[len] + count[len]);
        for (int s = 0; s < n; ++s)
            if (lengths[s] != 0) symbol[next[lengths[s]]++] = static_cast<std::uint16_t>(s);
        return true;
    }

    // The next symbol, or -1 for a pattern that is no code.
    int decode(Bits& bits) const {
        int code = 0, first = 0, index = 0;
        for (int len = 1; len <= kMaxBits; ++len) {
            code |= bits.bit();
            const int n = count[len];
            if (code - first < n) return symbol[index + code - first];
            index += n;
            first = (first + n) << 1;
            code <<= 1;
        }
        return -1;
    }
};

class Inflater {
public:
    Inflater(std::string_view in, std::size_t limit, std::string& out) : bits_(in), limit_(limit), out_(out) {}

    bool run() {
        out_.clear();
        for (bool last = false; !last;) {
            last = bits_.bit() != 0;
            const std::uint32_t type = bits_.take(2);
            bool ok = false;
            if (type == 0) ok = stored();
            else if (type == 1) ok = fixed();
            else if (type == 2) ok = dynamic();
            if (!ok || bits_.ran_out()) return false;
        }
        return true;
    }

private:
    bool stored() {
        bits_.to_byte();
        std::string_view head, data;
        if (!bits_.bytes(4, head)) return false;
        const auto byte = [&](int i) { return static_cast<std::uint32_t>(static_cast<unsigned char>(head[i])); };
        const std::uint32_t len = byte(0) | byte(1) << 8, nlen = byte(2) | byte(3) << 8;
        if ((len ^ 0xFFFF) != nlen || len > limit_ - out_.size() || !bits_.bytes(len, data)) return false;
        out_ += data;
        return true;
    }

    bool fixed() {
        static const std::array<Code, 2> codes = [] {
            std::array<std::uint8_t, kLiteralCodes> lit{};
            for (int s = 0; s < kLiteralCodes; ++s) lit[s] = static_cast<std::uint8_t>(fixed_literal_length(s));
            std::array<std::uint8_t, kDistanceCodes> dist{};
            dist.fill(kFixedDistanceLength);
            std::array<Code, 2> c;
            c[0].build(lit.data(), kLiteralCodes);
            c[1].build(dist.data(), kDistanceCodes);
            return c;
        }();
        return codes_of_block(codes[0], codes[1]);
    }

    bool dynamic() {
        const int nlit = static_cast<int>(bits_.take(5)) + 257, ndist = static_cast<int>(bits_.take(5)) + 1;
        const int nlen = static_cast<int>(bits_.take(4)) + 4;
        if (nlit > 286 || ndist > 30) return false;

        std::array<std::uint8_t, kLengthCodes> len_lengths{};
        for (int i = 0; i < nlen; ++i) len_lengths[kLengthOrder[i]] = static_cast<std::uint8_t>(bits_.take(3));
        Code len_code;
        if (!len_code.build(len_lengths.data(), kLengthCodes)) return false;

        // The literal/length and distance lengths run on as one sequence: a repeat may
        // cross from one into the other.
        std::array<std::uint8_t, 286 + 30> lengths{};
        for (int i = 0; i < nlit + ndist;) {
            if (bits_.ran_out()) return false;
            const int sym = len_code.decode(bits_);
            if (sym < 0) return false;
            if (sym < 16) {
                lengths[i++] = static_cast<std::uint8_t>(sym);
                continue;
            }
            std::uint8_t value = 0;
            int repeat = 0;
            if (sym == 16) {
                if (i == 0) return false;   // nothing to repeat
                value = lengths[i - 1];
                repeat = 3 + static_cast<int>(bits_.take(2));
            } else if (sym == 17) {
                repeat = 3 + static_cast<int>(bits_.take(3));
            } else {
                repeat = 11 + static_cast<int>(bits_.take(7));
            }
            if (i + repeat > nlit + ndist) return false;
            while (repeat-- > 0) lengths[i++] = value;
        }
        if (lengths[kEndOfBlock] == 0) return false;   // a block that could never end

        Code lit, dist;
        if (!lit.build(lengths.data(), nlit) || !dist.build(lengths.data() + nlit, ndist)) return false;
        return codes_of_block(lit, dist);
    }

    bool codes_of_block(const Code& lit, const Code& dist) {
        for (;;) {
            if (bits_.ran_out()) return false;
            const int sym = lit.decode(bits_);
            if (sym < 0) return false;
            if (sym < 256) {
                if (out_.size() >= limit_) return false;
                out_.push_back(static_cast<char>(sym));
                continue;
            }
            if (sym == kEndOfBlock) return true;
            const int li = sym - 257;
            if (li >= static_cast<int>(kLengthBase.size())) return false;
            const std::size_t length = kLengthBase[li] + bits_.take(kLengthExtra[li]);
            const int di = dist.decode(bits_);
            if (di < 0 || di >= static_cast<int>(kDistanceBase.size())) return false;
            const std::size_t distance = kDistanceBase[di] + bits_.take(kDistanceExtra[di]);
            if (bits_.ran_out() || distance > out_.size() || length > limit_ - out_.size()) return false;
            // Byte by byte: the copy may overlap what it writes.
            for (std::size_t from = out_.size() - distance, k = 0; k < length; ++k) out_.push_back(out_[from + k]);
        }
    }

    Bits bits_;
    std::size_t limit_;
    std::string& out_;
};

} // namespace

bool inflate(std::string_view in, std::size_t limit, std::string& out) { return Inflater(in, limit, out).run(); }

} // namespace host::zip
