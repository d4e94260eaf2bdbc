// Support for the fault and bad-input tests: the program run headless in a working folder
// that sits alone in a private parent folder, so that any file written outside the working
// folder shows up in the parent's listing.
#pragma once

#include <filesystem>
#include <set>
#include <string>
#include <string_view>
#include <vector>

namespace ktdtest {

class Sandbox {
public:
    Sandbox();                   // parent/work, both empty
    ~Sandbox();
    Sandbox(const Sandbox&) = delete;
    Sandbox& operator=(const Sandbox&) = delete;

    const std::filesystem::path& work() const { return work_; }
    const std::filesystem::path& parent() const { return parent_; }
    std::string file(const std::string& name) const { return (work_ / name).string(); }

    bool exists(const std::string& name) const;
    std::string read(const std::string& name) const;
    void write(const std::string& name, std::string_view bytes) const;

    // Names in the working folder (the run's own .script/.stdout/.stderr and the program's
    // lock file left out), and
    // everything in the parent folder but the working folder, recursively.
    std::set<std::string> listing() const;
    std::set<std::string> outside() const;

    struct Result {
        int status = -1;         // exit status, or 128 + signal
        std::string err;         // standard error
    };
    // Runs `ktd --headless --script` in the working folder. With as_uid >= 0 the program
    // runs as that user (only possible as root); the working folder is opened to all
    // unless it already belongs to that user.
    Result run(const std::string& script, const std::vector<std::string>& extra = {}, int as_uid = -1) const;

private:
    std::filesystem::path parent_, work_;
};

// A sanitizer or runtime-error report in a run's standard error.
bool has_report(const std::string& err);

// A file of the program's formats parses completely: the environment file as eight
// integer lines, an information file as seven word lines, a score file as 300 lines of
// two integers; every line with CR LF.
bool settings_complete(const std::string& s);
bool info_complete(const std::string& s);
bool score_complete(const std::string& s);

} // namespace ktdtest
