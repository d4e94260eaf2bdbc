/*
 * Turns a byte string into a raw DEFLATE stream in two passes. symbols_of first reduces the whole
 * input to literals and back-references, which Matcher finds through hash chains; deflate then
 * cuts that list into blocks and hands each to BlockWriter along with the input bytes it covers.
 * BlockWriter works out the cost in bits of all three block kinds before it writes anything. The
 * output goes through one BitWriter whose unfinished byte carries over from block to block, so
 * blocks must be written in order and the last byte filled up at the end.
 */
#include "formats/deflate.h"

#include "formats/deflate_tables.h"

#include <algorithm>
#include <array>
#include <cstddef>
#include <cstdint>
#include <queue>
#include <utility>
#include <vector>

namespace host::zip {
namespace {

using namespace deflate_tables;

constexpr int kHashBits = 15;
constexpr std::size_t kHashSize = std::size_t{1} << kHashBits;
constexpr int kMaxChain = 128;             // candidates tried at one position
constexpr std::size_t kNiceLength = 128;   // a match this long ends the search
constexpr std::size_t kTooFar = 4096;      // a 3-byte match farther back costs more than its bytes
constexpr std::size_t kBlockSymbols = 16384;   // each block gets codes fitted to its own symbols
// A stored block gives its length in 16 bits, so longer data is split.
constexpr std::size_t kStoredMax = 65535;
constexpr int kLengthSymbols = 286, kDistanceSymbols = 30;

// A literal byte (distance 0) or a match of `value` bytes `distance` back.
struct Symbol {
    // Both fit 16 bits: a length is at most 258, a distance at most 32768.
    std::uint16_t value;
    std::uint16_t distance;
};

// Writes bits least significant first, as the stream wants them.
class BitWriter {
public:
    explicit BitWriter(std::string& out) : out_(out) {}

    // `bits` must be zero above its low `n` bits, or the excess would be mixed into what follows.
    // At most 7 bits wait between calls, so 32 more still fit the buffer. With 3 bits waiting, a
    // put of 6 writes one byte and keeps 1 bit.
    void put(std::uint32_t bits, int n) {
        buf_ |= static_cast<std::uint64_t>(bits) << used_;
        used_ += n;
        while (used_ >= 8) {
            out_.push_back(static_cast<char>(buf_ & 0xFF));
            buf_ >>= 8;
            used_ -= 8;
        }
    }
    // Fills the current byte with zero bits; on a byte boundary it does nothing.
    void to_byte() {
        if (used_ > 0) put(0, 8 - used_);
    }
    // Whole bytes; only after to_byte().
    void bytes(std::string_view b) { out_ += b; }
    int pending() const { return used_; }

private:
    std::string& out_;
    std::uint64_t buf_ = 0;
    int used_ = 0;
};

// The earlier occurrences of each three bytes, newest first, within the window.
class Matcher {
public:
    struct Match {
        std::size_t length = 0;
        std::size_t distance = 0;
    };

    explicit Matcher(std::string_view in) : in_(in), head_(kHashSize, -1), prev_(kWindow, -1) {}

    // The longest match of the bytes at `pos` with earlier ones; length 0 when there is
    // none worth a match.
    Match longest(std::size_t pos) const {
        // Fewer than three bytes cannot be hashed.
        if (in_.size() - pos < static_cast<std::size_t>(kMinMatch)) return {};
        const std::size_t limit = std::min<std::size_t>(kMaxMatch, in_.size() - pos);
        Match best;
        int chain = kMaxChain;
        // Candidates share a hash, not necessarily their bytes, so each is compared. They run from
        // newest to oldest and only a longer match replaces the best, so of equally long ones the
        // nearest wins.
        for (std::ptrdiff_t cand = head_[hash(pos)]; cand >= 0 && chain-- > 0;) {
            const auto c = static_cast<std::size_t>(cand);
            // Positions only get older along a chain, so the rest would be outside the window too.
            if (pos - c > static_cast<std::size_t>(kWindow)) break;
            // Only a match longer than the best so far matters: test its last byte first.
            if (in_[c + best.length] == in_[pos + best.length]) {
                // A match may run on into the bytes it produces itself: in "aaaaaa" at position 1,
                // distance 1 gives length 5.
                std::size_t len = 0;
                while (len < limit && in_[c + len] == in_[pos + len]) ++len;
                if (len > best.length) {
                    best = {len, pos - c};
                    if (len == limit || len >= kNiceLength) break;
                }
            }
            const std::ptrdiff_t next = prev_[c & (kWindow - 1)];
            if (next >= cand) break;   // the slot was reused by a newer position
            cand = next;
        }
        // Candidates whose hashes merely collide can leave a best of one or two bytes, which no
        // length code can express.
        if (best.length < static_cast<std::size_t>(kMinMatch) ||
            (best.length == static_cast<std::size_t>(kMinMatch) && best.distance > kTooFar))
            return {};
        return best;
    }

