// One program per data folder: an advisory lock (flock) on the file ".ktd.lock" in the
// folder, held for the whole run. Across the machines of a network folder too, where its
// file system passes such locks on.
#pragma once

#include <string>

class FolderLock {
public:
    enum class State {
        held,          // this program has the folder
        taken,         // another program holds it
        unavailable,   // no lock can be made there (a read-only folder): run without one
    };
    static constexpr const char* kFileName = ".ktd.lock";

    explicit FolderLock(const std::string& folder);   // "" for the current folder
    ~FolderLock();
    FolderLock(const FolderLock&) = delete;
    FolderLock& operator=(const FolderLock&) = delete;

    State state() const { return state_; }

private:
    int fd_ = -1;
    State state_ = State::unavailable;
};
