// The replacement of a file through a temporary one.
#include <gtest/gtest.h>

#include "dos/atomic_file.h"
#include "support/data_files.h"

namespace {

using namespace ktdtest;

// Exercises atomic_file::write through relative paths: each test writes, then compares file
// contents and the folder's whole listing, so that a leftover temporary file fails it as surely as
// wrong bytes do.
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
    // One listing covers all three failed writes: a temporary file left by one would appear beside
    // d.txt.
    EXPECT_EQ(listing(), std::vector<std::string>{"d.txt"});
    EXPECT_EQ(slurp("d.txt/inner"), "x");
}

} // namespace
