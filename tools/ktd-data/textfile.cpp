#include "textfile.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstdio>
#include <cstring>
#include <fstream>
#include <iterator>

namespace ktdtool {

std::vector<TextLine> split_lines(std::string_view data)
{
    std::vector<TextLine> lines;
    std::size_t start = 0;
    for (std::size_t i = 0; i < data.size(); ++i) {
        const char c = data[i];
        if (c != '\r' && c != '\n')
            continue;
        LineEnd end = c == '\n' ? LineEnd::Lf : LineEnd::Cr;
        std::string text(data.substr(start, i - start));
        if (c == '\r' && i + 1 < data.size() && data[i + 1] == '\n') {
            end = LineEnd::CrLf;
            ++i;
        }
        lines.push_back({std::move(text), end});
        start = i + 1;
    }
    if (start < data.size())
        lines.push_back({std::string(data.substr(start)), LineEnd::None});
    return lines;
}

bool read_file(const std::string& path, std::string& data, std::string& error)
{
    std::ifstream in(path, std::ios::binary);
    if (!in) {
        error = path + ": cannot open the file: " + std::strerror(errno);
        return false;
    }
    data.assign(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
    if (in.bad()) {
        error = path + ": cannot read the file";
        return false;
    }
    return true;
}

bool write_file_atomically(const std::string& path, std::string_view data, std::string& error)
{
    std::string temp = path + ".tmp-XXXXXX";
    const int fd = mkstemp(temp.data());
    if (fd < 0) {
        error = path + ": cannot create a temporary file beside it: " + std::strerror(errno);
        return false;
    }
    auto fail = [&](const char* what) {
        error = path + ": " + what + ": " + std::strerror(errno);
        close(fd);
        unlink(temp.c_str());
        return false;
    };

    // mkstemp makes the file private; give it the permissions a new file would get.
    const mode_t mask = umask(0);
    umask(mask);
    if (fchmod(fd, 0666 & ~mask) != 0)
        return fail("cannot set the permissions of the temporary file");

    std::size_t done = 0;
    while (done < data.size()) {
        const ssize_t n = write(fd, data.data() + done, data.size() - done);
        if (n < 0) {
            if (errno == EINTR)
                continue;
            return fail("cannot write the file");
        }
        done += static_cast<std::size_t>(n);
    }
    if (fsync(fd) != 0)
        return fail("cannot write the file to disk");
    if (close(fd) != 0) {
        error = path + ": cannot write the file: " + std::strerror(errno);
        unlink(temp.c_str());
        return false;
    }
    if (std::rename(temp.c_str(), path.c_str()) != 0) {
        error = path + ": cannot replace the file: " + std::strerror(errno);
        unlink(temp.c_str());
        return false;
    }
    return true;
}

}  // namespace ktdtool
