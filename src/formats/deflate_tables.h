// The fixed tables of raw DEFLATE, shared by the decoder and the encoder.
#pragma once

#include <array>
#include <cstdint>

namespace host::zip::deflate_tables {

inline constexpr int kMaxBits = 15;          // the longest literal/length or distance code
inline constexpr int kMaxLengthBits = 7;     // the longest code of the code-length code
inline constexpr int kLiteralCodes = 288, kDistanceCodes = 32, kLengthCodes = 19;
inline constexpr int kEndOfBlock = 256;
inline constexpr int kMinMatch = 3, kMaxMatch = 258;
inline constexpr int kWindow = 32768;

// Lengths 3..258 and distances 1..32768: a base and a count of extra bits for each code.
inline constexpr std::array<std::uint16_t, 29> kLengthBase{3,  4,  5,  6,  7,  8,  9,  10, 11,  13,
                                                           15, 17, 19, 23, 27, 31, 35, 43, 51,  59,
                                                           67, 83, 99, 115, 131, 163, 195, 227, 258};
inline constexpr std::array<std::uint8_t, 29> kLengthExtra{0, 0, 0, 0, 0, 0, 0, 0, 1, 1, 1, 1, 2, 2, 2,
                                                           2, 3, 3, 3, 3, 4, 4, 4, 4, 5, 5, 5, 5, 0};
inline constexpr std::array<std::uint16_t, 30> kDistanceBase{1,    2,    3,    4,    5,    7,     9,     13,
                                                             17,   25,   33,   49,   65,   97,    129,   193,
                                                             257,  385,  513,  769,  1025, 1537,  2049,  3073,
                                                             4097, 6145, 8193, 12289, 16385, 24577};
inline constexpr std::array<std::uint8_t, 30> kDistanceExtra{0, 0, 0, 0, 1, 1, 2, 2,  3,  3,  4,  4,  5,  5,  6,
                                                             6, 7, 7, 8, 8, 9, 9, 10, 10, 11, 11, 12, 12, 13, 13};
// The order in which a dynamic block gives the code lengths of its code-length code.
inline constexpr std::array<std::uint8_t, kLengthCodes> kLengthOrder{16, 17, 18, 0, 8,  7, 9,  6, 10, 5,
                                                                     11, 4,  12, 3, 13, 2, 14, 1, 15};

// The code lengths of a fixed-Huffman block.
constexpr int fixed_literal_length(int symbol)
{
    return symbol < 144 ? 8 : symbol < 256 ? 9 : symbol < 280 ? 7 : 8;
}
inline constexpr int kFixedDistanceLength = 5;

} // namespace host::zip::deflate_tables
