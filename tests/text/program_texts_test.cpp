// Every text of the program against the CP932 bytes iconv makes of its UTF-8 (the bytes a
// CP932 execution character set gave), and the sources against a narrow non-ASCII literal
// that would reach the screen as UTF-8.
#include <gtest/gtest.h>

#include <iconv.h>

#include <algorithm>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <set>
#include <string>
#include <vector>

#include "text/sjis_literal.h"

using namespace sjis_literals;

namespace {

// One generated entry holds the same text three ways: as spelled in the source, as UTF-8 and as
// the bytes the compile-time conversion produced.
struct ProgramText {
    const char* file;
    const char* written;   // between the quotes, as in the source
    const char8_t* utf8;
    const char* sjis;
};

// Made at build time from every "..."_sj literal of src/ (tests/text/program_texts.cmake).
const ProgramText kProgramTexts[] = {
#include "program_texts.inc"
};

// Converts with a fresh descriptor on each call. Text that iconv rejects yields a readable marker
// instead of an exception, so the comparison fails for that one entry and the loop goes on to the
// others.
std::string iconv_cp932(const std::string& utf8)
{
    iconv_t cd = iconv_open("CP932", "UTF-8");
    if (cd == reinterpret_cast<iconv_t>(-1)) throw std::runtime_error("iconv_open failed");
    // CP932 needs no more bytes than UTF-8 for the same character, so this buffer cannot run out.
    std::string in = utf8, out(utf8.size() * 2 + 8, '\0');
    char* ip = in.data();
    char* op = out.data();
    std::size_t il = in.size(), ol = out.size();
    const bool ok = iconv(cd, &ip, &il, &op, &ol) != static_cast<std::size_t>(-1) && il == 0;
    iconv_close(cd);
    if (!ok) return "(iconv cannot convert this)";
    // ol is the space left over. A three-byte kanji gets a buffer of 14; two bytes are written, ol
    // is 12, and the result shrinks to 2.
    out.resize(out.size() - ol);
    return out;
}

std::string utf8_of(const ProgramText& t) { return reinterpret_cast<const char*>(t.utf8); }

TEST(ProgramTexts, AreTheBytesIconvMakes)
{
    for (const ProgramText& t : kProgramTexts)
        EXPECT_EQ(std::string(t.sjis), iconv_cp932(utf8_of(t))) << t.file << ": " << utf8_of(t);
}

// Comparing the entries of the list cannot reveal a text that is absent from it, so some texts are
// looked up by hand here.
TEST(ProgramTexts, ListHoldsTheTextsOfKnownScreens)
{
    const std::u8string known[] = {
        u8"試験(成績で管理)練習(記録オフ)の選択",            // the main menu's help line
        u8"トキノワタリ帖",                                   // the menu's title
        u8"  ファイルが読み込めません。",                     // the file-error message
        u8"テンキーから年号を入力して下さい",                 // the year question
        u8"  成績ファイル名を入力してください",               // the record-set prompt
    };
    for (const auto& k : known) {
        const auto hit = std::find_if(std::begin(kProgramTexts), std::end(kProgramTexts),
                                      [&](const ProgramText& t) { return t.utf8 == k; });
        EXPECT_NE(hit, std::end(kProgramTexts)) << reinterpret_cast<const char*>(k.c_str());
    }
    // 16 double-byte characters and 4 single-byte parentheses: 32 + 4 = 36.
    EXPECT_EQ(std::string_view("試験(成績で管理)練習(記録オフ)の選択"_sj).size(), 36u);
}

// The narrow string literals of a C++ source, adjacent ones joined, with their suffix.
struct Literal {
    // Where the first piece opens, even if the literal spans several lines.
    int line;
    std::string text;     // as written between the quotes (of every joined piece)
    std::string suffix;
    // A bare R leaves this true, because it changes the spelling and not the encoding.
    bool plain;           // no encoding prefix (u8, u, U, L)
    int pieces;
};

// Walks the source once, stepping over comments and character literals so that quotes inside them
// open nothing. Precondition: every block comment, character and string literal in s is closed.
// Escapes are kept as written, not decoded.
std::vector<Literal> narrow_literals(const std::string& s)
{
    std::vector<Literal> out;
    auto ident = [](char c) { return std::isalnum(static_cast<unsigned char>(c)) || c == '_'; };
    int line = 1;
    bool joinable = false;   // only blanks since the last literal
    for (std::size_t i = 0; i < s.size();) {
        const char c = s[i];
        // Counts only newlines the loop lands on; the branches that jump over a block comment or a
        // raw literal add their own.
        if (c == '\n') ++line;
        if (s.compare(i, 2, "//") == 0) {
            // Stops on the newline rather than after it, so the next round counts it. Comments
            // leave joinable alone, since literals with only a comment between them are still
            // adjacent.
            i = s.find('\n', i);
            if (i == std::string::npos) break;
            continue;
        }
        if (s.compare(i, 2, "/*") == 0) {
            const std::size_t end = s.find("*/", i + 2);
            line += static_cast<int>(std::count(s.begin() + static_cast<long>(i), s.begin() + static_cast<long>(end), '\n'));
            i = end + 2;
            continue;
        }
        if (c != '"' && c != '\'') {
            // Any other character, such as a comma or semicolon, ends the run, so "a", "b" stay
            // two literals.
            if (!std::isspace(static_cast<unsigned char>(c))) joinable = false;
            ++i;
            continue;
        }
        // The prefix has already been passed as ordinary characters, so it is collected backwards
        // from the quote.
        std::size_t w = i;
        while (w > 0 && ident(s[w - 1])) --w;
        const std::string prefix = s.substr(w, i - w);
        if (c == '\'') {
            // In 1'000'000 the second separator finds the prefix 000, as the walk back stops at
            // the first one; the digit test covers both.
            if (!prefix.empty() && std::isdigit(static_cast<unsigned char>(prefix[0]))) { ++i; continue; }  // 1'000
            for (++i; s[i] != '\''; ++i)
                if (s[i] == '\\') ++i;
            ++i;
            joinable = false;
            continue;
        }
        std::string text;
        const bool raw = !prefix.empty() && prefix.back() == 'R';
        const int start_line = line;
        if (raw) {
            // The delimiter between quote and parenthesis is part of the terminator: R"x(ら")x"
            // ends at )x", so the quote inside belongs to the text.
            const std::size_t open = s.find('(', i);
            const std::string close = std::string(")").append(s, i + 1, open - i - 1).append("\"");
            const std::size_t end = s.find(close, open);
            text = s.substr(open + 1, end - open - 1);
            line += static_cast<int>(std::count(text.begin(), text.end(), '\n'));
            i = end + close.size();
        } else {
            std::size_t j = i + 1;
            // Stepping over the byte after a backslash keeps \" from ending the literal.
            for (; s[j] != '"'; ++j)
                if (s[j] == '\\') ++j;
            text = s.substr(i + 1, j - i - 1);
            i = j + 1;
        }
        std::size_t k = i;
        while (k < s.size() && ident(s[k])) ++k;
        const std::string suffix = s.substr(i, k - i);
        i = k;
        const std::string enc = raw ? prefix.substr(0, prefix.size() - 1) : prefix;
        // The earlier entry grows and keeps its starting line; pieces records that it was written
        // in parts.
        if (joinable && !out.empty()) {
            Literal& last = out.back();
            last.text += text;
            if (!suffix.empty()) last.suffix = suffix;
            last.plain = last.plain && enc.empty();
            ++last.pieces;
        } else {
            out.push_back({start_line, text, suffix, enc.empty(), 1});
        }
        joinable = true;
    }
    return out;
}

TEST(ProgramTexts, SourceScanFindsLiteralsAsTheCompilerSeesThem)
{
    const std::string source = R"src(
        // a comment "ない" is no literal, nor /* "これ" */
        char q = '"'; int n = 1'000'000; auto w = u8"ゆ"; auto r = R"x(ら")x";
        const char* a = "あ"_sj; const char* b = "い"
                                             "う"; auto c = "x\"え"sv;
    )src";
    const auto l = narrow_literals(source);
    // In order: the u8 literal, the raw one, "あ", the joined pair and the one with the escaped
    // quote. Nothing comes from the comment or from '"'.
    ASSERT_EQ(l.size(), 5u);
    EXPECT_FALSE(l[0].plain);
    EXPECT_EQ(l[1].text, "ら\"");
    EXPECT_TRUE(l[1].plain);
    EXPECT_EQ(l[2].text, "あ");
    EXPECT_EQ(l[2].suffix, "_sj");
    EXPECT_EQ(l[2].line, 4);
    EXPECT_EQ(l[3].text, "いう");
    EXPECT_EQ(l[3].pieces, 2);
    EXPECT_EQ(l[4].text, "x\\\"え");
    EXPECT_EQ(l[4].suffix, "sv");
}

