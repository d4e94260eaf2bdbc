/*
 * Builds a private folder tree for a test, runs the program inside it and shows what the run left
 * behind. The constructor creates the tree under the system's temporary folder and the destructor
 * removes it again. In between, run() stores the script in the working folder, starts the program
 * there and returns its status and error text, after which read(), listing() and outside() look at
 * the files in and beside that folder. The functions after the class work on plain strings, so
 * they take the text that run() or read() returned.
 */
#include "support/sandbox.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cstdlib>
#include <fstream>
#include <regex>
#include <sstream>

#include "dos/folder_lock.h"
#include "support/process.h"

namespace ktdtest {

namespace fs = std::filesystem;

Sandbox::Sandbox()
{
    std::string templ = (fs::temp_directory_path() / "ktd-robust-XXXXXX").string();
    // mkdtemp replaces the six X's in place, so templ must be writable and names the real folder
    // only after this call.
    if (!::mkdtemp(templ.data())) throw std::runtime_error("mkdtemp");
    parent_ = templ;
    work_ = parent_ / "work";
    fs::create_directory(work_);
}

Sandbox::~Sandbox()
{
    // The error_code overloads keep filesystem failures from throwing out of the destructor.
    std::error_code ec;
    // Files made unreadable or folders made unwritable by a test must not stay behind.
    for (auto it = fs::recursive_directory_iterator(parent_, ec); !ec && it != fs::recursive_directory_iterator();
         it.increment(ec))
        fs::permissions(it->path(), fs::perms::owner_all, fs::perm_options::add, ec);
    fs::remove_all(parent_, ec);
}

bool Sandbox::exists(const std::string& name) const
{
    std::error_code ec;
    // The link itself is examined, not its target, so a dangling symbolic link still counts as
    // existing.
    return fs::symlink_status(work_ / name, ec).type() != fs::file_type::not_found;
}

std::string Sandbox::read(const std::string& name) const
{
    // A file that cannot be opened reads as an empty string; a test that must tell the two apart
    // needs exists() as well.
    std::ifstream in(work_ / name, std::ios::binary);
    std::ostringstream ss;
    ss << in.rdbuf();
    return ss.str();
}

void Sandbox::write(const std::string& name, std::string_view bytes) const
{
    std::ofstream(work_ / name, std::ios::binary | std::ios::trunc) << bytes;
}

std::set<std::string> Sandbox::listing() const
{
    std::set<std::string> names;
    for (const auto& e : fs::directory_iterator(work_)) {
        const std::string n = e.path().filename().string();
        if (n != ".script" && n != ".stdout" && n != ".stderr" && n != FolderLock::kFileName) names.insert(n);
    }
    return names;
}

std::set<std::string> Sandbox::outside() const
{
    std::set<std::string> names;
    for (auto it = fs::recursive_directory_iterator(parent_); it != fs::recursive_directory_iterator(); ++it) {
        if (it->path() == work_) {
            // Without this the walk would descend into the working folder, since continue skips
            // only the folder's own name.
            it.disable_recursion_pending();
            continue;
        }
        names.insert(fs::relative(it->path(), parent_).string());
    }
    return names;
}

Sandbox::Result Sandbox::run(const std::string& script, const std::vector<std::string>& extra, int as_uid) const
{
    write(".script", script);
    std::vector<std::string> args{KTD_PROGRAM, "--headless", "--script", file(".script")};
    args.insert(args.end(), extra.begin(), extra.end());
    Command c;
    c.argv = args;
    c.dir = work_;
    c.out_file = file(".stdout");
    c.err_file = file(".stderr");
    // mkdtemp creates the parent with mode 0700, which shuts other users out. Taking the two write
    // bits from 0777 leaves 0755: the other user can pass through but cannot create files beside
    // the working folder.
    if (as_uid >= 0) {
        // The other user must reach the working folder and write in it, unless the test
        // gave the folder to that user with the permissions it wants.
        fs::permissions(parent_, fs::perms::all & ~(fs::perms::group_write | fs::perms::others_write));
        struct stat st {};
        if (::stat(work_.c_str(), &st) != 0 || st.st_uid != static_cast<uid_t>(as_uid))
            fs::permissions(work_, fs::perms::all);
        c.as_uid = as_uid;
    }
    Result r;
    r.status = ktdtest::run(c).status;
    r.err = read(".stderr");
    return r;
}

bool has_report(const std::string& err)
{
    return err.find("Sanitizer") != std::string::npos || err.find("runtime error") != std::string::npos ||
           err.find("LeakSanitizer") != std::string::npos;
}

namespace {

// True when s is exactly count lines that match. For "1\r\n2\r\n", at moves 0, 3, 6 and n ends at
// 2; "1\r\n2" fails because its last line has no CR LF.
bool lines_match(const std::string& s, const std::regex& line, std::size_t count)
{
    std::size_t n = 0, at = 0;
    while (at < s.size()) {
        const std::size_t end = s.find("\r\n", at);
        if (end == std::string::npos) return false;
        if (!std::regex_match(s.begin() + static_cast<std::ptrdiff_t>(at), s.begin() + static_cast<std::ptrdiff_t>(end), line))
            return false;
        ++n;
        at = end + 2;
    }
    return n == count;
}

} // namespace

bool settings_complete(const std::string& s)
{
    static const std::regex line("-?[0-9]+");
    return lines_match(s, line, 8);
}

bool info_complete(const std::string& s)
{
    static const std::regex line("[^ \t\r\n]+");
    return lines_match(s, line, 7);
}

bool score_complete(const std::string& s)
{
    static const std::regex line("-?[0-9]+ -?[0-9]+");
    return lines_match(s, line, 300);
}

} // namespace ktdtest
