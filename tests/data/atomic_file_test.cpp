// The one writer under the permissions a user meets: a folder that takes no new file, a
// file that may not be written, a file of someone else's, the bits, ACL and attributes a
// file keeps, a file of several names, and the listener told of every save.
#include <gtest/gtest.h>

#include <grp.h>
#include <sys/stat.h>
#include <sys/xattr.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <functional>
#include <string>
#include <iostream>
#include <vector>

#include "dos/atomic_file.h"
#include "support/data_files.h"
#include "support/process.h"

namespace {

using namespace ktdtest;

constexpr uid_t kNobody = 65534;

bool root() { return ::geteuid() == 0; }

// Gives a file or folder to the user the saves run as: nobody when the tests run as root.
void give(const fs::path& p, fs::perms mode)
{
    if (root()) {
        ASSERT_EQ(::chown(p.c_str(), kNobody, kNobody), 0) << p;
    }
    fs::permissions(p, mode);
}

struct Saved {
    bool ran = false;   // false when the save could not be run as the unprivileged user
    bool ok = false;
    std::string error;
};

// One save as an unprivileged user: the tests' own user, or nobody when that is root, for
// whom permissions would not bite.
Saved save_as_user(const std::string& path, const std::string& contents)
{
    Saved s;
    if (!root()) {
        s.ran = true;
        s.ok = atomic_file::write(path.c_str(), contents, &s.error);
        return s;
    }
    int fds[2];
    if (::pipe(fds) != 0) return s;
    const pid_t pid = ::fork();
    if (pid == 0) {
        ::close(fds[0]);
        if (::setgroups(0, nullptr) != 0 || ::setgid(kNobody) != 0 || ::setuid(kNobody) != 0) ::_exit(125);
        std::string error;
        const bool ok = atomic_file::write(path.c_str(), contents, &error);
        const ssize_t n = ::write(fds[1], error.data(), error.size());
        ::_exit(ok && n >= 0 ? 0 : 1);
    }
    ::close(fds[1]);
    char buf[512];
    for (ssize_t n; (n = ::read(fds[0], buf, sizeof buf)) > 0;) s.error.append(buf, static_cast<std::size_t>(n));
    ::close(fds[0]);
    int status = 0;
    if (pid < 0 || ::waitpid(pid, &status, 0) != pid || !WIFEXITED(status) || WEXITSTATUS(status) == 125) return s;
    s.ran = true;
    s.ok = WEXITSTATUS(status) == 0;
    return s;
}

struct Entry {
    std::string name;
    std::string bytes;
    fs::perms mode;
    ino_t inode;
    uid_t owner;
};

Entry entry(const fs::path& p)
{
    struct stat st {};
    ::lstat(p.c_str(), &st);
    return {p.filename().string(), slurp(p), fs::status(p).permissions(), st.st_ino, st.st_uid};
}

std::vector<std::string> names(const fs::path& dir)
{
    std::vector<std::string> v;
    for (const auto& e : fs::directory_iterator(dir)) v.push_back(e.path().filename().string());
    std::sort(v.begin(), v.end());
    return v;
}

class AtomicFilePermissions : public InTempDir {
protected:
    // The folder "f" with one file "f/a.rec" holding "old", both the user's.
    fs::path folder(fs::perms folder_mode, fs::perms file_mode)
    {
        const fs::path f = dir_ / "f";
        fs::create_directory(f);
        spit(f / "a.rec", "old");
        give(f / "a.rec", file_mode);
        give(f, folder_mode);
        return f;
    }
    void TearDown() override
    {
        std::error_code ec;
        fs::permissions(dir_ / "f", fs::perms::owner_all, fs::perm_options::add, ec);
        InTempDir::TearDown();
    }
};

constexpr auto rw_r__r__ = fs::perms::owner_read | fs::perms::owner_write | fs::perms::group_read | fs::perms::others_read;
constexpr auto r_xr_xr_x = fs::perms::owner_read | fs::perms::owner_exec | fs::perms::group_read |
                           fs::perms::group_exec | fs::perms::others_read | fs::perms::others_exec;
constexpr auto r__r__r__ = fs::perms::owner_read | fs::perms::group_read | fs::perms::others_read;

TEST_F(AtomicFilePermissions, AFolderThatTakesNoNewFileIsWrittenInPlace)
{
    const fs::path f = folder(r_xr_xr_x, rw_r__r__);
    const Entry before = entry(f / "a.rec");
    const Saved s = save_as_user((f / "a.rec").string(), "new contents");
    if (!s.ran) GTEST_SKIP() << "cannot run a save as an unprivileged user here";
    EXPECT_TRUE(s.ok) << s.error;
    const Entry after = entry(f / "a.rec");
    EXPECT_EQ(after.bytes, "new contents");
    EXPECT_EQ(after.inode, before.inode);
    EXPECT_EQ(after.mode, rw_r__r__);
    EXPECT_EQ(names(f), std::vector<std::string>{"a.rec"});

    // A new file cannot be made there at all: the save fails and says why.
    const Saved n = save_as_user((f / "b.rec").string(), "x");
    EXPECT_FALSE(n.ok);
    EXPECT_EQ(n.error, (f / "b.rec").string() + ": cannot create the file: Permission denied");
    EXPECT_EQ(names(f), std::vector<std::string>{"a.rec"});
}

TEST_F(AtomicFilePermissions, AFileThatMayNotBeWrittenIsNeverReplaced)
{
    for (const fs::perms folder_mode : {fs::perms::owner_all, r_xr_xr_x}) {
        SCOPED_TRACE(folder_mode == fs::perms::owner_all ? "folder takes new files" : "folder takes no new file");
        const fs::path f = folder(folder_mode, r__r__r__);
        const Entry before = entry(f / "a.rec");
        const Saved s = save_as_user((f / "a.rec").string(), "new");
        if (!s.ran) GTEST_SKIP() << "cannot run a save as an unprivileged user here";
        EXPECT_FALSE(s.ok);
        EXPECT_EQ(s.error, (f / "a.rec").string() + ": the file may not be written: Permission denied");
        const Entry after = entry(f / "a.rec");
        EXPECT_EQ(after.bytes, "old");
        EXPECT_EQ(after.inode, before.inode);
        EXPECT_EQ(after.mode, r__r__r__);
        EXPECT_EQ(names(f), std::vector<std::string>{"a.rec"});
        fs::permissions(f, fs::perms::owner_all, fs::perm_options::add);
        fs::remove_all(f);
    }
}

TEST_F(AtomicFilePermissions, AReplacedFileKeepsItsBitsAndItsOwner)
{
    // Replaced through a temporary file: a new inode with the old bits.
    const auto rw_r_____ = fs::perms::owner_read | fs::perms::owner_write | fs::perms::group_read;
    spit("a.rec", "old");
    fs::permissions("a.rec", rw_r_____);
    const Entry before = entry("a.rec");
    ASSERT_TRUE(atomic_file::write("a.rec", "new"));
    const Entry after = entry("a.rec");
    EXPECT_EQ(after.bytes, "new");
    EXPECT_NE(after.inode, before.inode);
    EXPECT_EQ(after.mode, rw_r_____);

    // A file of another user that we may write, in our own folder, of a group we are not
    // in: a new file could not keep its group, so it is written in place and stays theirs.
    if (!root()) GTEST_SKIP() << "needs root to hand a file to another user";
    const fs::path f = folder(fs::perms::owner_all, fs::perms::all);
    ASSERT_EQ(::chown((f / "a.rec").c_str(), 0, 0), 0);
    const Saved s = save_as_user((f / "a.rec").string(), "theirs");
    if (!s.ran) GTEST_SKIP() << "cannot run a save as an unprivileged user here";
    EXPECT_TRUE(s.ok) << s.error;
    const Entry theirs = entry(f / "a.rec");
    EXPECT_EQ(theirs.bytes, "theirs");
    EXPECT_EQ(theirs.owner, 0u);
    EXPECT_EQ(theirs.mode, fs::perms::all);
    EXPECT_EQ(names(f), std::vector<std::string>{"a.rec"});
}

TEST_F(AtomicFilePermissions, AFileOfSeveralNamesIsWrittenInPlaceOverTheOldBytes)
{
    // Shorter and longer contents: every name shows exactly the new bytes.
    spit("a.rec", "old contents\r\n");
    fs::create_hard_link("a.rec", "b.rec");
    const Entry before = entry("a.rec");
    for (const std::string contents : {"new\r\n", "a longer new text\r\nof two lines\r\n"}) {
        ASSERT_TRUE(atomic_file::write("a.rec", contents));
        EXPECT_EQ(entry("a.rec").inode, before.inode);
        EXPECT_EQ(slurp("a.rec"), contents);
        EXPECT_EQ(slurp("b.rec"), contents);
        EXPECT_EQ(fs::hard_link_count("a.rec"), 2u);
    }
    EXPECT_EQ(names(dir_), (std::vector<std::string>{"a.rec", "b.rec"}));
}

// Runs `argv`; returns its standard output and error together.
std::string output_of(const std::vector<std::string>& argv)
{
    ktdtest::Command c;
    c.argv = argv;
    c.merge_err = true;
    return ktdtest::run(c).out;
}

std::string acl_of(const fs::path& p) { return output_of({"getfacl", "--omit-header", "--numeric", "--absolute-names", "--", p.string()}); }

std::string xattr_of(const fs::path& p, const char* name)
{
    char buf[64];
    const ssize_t n = ::getxattr(p.c_str(), name, buf, sizeof buf);
    return n < 0 ? "(none)" : std::string(buf, static_cast<std::size_t>(n));
}

TEST_F(AtomicFilePermissions, AReplacedFileKeepsItsAclAndAttributes)
{
    if (ktdtest::run({"setfacl", "--version"}).status != 0 || ktdtest::run({"getfacl", "--version"}).status != 0)
        GTEST_SKIP() << "setfacl and getfacl are missing (Debian package acl)";
    struct Case {
        const char* what;
        uid_t owner;   // the file's owner before the save
        bool owner_kept;
    };
    const uid_t user = root() ? kNobody : ::geteuid();
    // A class's file: another user's, writable by the class through the ACL's mask.
    const Case cases[] = {{"the user's own file", user, true}, {"the class's file of another user", 0, false}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        if (c.owner != user && !root()) {
            std::cout << "skipped: handing a file to another user needs root\n";
            continue;
        }
        const fs::path f = dir_ / "f";
        fs::create_directories(f);
        give(f, fs::perms::owner_all | fs::perms::group_read | fs::perms::group_exec | fs::perms::others_read |
                    fs::perms::others_exec);
        spit(f / "a.rec", "old");
        if (root()) {
            ASSERT_EQ(::chown((f / "a.rec").c_str(), c.owner, kNobody), 0);
        }
        fs::permissions(f / "a.rec", fs::perms::owner_read | fs::perms::owner_write | fs::perms::group_read |
                                         fs::perms::group_write);
        // The named user may read and write; the named group only read; the mask lets it.
        ASSERT_EQ(ktdtest::run({"setfacl", "-m", "u:12345:rw-,g:54321:r--,m::rw-", (f / "a.rec").string()}).status, 0);
        if (::setxattr((f / "a.rec").c_str(), "user.ktd-note", "kept", 4, 0) != 0)
            GTEST_SKIP() << "this file system takes no user attributes: " << std::strerror(errno);
        const std::string acl = acl_of(f / "a.rec");
        ASSERT_NE(acl.find("user:12345:rw-"), std::string::npos) << acl;
        const Entry before = entry(f / "a.rec");

        const Saved s = save_as_user((f / "a.rec").string(), "new");
        if (!s.ran) GTEST_SKIP() << "cannot run a save as an unprivileged user here";
        EXPECT_TRUE(s.ok) << s.error;
        const Entry after = entry(f / "a.rec");
        EXPECT_EQ(after.bytes, "new");
        EXPECT_NE(after.inode, before.inode);   // replaced through a temporary file
        EXPECT_EQ(after.owner, c.owner_kept ? c.owner : user);
        struct stat st {};
        ASSERT_EQ(::stat((f / "a.rec").c_str(), &st), 0);
        if (root()) {
            EXPECT_EQ(st.st_gid, kNobody);
        }
        EXPECT_EQ(acl_of(f / "a.rec"), acl);
        EXPECT_EQ(xattr_of(f / "a.rec", "user.ktd-note"), "kept");
        EXPECT_EQ(names(f), std::vector<std::string>{"a.rec"});
        fs::remove_all(f);
    }
}

std::vector<std::pair<std::string, bool>> g_heard;

TEST_F(AtomicFilePermissions, TheListenerHearsEverySave)
{
    g_heard.clear();
    atomic_file::set_listener([](const char* path, bool ok, const char* why) {
        g_heard.emplace_back(path, ok);
        EXPECT_STREQ(why, ok ? "" : "it is a folder");
    });
    fs::create_directory("d.rec");
    atomic_file::write("a.rec", "1");
    atomic_file::write("d.rec", "2");
    atomic_file::write("a.rec", "3");
    atomic_file::set_listener(nullptr);
    atomic_file::write("a.rec", "4");
    EXPECT_EQ(g_heard, (std::vector<std::pair<std::string, bool>>{{"a.rec", true}, {"d.rec", false}, {"a.rec", true}}));
}

} // namespace
