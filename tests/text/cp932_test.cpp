// The CP932 table against this system's iconv, the whole-text conversions, and the
// compile-time texts.
#include <gtest/gtest.h>

#include <iconv.h>

#include <cstdint>
#include <optional>
#include <string>

#include "text/cp932.h"
#include "text/sjis_literal.h"

using namespace sjis_literals;

namespace {

// One conversion through iconv, all input consumed, or nothing.
class Iconv {
public:
    Iconv(const char* to, const char* from) : cd_(iconv_open(to, from))
    {
        if (cd_ == reinterpret_cast<iconv_t>(-1)) throw std::runtime_error("iconv_open failed");
    }
    ~Iconv() { iconv_close(cd_); }
    Iconv(const Iconv&) = delete;
    Iconv& operator=(const Iconv&) = delete;

    std::optional<std::string> operator()(std::string in)
    {
        iconv(cd_, nullptr, nullptr, nullptr, nullptr);
        char out[64];
        char* ip = in.data();
        char* op = out;
        std::size_t il = in.size(), ol = sizeof out;
        if (iconv(cd_, &ip, &il, &op, &ol) == static_cast<std::size_t>(-1) || il != 0) return std::nullopt;
        if (iconv(cd_, nullptr, nullptr, &op, &ol) == static_cast<std::size_t>(-1)) return std::nullopt;
        return std::string(out, static_cast<std::size_t>(op - out));
    }

private:
    iconv_t cd_;
};

std::string utf32(char32_t cp)
{
    std::string s(4, '\0');
    for (int k = 0; k < 4; ++k) s[static_cast<std::size_t>(k)] = static_cast<char>(cp >> (8 * k) & 0xFF);
    return s;
}

TEST(Cp932Table, DecodesEveryCodeAsIconvDoes)
{
    Iconv decode("UTF-32LE", "CP932");
    int mapped = 0;
    for (unsigned code = 0; code <= 0xFFFF; ++code) {
        std::string bytes;
        if (code > 0xFF) bytes += static_cast<char>(code >> 8);
        bytes += static_cast<char>(code & 0xFF);
        // Two bytes that iconv reads as two characters are no double-byte code.
        char32_t expected = 0;
        if (const auto u = decode(bytes); u && u->size() == 4)
            expected = static_cast<char32_t>(static_cast<unsigned char>((*u)[0]) | static_cast<unsigned char>((*u)[1]) << 8 |
                                             static_cast<unsigned char>((*u)[2]) << 16 | static_cast<unsigned char>((*u)[3]) << 24);
        ASSERT_EQ(cp932::to_unicode(static_cast<std::uint16_t>(code)), expected) << std::hex << "code " << code;
        mapped += expected != 0;
    }
    EXPECT_GT(mapped, 9000);   // the JIS X 0208 set, the NEC and IBM extensions, the user area
}

TEST(Cp932Table, EncodesEveryScalarAsIconvDoes)
{
    Iconv encode("CP932", "UTF-32LE");
    for (char32_t cp = 1; cp <= 0x10FFFF; ++cp) {
        if (cp == 0xD800) cp = 0xE000;
        std::uint16_t expected = 0;
        // iconv drops the tag characters U+E0000-U+E007F without a byte; for the table
        // they are not encodable, like everything else without a code.
        if (const auto b = encode(utf32(cp)); b && !(cp >= 0xE0000 && cp <= 0xE007F && b->empty())) {
            ASSERT_TRUE(b->size() == 1 || b->size() == 2) << std::hex << "U+" << static_cast<unsigned>(cp);
            expected = b->size() == 1 ? static_cast<unsigned char>((*b)[0])
                                      : static_cast<std::uint16_t>(static_cast<unsigned char>((*b)[0]) << 8 |
                                                                   static_cast<unsigned char>((*b)[1]));
        }
        ASSERT_EQ(cp932::from_unicode(cp), expected) << std::hex << "U+" << static_cast<unsigned>(cp);
    }
}

TEST(Cp932Table, SharedCodesEncodeToIconvsChoice)
{
    // Each pair: two characters, one code; the first decodes from it.
    struct Case { char32_t decoded, other; std::uint16_t code; } const cases[] = {
        {0xFF5E, 0x301C, 0x8160},   // FULLWIDTH TILDE, WAVE DASH
        {0x2252, 0x2252, 0x81E0},   // also at NEC 0x8790: the JIS code wins
        {0x2170, 0x2170, 0xFA40},   // small roman one: the IBM code, not NEC's 0xEEEF
        {0x005C, 0x00A5, 0x005C},   // YEN SIGN goes to the backslash byte
    };
    for (const auto& c : cases) {
        EXPECT_EQ(cp932::from_unicode(c.decoded), c.code) << std::hex << static_cast<unsigned>(c.decoded);
        EXPECT_EQ(cp932::from_unicode(c.other), c.code) << std::hex << static_cast<unsigned>(c.other);
        EXPECT_EQ(cp932::to_unicode(c.code), c.decoded) << std::hex << c.code;
    }
    EXPECT_EQ(cp932::to_unicode(0x8790), 0x2252u);
    EXPECT_EQ(cp932::to_unicode(0xEEEF), 0x2170u);
}

TEST(Cp932Text, ConvertsWholeTextsAndRejectsBrokenOnes)
{
    struct Case {
        const char* name;
        std::string utf8;
        std::optional<std::string> sjis;
    } const cases[] = {
        {"mixed", "A\xE6\x99\x82 \xEF\xBD\xB1", std::string("A\x8E\x9E \xB1")},   // A時 ｱ
        {"nul passes", std::string("a\0b", 3), std::string("a\0b", 3)},
        {"empty", "", std::string()},
        {"not encodable", "\xE2\x98\x83", std::nullopt},                  // U+2603 SNOWMAN
        {"cut-off sequence", "a\xE6\x99", std::nullopt},
        {"overlong slash", "\xC0\xAF", std::nullopt},
        {"surrogate", "\xED\xA0\x80", std::nullopt},
        {"stray continuation", "\x80", std::nullopt},
    };
    for (const auto& c : cases) EXPECT_EQ(cp932::from_utf8(c.utf8), c.sjis) << c.name;

    struct Back {
        const char* name;
        std::string sjis;
        std::optional<std::string> utf8;
    } const backs[] = {
        {"mixed", "A\x8E\x9E \xB1", std::string("A\xE6\x99\x82 \xEF\xBD\xB1")},
        {"trail 0x5C is no backslash", "\x83\x5C", std::string("\xE3\x82\xBD")},   // ソ
        {"user area", "\xF0\x40", std::string("\xEE\x80\x80")},                   // U+E000
        {"cut-off lead", "a\x82", std::nullopt},
        {"unmapped code", "\x85\x40", std::nullopt},
        {"bad trail", "\x82\x7F", std::nullopt},
        {"stray byte", "\x80", std::nullopt},
        {"byte 0xFD", "\xFD", std::nullopt},
    };
    for (const auto& c : backs) EXPECT_EQ(cp932::to_utf8(c.sjis), c.utf8) << c.name;
}

// Compile-time texts: the bytes, static storage, and usable in constant expressions.
constexpr const char* kMenuHelp = "試験(成績で管理)練習(記録オフ)の選択"_sj;
static_assert(std::char_traits<char>::length(kMenuHelp) == 36);

TEST(SjisLiteral, MakesTheShiftJisBytes)
{
    EXPECT_EQ(std::string("トキノワタリ帖"_sj), "\x83\x67\x83\x4C\x83\x6D\x83\x8F\x83\x5E\x83\x8A\x92\x9F");
    EXPECT_EQ(std::string("ﾒﾆｭｰへ"_sj), "\xD2\xC6\xAD\xB0\x82\xD6");
    EXPECT_EQ(std::string("\\~ソ〜"_sj), "\\~\x83\x5C\x81\x60");
    EXPECT_EQ(std::string(""_sj), "");
}

} // namespace