    // Positions must be inserted in ascending order, since longest relies on chains that lead
    // backwards. The last two positions of the input have no three bytes to hash and are left out.
    void insert(std::size_t pos) {
        if (in_.size() - pos < static_cast<std::size_t>(kMinMatch)) return;
        const std::size_t h = hash(pos);
        // This slot belonged to the position kWindow earlier, which no later search can reach. The
        // old head must be saved here before the next line replaces it.
        prev_[pos & (kWindow - 1)] = head_[h];
        head_[h] = static_cast<std::ptrdiff_t>(pos);
    }

private:
    std::size_t hash(std::size_t pos) const {
        const auto b = [&](std::size_t i) { return static_cast<std::uint32_t>(static_cast<unsigned char>(in_[i])); };
        // Needs three readable bytes at `pos`; both callers check that first. The product wraps at
        // 32 bits and its top kHashBits bits are the index into head_.
        const std::uint32_t v = b(pos) << 16 | b(pos + 1) << 8 | b(pos + 2);
        return (v * 2654435761u) >> (32 - kHashBits);
    }

    std::string_view in_;
    // head_ has the newest position for each hash, prev_ the one before a given position, indexed
    // by the position's low 15 bits. -1 ends a chain.
    std::vector<std::ptrdiff_t> head_, prev_;
};

// LZ77 with one step of lazy matching: a match is put off by one byte when the next
// position has a longer one.
std::vector<Symbol> symbols_of(std::string_view in) {
    std::vector<Symbol> out;
    out.reserve(in.size() / 2 + 1);
    Matcher m(in);
    const auto literal = [&](std::size_t pos) {
        out.push_back({static_cast<unsigned char>(in[pos]), 0});
    };
    // The match found by looking ahead in the previous round. Nothing was inserted since, so a new
    // search would give the same result.
    Matcher::Match pending;
    bool have_pending = false;
    for (std::size_t pos = 0; pos < in.size();) {
        const Matcher::Match here = have_pending ? pending : m.longest(pos);
        have_pending = false;
        // After the search at `pos`, so that a position never matches itself, and before the one
        // at `pos + 1`, so that this one can refer back to `pos`.
        m.insert(pos);
        if (here.length != 0 && here.length < kNiceLength && pos + 1 < in.size()) {
            const Matcher::Match next = m.longest(pos + 1);
            if (next.length > here.length) {
                // In "abcbcdeabcde" the second "abc" matches 3 bytes, but from its "b" on "bcde"
                // matches 4: the "a" goes out as a literal and the longer match is kept for the
                // next round.
                literal(pos++);
                pending = next;
                have_pending = true;
                continue;
            }
        }
        if (here.length == 0) {
            literal(pos++);
            continue;
        }
        out.push_back({static_cast<std::uint16_t>(here.length), static_cast<std::uint16_t>(here.distance)});
        // Positions inside the match are inserted as well, or later data could not refer to them.
        for (std::size_t k = 1; k < here.length; ++k) m.insert(pos + k);
        pos += here.length;
    }
    return out;
}

// The code is the last base not above `length`. For 12 that is index 8 with base 11, leaving 1 for
// the extra bits. The length must be at least kMinMatch, or the result is -1.
int length_index(std::size_t length) {
    const auto it = std::upper_bound(kLengthBase.begin(), kLengthBase.end(), length);
    return static_cast<int>(it - kLengthBase.begin()) - 1;
}
// The same for distances, from 1 up: 100 gives index 13 with base 97, leaving 3 for the extra
// bits.
int distance_index(std::size_t distance) {
    const auto it = std::upper_bound(kDistanceBase.begin(), kDistanceBase.end(), distance);
    return static_cast<int>(it - kDistanceBase.begin()) - 1;
}

// Huffman code lengths for the counts `freq`, none longer than `limit`. At least two
// symbols get a code, so that every code is complete.
std::vector<std::uint8_t> code_lengths(const std::vector<std::uint32_t>& freq, int limit) {
    const int n = static_cast<int>(freq.size());
    std::vector<std::uint8_t> lengths(freq.size(), 0);
    std::vector<int> used;
    for (int s = 0; s < n; ++s)
        if (freq[s] != 0) used.push_back(s);
    // One symbol or none makes no tree, so two symbols get one bit each. The distance code of a
    // block without matches ends up here, with symbols 0 and 1.
    if (used.size() < 2) {
        const int a = used.empty() ? 0 : used[0];
        lengths[a] = 1;
        lengths[a == 0 ? 1 : 0] = 1;
        return lengths;
    }

    // The tree: leaves first, then each pair of lightest nodes joined (ties by age).
    std::vector<std::uint64_t> weight;
    std::vector<int> parent(used.size(), -1);
    using Node = std::pair<std::uint64_t, int>;
    // The lightest node comes out first. Equal weights go by node index, so the tree depends on
    // nothing but the counts.
    std::priority_queue<Node, std::vector<Node>, std::greater<>> queue;
    for (const int s : used) {
        queue.push({freq[s], static_cast<int>(weight.size())});
        weight.push_back(freq[s]);
    }
    while (queue.size() > 1) {
        const Node a = queue.top();
        queue.pop();
        const Node b = queue.top();
        queue.pop();
        const int joined = static_cast<int>(weight.size());
        weight.push_back(a.first + b.first);
        parent.push_back(-1);
        parent[a.second] = parent[b.second] = joined;
        queue.push({a.first + b.first, joined});
    }
    std::vector<int> depth(weight.size(), 0);
    // A joined node is made after its children and has a higher index, so going down from the
    // root, which is last, each parent's depth is known before it is needed.
    for (int i = static_cast<int>(weight.size()) - 2; i >= 0; --i) depth[i] = depth[parent[i]] + 1;

    std::vector<int> count(static_cast<std::size_t>(std::max(limit, *std::max_element(depth.begin(), depth.end())) + 1),
                           0);
    // The leaves are the first used.size() nodes; joined nodes get no code and are not counted.
    for (std::size_t i = 0; i < used.size(); ++i) ++count[depth[i]];
    // Too deep: two leaves of the deepest level go up one, and a shallower leaf goes
    // down one to make room for the second; the code stays complete.
    for (int len = static_cast<int>(count.size()) - 1; len > limit; --len) {
        while (count[len] > 0) {
            // With limit 3, lengths 1, 2, 3, 4, 4 become 1, 3, 3, 3, 3: the leaf of length 2 goes
            // down and a former 4 joins it. The search for j finds a leaf because there are never
            // more symbols than codes of `limit` bits: 286 against 15 bits, 19 against 7.
            int j = len - 2;
            while (count[j] == 0) --j;
            count[len] -= 2;
            count[len - 1] += 1;
            count[j + 1] += 2;
            count[j] -= 1;
        }
    }
    // The most frequent symbols get the shortest codes.
    std::vector<int> order = used;
    // Ties go by symbol number, so the order is total and the unstable sort cannot make the output
    // vary.
    std::sort(order.begin(), order.end(), [&](int a, int b) { return freq[a] != freq[b] ? freq[a] > freq[b] : a < b; });
    std::size_t next = 0;
    for (int len = 1; len <= limit; ++len)
        for (int k = 0; k < count[len]; ++k) lengths[order[next++]] = static_cast<std::uint8_t>(len);
    return lengths;
}

// Canonical codes for `lengths`, bit-reversed for writing least significant bit first.
std::vector<std::uint16_t> codes_of(const std::vector<std::uint8_t>& lengths) {
    std::array<int, kMaxBits + 1> count{};
    for (const std::uint8_t l : lengths) ++count[l];
    // Symbols without a code must not shift the first code of length 1.
    count[0] = 0;
    std::array<int, kMaxBits + 1> next{};
    // The first code of each length follows from the counts of the shorter ones. Lengths 2, 1, 3,
    // 3 give first codes 0, 10 and 110, so the symbols get 10, 0, 110 and 111.
    for (int len = 1, code = 0; len <= kMaxBits; ++len) {
        code = (code + count[len - 1]) << 1;
        next[len] = code;
    }
    std::vector<std::uint16_t> codes(lengths.size(), 0);
    for (std::size_t s = 0; s < lengths.size(); ++s) {
        const int len = lengths[s];
        if (len == 0) continue;
        const int code = next[len]++;
        int reversed = 0;
        // The decoder takes a code from its top bit on, while BitWriter sends the lowest bit
        // first: 110 is kept as 011.
        for (int i = 0; i < len; ++i) reversed |= (code >> i & 1) << (len - 1 - i);
        codes[s] = static_cast<std::uint16_t>(reversed);
    }
    return codes;
}

// A Huffman code by symbol, with its bits ready for BitWriter::put. Length 0 means that the symbol
// has no code and must not be written.
struct Code {
    std::vector<std::uint8_t> lengths;
    std::vector<std::uint16_t> codes;
};

Code code_from_lengths(std::vector<std::uint8_t> lengths) {
    Code c{std::move(lengths), {}};
    // From c.lengths, as the parameter has been moved from.
    c.codes = codes_of(c.lengths);
    return c;
}

// A dynamic block's run-length coded code lengths: (symbol, extra bits).
std::vector<std::pair<int, int>> length_runs(const std::vector<std::uint8_t>& seq) {
    std::vector<std::pair<int, int>> out;
    for (std::size_t i = 0; i < seq.size();) {
        const int v = seq[i];
        std::size_t run = 1;
        while (i + run < seq.size() && seq[i + run] == v) ++run;
        i += run;
        if (v == 0) {
            // Symbol 18 stands for 11 to 138 zeros and 17 for 3 to 10. A run of 140 becomes one 18
            // for 138 and two plain zeros.
            while (run >= 11) {
                const std::size_t k = std::min<std::size_t>(run, 138);
                out.push_back({18, static_cast<int>(k - 11)});
                run -= k;
            }
            if (run >= 3) {
                out.push_back({17, static_cast<int>(run - 3)});
                run = 0;
            }
        } else {
            // Symbol 16 repeats the length before it 3 to 6 times, so the first of a run is
            // written out. Eight fives become 5, a 16 for six more, and a plain 5.
            out.push_back({v, 0});
            --run;
            while (run >= 3) {
                const std::size_t k = std::min<std::size_t>(run, 6);
                out.push_back({16, static_cast<int>(k - 3)});
                run -= k;
            }
        }
        for (; run > 0; --run) out.push_back({v, 0});
    }
    return out;
}

// These widths must match the ranges in length_runs: 2 bits for 3 to 6, 3 bits for 3 to 10, 7 bits
// for 11 to 138.
int run_extra_bits(int symbol) { return symbol == 16 ? 2 : symbol == 17 ? 3 : symbol == 18 ? 7 : 0; }

class BlockWriter {
public:
    explicit BlockWriter(BitWriter& w) : w_(w) {}

