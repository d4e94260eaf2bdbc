// Paths taken apart and put together as strings, and whole-file reads.
#include <gtest/gtest.h>

#include <string>

#include "dos/hostfs.h"
#include "support/files.h"

namespace {

TEST(HostFs, PathsAreTakenApartAsTheFileSystemLibraryDoes)
{
    // In ../x/../../y the x cancels the .. right after it, which leaves ../../y. A .. at the root
    // has nothing above it and drops out, so /../a becomes /a.
    struct Case { const char* path; const char* parent; const char* name; const char* normal; };
    for (const Case& c : {
             Case{"a/b/c.rec", "a/b", "c.rec", "a/b/c.rec"},
             Case{"c.rec", "", "c.rec", "c.rec"},
             Case{"/c.rec", "/", "c.rec", "/c.rec"},
             Case{"/usr/bin/../share/./ktd//kotoden.dat", "/usr/bin/../share/./ktd", "kotoden.dat",
                  "/usr/share/ktd/kotoden.dat"},
             Case{"a/", "", "", "a"},
             Case{"../x/../../y", "../x/../..", "y", "../../y"},
             Case{"/../a", "/..", "a", "/a"},
         }) {
        EXPECT_EQ(hostfs::parent(c.path), c.parent) << c.path;
        EXPECT_EQ(hostfs::file_name(c.path), c.name) << c.path;
        EXPECT_EQ(hostfs::normal(c.path), c.normal) << c.path;
    }
    // An empty folder adds no slash, or the relative name b would turn into /b; the root already
    // ends in one and gets no second.
    EXPECT_EQ(hostfs::join("", "b"), "b");
    EXPECT_EQ(hostfs::join("a", "b"), "a/b");
    EXPECT_EQ(hostfs::join("/", "b"), "/b");
}

TEST(HostFs, ReadsWholeFilesButNoFolderAndNothingTooLong)
{
    const std::string dir = ktdtest::fresh_dir("hostfs_read");
    const std::string file = hostfs::join(dir, "f.txt");
    ASSERT_TRUE(hostfs::write(file, std::string(5000, 'x') + "end"));
    std::string data, error;
    ASSERT_TRUE(hostfs::read(file, data, &error));
    EXPECT_EQ(data.size(), 5003u);
    EXPECT_EQ(data.substr(5000), "end");
    // The limit is one byte below the 5000 + 3 written. data still holds the text of the read
    // before, so the check for empty further down shows that a refused read clears it.
    EXPECT_FALSE(hostfs::read(file, data, &error, 5002));
    EXPECT_EQ(error, file + ": the file is 5003 bytes long; at most 5002 bytes (0 MiB) are accepted");
    EXPECT_TRUE(data.empty());
    EXPECT_FALSE(hostfs::read(dir, data, &error));
    EXPECT_EQ(error, dir + ": cannot read the file: Is a directory");
    EXPECT_FALSE(hostfs::read(hostfs::join(dir, "none"), data, &error));
    // A device claims no size: it is read until it has shown to be too long.
    EXPECT_FALSE(hostfs::read("/dev/zero", data, &error, 10000));
    // With no size known beforehand, the message names only the limit passed, not an exact length
    // as for the regular file above.
    EXPECT_EQ(error, "/dev/zero: the file is more than 10000 bytes long; at most 10000 bytes (0 MiB) are accepted");

    EXPECT_EQ(hostfs::make_folders(hostfs::join(dir, "x/y/z")), "");
    EXPECT_TRUE(hostfs::is_folder(hostfs::join(dir, "x/y/z")));
    // A regular file stands where a parent folder is needed, so the returned text, empty on
    // success, must hold an error.
    EXPECT_NE(hostfs::make_folders(hostfs::join(file, "sub")), "");
}

} // namespace