TEST(ProgramTexts, EveryNonAsciiNarrowLiteralIsAListedShiftJisText)
{
    namespace fs = std::filesystem;
    // Multisets, because a text used twice in one file must also be listed twice; plain sets would
    // hide a lost duplicate.
    std::multiset<std::string> listed, scanned;
    // The key uses the written spelling, because the scan does not decode escapes, and t.file must
    // have the form of rel below: relative to src, with forward slashes.
    for (const ProgramText& t : kProgramTexts) listed.insert(std::string(t.file) + ": " + t.written);

    const fs::path src = fs::path(KTD_SOURCE_DIR) / "src";
    // The pages these write (the progress report, a class page) are UTF-8.
    const std::set<std::string> utf8_writers = {"formats/report.cpp", "formats/class_page.cpp"};
    std::vector<std::string> faults;
    for (const auto& e : fs::recursive_directory_iterator(src)) {
        const std::string rel = fs::relative(e.path(), src).generic_string();
        if (!e.is_regular_file() || rel.starts_with("text/") || utf8_writers.contains(rel)) continue;
        if (e.path().extension() != ".cpp" && e.path().extension() != ".h") continue;
        std::ifstream in(e.path(), std::ios::binary);
        const std::string content{std::istreambuf_iterator<char>(in), {}};
        for (const Literal& l : narrow_literals(content)) {
            // Bytes of a non-ASCII UTF-8 character have the top bit set. An escape such as \x83 is
            // spelled in ASCII and does not count.
            const bool non_ascii = std::any_of(l.text.begin(), l.text.end(), [](char ch) { return ch & 0x80; });
            const std::string where = rel + ":" + std::to_string(l.line);
            // Tested first, so a _sj text in several pieces is reported and never enters scanned,
            // even if it is pure ASCII.
            if (l.suffix == "_sj" && l.pieces > 1)
                faults.push_back(where + ": write a \"..\"_sj text as one literal");
            else if (l.suffix == "_sj")
                scanned.insert(rel + ": " + l.text);
            else if (non_ascii && l.plain)
                faults.push_back(where + ": a non-ASCII narrow literal without _sj: " + l.text);
        }
    }
    // The build's list and this scan must agree, so that neither can miss a text.
    EXPECT_EQ(scanned, listed);
    for (const auto& f : faults) ADD_FAILURE() << f;
}

} // namespace