    // `raw` must be exactly the bytes that `symbols` stand for: a stored block copies `raw`, the
    // other two kinds write the symbols.
    void write(std::string_view raw, const Symbol* symbols, std::size_t count, bool last) {
        std::vector<std::uint32_t> lit(kLengthSymbols, 0), dist(kDistanceSymbols, 0);
        std::uint64_t extra = 0;   // the extra bits of lengths and distances, the same in any code
        for (std::size_t i = 0; i < count; ++i) {
            const Symbol& s = symbols[i];
            if (s.distance == 0) {
                ++lit[s.value];
                continue;
            }
            const int li = length_index(s.value), di = distance_index(s.distance);
            // Length codes follow the 256 literals and the end of block.
            ++lit[257 + li];
            ++dist[di];
            extra += kLengthExtra[li] + kDistanceExtra[di];
        }
        // symbols_with writes it once per block, so it needs a code even when there are no
        // symbols.
        lit[kEndOfBlock] = 1;

        // The dynamic codes and their header.
        const Code dyn_lit = code_from_lengths(code_lengths(lit, kMaxBits));
        const Code dyn_dist = code_from_lengths(code_lengths(dist, kMaxBits));
        // Trailing unused symbols are left out of the header, but no further than 257 and 1, as
        // the header gives the counts less these minimums.
        int nlit = kLengthSymbols, ndist = kDistanceSymbols;
        while (nlit > 257 && dyn_lit.lengths[nlit - 1] == 0) --nlit;
        while (ndist > 1 && dyn_dist.lengths[ndist - 1] == 0) --ndist;
        // The lengths of both codes form one sequence, so a run may pass from the first into the
        // second.
        std::vector<std::uint8_t> seq(dyn_lit.lengths.begin(), dyn_lit.lengths.begin() + nlit);
        seq.insert(seq.end(), dyn_dist.lengths.begin(), dyn_dist.lengths.begin() + ndist);
        const std::vector<std::pair<int, int>> runs = length_runs(seq);
        std::vector<std::uint32_t> run_freq(kLengthCodes, 0);
        for (const auto& r : runs) ++run_freq[r.first];
        const Code runs_code = code_from_lengths(code_lengths(run_freq, kMaxLengthBits));
        int nlen = kLengthCodes;
        while (nlen > 4 && runs_code.lengths[kLengthOrder[nlen - 1]] == 0) --nlen;

        // The block's 3 opening bits, the three counts, then 3 bits for each length of the
        // code-length code.
        std::uint64_t dynamic_bits = 3 + 5 + 5 + 4 + 3 * static_cast<std::uint64_t>(nlen) + extra;
        for (const auto& r : runs) dynamic_bits += runs_code.lengths[r.first] + run_extra_bits(r.first);
        std::uint64_t fixed_bits = 3 + extra;
        for (int s = 0; s < kLengthSymbols; ++s) {
            dynamic_bits += static_cast<std::uint64_t>(lit[s]) * dyn_lit.lengths[s];
            fixed_bits += static_cast<std::uint64_t>(lit[s]) * fixed_literal_length(s);
        }
        for (int s = 0; s < kDistanceSymbols; ++s) {
            dynamic_bits += static_cast<std::uint64_t>(dist[s]) * dyn_dist.lengths[s];
            fixed_bits += static_cast<std::uint64_t>(dist[s]) * kFixedDistanceLength;
        }
        // The 7 is the most that padding to a byte can take, so the stored size is an upper bound.
        // 70000 bytes need two chunks.
        const std::uint64_t chunks = raw.empty() ? 1 : (raw.size() + kStoredMax - 1) / kStoredMax;
        const std::uint64_t stored_bits = chunks * (3 + 7 + 32) + 8 * static_cast<std::uint64_t>(raw.size());

        if (stored_bits < std::min(dynamic_bits, fixed_bits)) {
            stored(raw, last);
            return;
        }
        // On a tie the fixed codes win over the dynamic ones, and either wins over stored.
        if (fixed_bits <= dynamic_bits) {
            w_.put(last ? 1 : 0, 1);
            w_.put(1, 2);
            // Built once, at the first fixed block. All 288 literal codes take part although 286
            // and 287 are never written: without them the nine-bit codes would come out different.
            static const std::array<Code, 2> fixed = [] {
                std::vector<std::uint8_t> l(kLiteralCodes), d(kDistanceCodes, kFixedDistanceLength);
                for (int s = 0; s < kLiteralCodes; ++s) l[s] = static_cast<std::uint8_t>(fixed_literal_length(s));
                return std::array<Code, 2>{code_from_lengths(l), code_from_lengths(d)};
            }();
            symbols_with(fixed[0], fixed[1], symbols, count);
            return;
        }
        w_.put(last ? 1 : 0, 1);
        w_.put(2, 2);
        w_.put(static_cast<std::uint32_t>(nlit - 257), 5);
        w_.put(static_cast<std::uint32_t>(ndist - 1), 5);
        w_.put(static_cast<std::uint32_t>(nlen - 4), 4);
        for (int i = 0; i < nlen; ++i) w_.put(runs_code.lengths[kLengthOrder[i]], 3);
        for (const auto& r : runs) {
            w_.put(runs_code.codes[r.first], runs_code.lengths[r.first]);
            // Plain lengths have no extra bits, so this writes nothing for them.
            w_.put(static_cast<std::uint32_t>(r.second), run_extra_bits(r.first));
        }
        symbols_with(dyn_lit, dyn_dist, symbols, count);
    }

private:
    void stored(std::string_view raw, bool last) {
        std::size_t at = 0;
        do {
            const std::size_t len = std::min(kStoredMax, raw.size() - at);
            // Only the chunk that reaches the end of `raw` may carry the last-block flag, or the
            // decoder would stop early.
            w_.put(last && at + len == raw.size() ? 1 : 0, 1);
            w_.put(0, 2);
            w_.to_byte();
            w_.put(static_cast<std::uint32_t>(len), 16);
            // The format wants the length again with its bits inverted. These 32 bits start on a
            // byte boundary and end on one, as bytes() requires.
            w_.put(static_cast<std::uint32_t>(len ^ 0xFFFF), 16);
            w_.bytes(raw.substr(at, len));
            at += len;
        } while (at < raw.size());
    }

