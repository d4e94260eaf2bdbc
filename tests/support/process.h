// The one way the tests start a program: an argument vector, never a shell.
#pragma once

#include <sys/types.h>

#include <filesystem>
#include <optional>
#include <string>
#include <vector>

namespace ktdtest {

struct Command {
    std::vector<std::string> argv;          // argv[0]: a path, or a name looked up on PATH
    std::filesystem::path dir;              // working folder; empty keeps the test's
    std::filesystem::path out_file;         // where standard output goes; empty: captured
    std::filesystem::path err_file;         // likewise for standard error
    bool merge_err = false;                 // standard error into standard output (2>&1)
    std::optional<std::vector<std::string>> env;   // the environment; unset inherits it
    long address_limit = 0;                 // RLIMIT_AS in bytes, 0 for none
    int as_uid = -1;                        // run as this user and group (root only)
    bool clear_signal_mask = false;         // start with no signal blocked, as from a shell
};

struct Ran {
    int status = -1;        // exit status, or 128 + signal; -1 when it could not start
    bool exited = false;    // ended by exit rather than a signal
    std::string out, err;   // what was captured (empty when sent to a file)
    long peak_kb = 0;       // peak resident memory of the child
    double cpu_s = 0;       // user + system time of the child
};

Ran run(const Command& c);

// Starts `c` without waiting for it; output not sent to a file is dropped. Returns the
// child's pid for waitpid, or -1.
pid_t start(const Command& c);

// Runs `argv` here, its output captured.
inline Ran run(std::vector<std::string> argv)
{
    Command c;
    c.argv = std::move(argv);
    return run(c);
}

} // namespace ktdtest
