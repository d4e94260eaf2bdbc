// The byte structure of Shift-JIS and the bounded copies built on it.
#include <gtest/gtest.h>

#include <array>
#include <string>

#include "text/sjis.h"
#include "text/sjis_literal.h"

using namespace sjis_literals;

namespace {

TEST(Sjis, ALeadByteAndATrailByteMakeOneCharacter)
{
    struct Case {
        std::string bytes;
        std::size_t at, length;
    } cases[] = {
        {"\x82\xA0", 0, 2},  {"A\xE0\xFC", 1, 2}, {"\x9F\x40", 0, 2},
        {"\x81", 0, 1},                           // cut off at the end
        {"\x81 ", 0, 1},     {"\x81\x7F", 0, 1}, {"\x81\xFD", 0, 1}, {"\x81\x3F", 0, 1},   // no trail byte
        {"\x80\x40", 0, 1},  {"\xA0\x40", 0, 1}, {"\xFD\x40", 0, 1}, // not lead bytes
        {"\xB1\x82", 0, 1},                       // half-width katakana
    };
    for (const auto& c : cases) EXPECT_EQ(sjis::char_length(c.bytes, c.at), c.length) << testing::PrintToString(c.bytes);

    EXPECT_EQ(sjis::double_index(0x81, 0x40), 0);
    EXPECT_EQ(sjis::double_index(0x9F, 0xFC) + 1, sjis::double_index(0xE0, 0x40));
    EXPECT_EQ(sjis::double_index(0xFC, 0xFC), sjis::kDoubleCodes - 1);
    EXPECT_EQ(sjis::double_index(0x81, 0x7F), -1);
    EXPECT_EQ(sjis::double_index(0xA0, 0x40), -1);
}

TEST(Sjis, CopiesAreCutBeforeACharacterThatDoesNotFit)
{
    const std::string kanji = "時の綴り帳"_sj;   // five double-byte characters
    ASSERT_EQ(kanji.size(), 10u);
    struct Case {
        std::string src;
        std::size_t max;
        std::size_t fit;
    } cases[] = {
        {kanji, 10, 10}, {kanji, 9, 8}, {kanji, 1, 0}, {"ab" + kanji, 3, 2},
        {"ab" + kanji, 4, 4}, {"ｱｲｳ"_sj, 2, 2},   // half-width katakana are single bytes
        {"\x83\x5C" "A", 2, 2},                 // a trail byte 0x5C is not a backslash
        {"A\x81", 2, 2},                        // a lone lead byte at the end counts as one
        {"\x81 A", 1, 1},                       // and so does one before a blank
    };
    for (const auto& c : cases) EXPECT_EQ(sjis::fit(c.src, c.max), c.fit) << c.src << " " << c.max;

    std::array<char, 6> buf{};
    buf.fill('x');
    EXPECT_EQ(sjis::copy(buf, "a" + kanji), 5u);
    EXPECT_EQ(std::string(buf.data()), "a時の"_sj);
    EXPECT_EQ(sjis::view(buf), "a時の"_sj);
}

} // namespace
