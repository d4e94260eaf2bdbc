#include "dos/folder_lock.h"

#include <cerrno>

#include <fcntl.h>
#include <sys/file.h>
#include <sys/stat.h>
#include <unistd.h>

FolderLock::FolderLock(const std::string& folder)
{
    const std::string path = (folder.empty() ? std::string() : folder + "/") + kFileName;
    fd_ = ::open(path.c_str(), O_RDWR | O_CREAT | O_EXCL | O_NOFOLLOW | O_CLOEXEC, 0666);
    if (fd_ >= 0) {
        // Whoever may write in the folder may write its lock file: a network file system
        // locks only a file open for writing.
        struct stat dir {};
        if (::stat(folder.empty() ? "." : folder.c_str(), &dir) == 0) ::fchmod(fd_, dir.st_mode & 0666);
    } else if (errno == EEXIST) {
        fd_ = ::open(path.c_str(), O_RDWR | O_NOFOLLOW | O_CLOEXEC);
    }
    // Another user's lock file in a shared folder: on a local disk it locks read-only too.
    if (fd_ < 0) fd_ = ::open(path.c_str(), O_RDONLY | O_NOFOLLOW | O_CLOEXEC);
    if (fd_ < 0) return;
    int r;
    do r = ::flock(fd_, LOCK_EX | LOCK_NB);
    while (r != 0 && errno == EINTR);
    if (r == 0) {
        state_ = State::held;
        return;
    }
    if (errno == EWOULDBLOCK) state_ = State::taken;
    ::close(fd_);
    fd_ = -1;
}

FolderLock::~FolderLock()
{
    if (fd_ >= 0) ::close(fd_);
}