    void symbols_with(const Code& lit, const Code& dist, const Symbol* symbols, std::size_t count) {
        for (std::size_t i = 0; i < count; ++i) {
            const Symbol& s = symbols[i];
            if (s.distance == 0) {
                w_.put(lit.codes[s.value], lit.lengths[s.value]);
                continue;
            }
            const int li = length_index(s.value), di = distance_index(s.distance);
            w_.put(lit.codes[257 + li], lit.lengths[257 + li]);
            // Extra bits are plain numbers sent lowest bit first, so unlike the codes they are not
            // reversed.
            w_.put(s.value - kLengthBase[li], kLengthExtra[li]);
            w_.put(dist.codes[di], dist.lengths[di]);
            w_.put(s.distance - kDistanceBase[di], kDistanceExtra[di]);
        }
        w_.put(lit.codes[kEndOfBlock], lit.lengths[kEndOfBlock]);
    }

    BitWriter& w_;
};

} // namespace

std::string deflate(std::string_view in) {
    const std::vector<Symbol> symbols = symbols_of(in);
    std::string out;
    BitWriter bits(out);
    BlockWriter blocks(bits);
    std::size_t at = 0, raw_at = 0;
    // Runs once even for empty input: one final fixed block with just the end-of-block code, 10
    // bits padded to two bytes.
    do {
        const std::size_t count = std::min(kBlockSymbols, symbols.size() - at);
        std::size_t raw_len = 0;
        // A literal covers one input byte, a match as many as its length. The sum tells which part
        // of `in` belongs to this block.
        for (std::size_t i = at; i < at + count; ++i) raw_len += symbols[i].distance == 0 ? 1 : symbols[i].value;
        blocks.write(in.substr(raw_at, raw_len), symbols.data() + at, count, at + count == symbols.size());
        at += count;
        raw_at += raw_len;
    } while (at < symbols.size());
    bits.to_byte();
    return out;
}

} // namespace host::zip
