// The formatted reads of the program's files and the replacement of a file through a
// temporary one.
#include <gtest/gtest.h>

#include <sstream>

#include "dos/atomic_file.h"
#include "dos/textio.h"
#include "data_test_util.h"
#include "text/sjis_literal.h"

using namespace sjis_literals;

namespace {

using namespace datatest;

TEST(TextIo, IntegersReadWithBasePrefixesAndStopAtTheFirstNonNumber)
{
    std::istringstream in("12 -7\r\n010 0x1F 0X10\t 08 99999 zz 5");
    std::int16_t v = -1;
    const std::int16_t expect[] = {12, -7, 8, 31, 16, 0, 8};   // "08": octal 0, then 8
    for (const std::int16_t e : expect) {
        ASSERT_TRUE(textio::read_int(in, v));
        EXPECT_EQ(v, e);
    }
    v = 42;
    EXPECT_FALSE(textio::read_int(in, v));   // 99999 is beyond 16 bits
    EXPECT_EQ(v, 42);
    EXPECT_FALSE(textio::read_int(in, v));   // and reading has stopped
    EXPECT_EQ(v, 42);
}

TEST(TextIo, WordsAndLinesAreCutToTheirBuffersAndTheRestConsumed)
{
    std::istringstream in("  \r\n長い単語です next\r\nline one\r\nlast"_sj);
    std::array<char, 8> w{};
    ASSERT_TRUE(textio::read_word(in, w.data(), w.size()));
    EXPECT_STREQ(w.data(), "長い単"_sj);   // 7 bytes available: three characters
    ASSERT_TRUE(textio::read_word(in, w.data(), w.size()));
    EXPECT_STREQ(w.data(), "next");
    textio::skip_lines(in, 1);
    std::array<char, 20> l{};
    ASSERT_TRUE(textio::read_line(in, l.data(), l.size()));
    EXPECT_STREQ(l.data(), "line one");   // without its CR
    ASSERT_TRUE(textio::read_line(in, l.data(), l.size()));
    EXPECT_STREQ(l.data(), "last");
    EXPECT_FALSE(textio::read_word(in, w.data(), w.size()));
    EXPECT_STREQ(w.data(), "next");
}

class AtomicFile : public InTempDir {};

TEST_F(AtomicFile, ReplacesTheFileAndLeavesNothingElse)
{
    spit("a.txt", "old contents that are longer");
    ASSERT_TRUE(atomic_file::write("a.txt", "new\r\n"));
    EXPECT_EQ(slurp("a.txt"), "new\r\n");
    ASSERT_TRUE(atomic_file::write("b.txt", ""));
    EXPECT_EQ(listing(), (std::vector<std::string>{"a.txt", "b.txt"}));
}

TEST_F(AtomicFile, AFailedWriteLeavesTheFolderAsItWas)
{
    fs::create_directory("d.txt");   // cannot be replaced by a file
    spit("d.txt/inner", "x");
    EXPECT_FALSE(atomic_file::write("d.txt", "data"));
    EXPECT_FALSE(atomic_file::write("no/such/folder.txt", "data"));
    EXPECT_FALSE(atomic_file::write("", "data"));
    EXPECT_EQ(listing(), std::vector<std::string>{"d.txt"});
    EXPECT_EQ(slurp("d.txt/inner"), "x");
}

} // namespace
