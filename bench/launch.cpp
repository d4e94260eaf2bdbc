// launch OUT PROGRAM [ARGS...]: becomes PROGRAM (same process id) with KTD_FIRST_FRAME_FD
// naming a descriptor open on OUT for appending. Just before the exec it appends
// "exec NS" to OUT, NS being CLOCK_MONOTONIC in nanoseconds; a program that reports its
// first frame appends "first-frame NS" through the descriptor.
#include <fcntl.h>
#include <unistd.h>

#include <cerrno>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <ctime>
#include <string>

int main(int argc, char** argv) {
    if (argc < 3) {
        std::fprintf(stderr, "usage: launch OUT PROGRAM [ARGS...]\n");
        return 2;
    }
    const int fd = ::open(argv[1], O_WRONLY | O_CREAT | O_APPEND | O_TRUNC, 0644);
    if (fd < 0) {
        std::fprintf(stderr, "launch: %s: %s\n", argv[1], std::strerror(errno));
        return 2;
    }
    ::setenv("KTD_FIRST_FRAME_FD", std::to_string(fd).c_str(), 1);
    timespec ts{};
    clock_gettime(CLOCK_MONOTONIC, &ts);
    char line[48];
    const int n = std::snprintf(line, sizeof line, "exec %lld\n",
                                static_cast<long long>(ts.tv_sec) * 1000000000LL + ts.tv_nsec);
    if (::write(fd, line, static_cast<std::size_t>(n)) != n) return 2;
    ::execvp(argv[2], argv + 2);
    std::fprintf(stderr, "launch: %s: %s\n", argv[2], std::strerror(errno));
    return 127;
}
