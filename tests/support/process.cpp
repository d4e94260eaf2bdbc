/*
 * Starts child programs by fork and exec and, for run(), waits and collects status, resource use
 * and output. Both entry points settle the two output names and pass them to spawn(), which does
 * the redirection in the child. start() returns at once and leaves the waiting to the caller.
 * run() sends output without a named file through temporary files, not pipes, so a child with much
 * output cannot block on a full pipe.
 */
#include "support/process.h"

#include <fcntl.h>
#include <signal.h>
#include <grp.h>
#include <sys/resource.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cstdlib>

#include "support/files.h"

extern char** environ;

namespace ktdtest {

namespace {

// A capture file of the run's own, removed when the run is over.
struct Capture {
    std::filesystem::path path;
    bool own = false;
    explicit Capture(const std::filesystem::path& given)
    {
        if (!given.empty()) {
            path = given;
            return;
        }
        std::string name = (std::filesystem::temp_directory_path() / "ktd_run_XXXXXX").string();
        // mkstemp creates the file and fills in its name. The descriptor is closed because the
        // child opens the file again by name.
        const int fd = ::mkstemp(name.data());
        if (fd >= 0) ::close(fd);
        path = name;
        own = true;
    }
    ~Capture()
    {
        if (own) std::filesystem::remove(path);
    }
    Capture(const Capture&) = delete;
    Capture& operator=(const Capture&) = delete;
};

// Forks and execs `c` with standard output and error to the named files; -1 when it
// could not fork.
pid_t spawn(const Command& c, const std::string& out_name, const std::string& err_name)
{
    // Everything the child needs is prepared before the fork.
    std::vector<std::string> args = c.argv;
    // These pointers lead into the strings of args, so args must not change between here and the
    // exec.
    std::vector<char*> argv;
    for (auto& a : args) argv.push_back(a.data());
    argv.push_back(nullptr);
    std::vector<std::string> env_copy = c.env.value_or(std::vector<std::string>{});
    std::vector<char*> envp;
    if (c.env) {
        for (auto& e : env_copy) envp.push_back(e.data());
        envp.push_back(nullptr);
    }
    char** const child_env = c.env ? envp.data() : environ;
    const bool other_user = c.as_uid >= 0;
    const mode_t mode = other_user ? 0666 : 0644;
    const bool merge = err_name == out_name;

    const pid_t pid = ::fork();
    // The parent leaves here, with the child's pid or with -1 when fork failed; everything below
    // runs in the child.
    if (pid != 0) return pid;
    if (c.clear_signal_mask) {
        sigset_t none;
        sigemptyset(&none);
        sigprocmask(SIG_SETMASK, &none, nullptr);
    }
    if (c.address_limit > 0) {
        const rlimit limit{static_cast<rlim_t>(c.address_limit), static_cast<rlim_t>(c.address_limit)};
        ::setrlimit(RLIMIT_AS, &limit);
    }
    const int o = ::open(out_name.c_str(), O_WRONLY | O_CREAT | O_TRUNC, mode);
    // When merged, both streams share one descriptor and so one file offset; two separate opens
    // would overwrite each other's text.
    const int e = merge ? o : ::open(err_name.c_str(), O_WRONLY | O_CREAT | O_TRUNC, mode);
    // _exit skips the exit handlers and stdio buffers copied from the parent. Status 126 means the
    // set-up failed, 127 that the exec did.
    if (o < 0 || e < 0 || ::dup2(o, 1) < 0 || ::dup2(e, 2) < 0) ::_exit(126);
    // Groups go first and the user id last, since after setuid the child no longer has the right
    // to change its groups.
    if (other_user &&
        (::setgroups(0, nullptr) != 0 || ::setgid(static_cast<gid_t>(c.as_uid)) != 0 ||
         ::setuid(static_cast<uid_t>(c.as_uid)) != 0))
        ::_exit(126);
    // Comes after the opens, so relative output names are taken from the caller's folder, while a
    // relative program path with a slash is taken from c.dir.
    if (!c.dir.empty() && ::chdir(c.dir.c_str()) != 0) ::_exit(126);
    if (args[0].find('/') == std::string::npos)
        ::execvpe(argv[0], argv.data(), child_env);   // a bare name is looked up on PATH
    else
        ::execve(argv[0], argv.data(), child_env);
    ::_exit(127);
}

} // namespace

pid_t start(const Command& c)
{
    if (c.argv.empty()) return -1;
    const std::string out = c.out_file.empty() ? std::string("/dev/null") : c.out_file.string();
    const std::string err = c.merge_err ? out : c.err_file.empty() ? std::string("/dev/null") : c.err_file.string();
    return spawn(c, out, err);
}

Ran run(const Command& c)
{
    Ran r;
    if (c.argv.empty()) return r;
    const Capture out(c.out_file);
    // When merged, this gets the path of out and so does not own it; the temporary file is removed
    // once, by out.
    const Capture err(c.merge_err ? out.path : c.err_file);
    if (c.as_uid >= 0) {
        // Made anew, so that the other user may write them.
        std::filesystem::remove(out.path);
        std::filesystem::remove(err.path);
    }
    const pid_t pid = spawn(c, out.path.string(), err.path.string());
    if (pid < 0) return r;
    int status = 0;
    rusage usage{};
    // wait4 reports the usage of this one child, where getrusage would add up all children waited
    // for so far.
    if (::wait4(pid, &status, 0, &usage) != pid) return r;
    r.exited = WIFEXITED(status);
    // A child killed by signal 9 gives 137; exited tells this apart from a plain exit with status
    // 137.
    r.status = r.exited ? WEXITSTATUS(status) : 128 + WTERMSIG(status);
    r.peak_kb = usage.ru_maxrss;
    r.cpu_s = static_cast<double>(usage.ru_utime.tv_sec + usage.ru_stime.tv_sec) +
              static_cast<double>(usage.ru_utime.tv_usec + usage.ru_stime.tv_usec) / 1e6;
    // Must be read before the function returns, because the Capture destructors then delete the
    // temporary files.
    if (c.out_file.empty()) r.out = slurp(out.path);
    if (c.err_file.empty() && !c.merge_err) r.err = slurp(err.path);
    return r;
}

} // namespace ktdtest
