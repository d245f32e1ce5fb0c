// vrestore: recreates a sparse file from the compact form vback wrote
// (vstream.h), read from standard input, as the archiver starts it when
// restoring and verifying virtual members:
//   vrestore file        restore: the file is created (or emptied) and
//                        filled, holes left as holes;
//   vrestore -To<n> file compare the stream with the file and write the
//                        result as a decimal line to descriptor n: 0 equal,
//                        the kilobyte of the first difference, or -1 when
//                        the file cannot be read.
// Exit status: 0 done (also when a comparison found a difference), 1 usage
// or a malformed stream, 2 the file cannot be created or written.
#include <fcntl.h>
#include <unistd.h>

#include <cstdio>
#include <cstdlib>
#include <cstring>

#include "vstream.h"

namespace {

int usage(const char* program) {
    std::fprintf(stderr, "usage: %s [-To<descriptor>] file\n", program);
    return 1;
}

int compare(const char* file, int result_fd) {
    int fd = open(file, O_RDONLY | O_CLOEXEC | O_NOCTTY);
    long result = fd < 0 ? -1 : 0;
    if (fd >= 0) {
        result = vstream::compare_stream(0, fd);
        close(fd);
    } else {
        char sink[65536];
        while (read(0, sink, sizeof sink) > 0) {
        }
    }
    char line[32];
    int n = std::snprintf(line, sizeof line, "%ld\n", result);
    if (write(result_fd, line, static_cast<std::size_t>(n)) != n) return 2;
    return 0;
}

int restore(const char* file) {
    // An existing symbolic link is not followed: the file is made here.
    int fd = open(file, O_WRONLY | O_CREAT | O_TRUNC | O_NOFOLLOW | O_CLOEXEC, 0600);
    if (fd < 0) {
        std::fprintf(stderr, "vrestore: cannot create %s: %s\n", file, std::strerror(errno));
        return 2;
    }
    int result = vstream::restore_stream(0, fd);
    if (close(fd) != 0 && result == 0) result = 2;
    if (result == 1) std::fprintf(stderr, "vrestore: %s: malformed or short stream\n", file);
    if (result == 2) std::fprintf(stderr, "vrestore: cannot write %s\n", file);
    return result;
}

}  // namespace

int main(int argc, char** argv) {
    if (argc == 2 && argv[1][0] != '-') return restore(argv[1]);
    if (argc == 3 && std::strncmp(argv[1], "-To", 3) == 0) {
        char* end = nullptr;
        long fd = std::strtol(argv[1] + 3, &end, 10);
        if (end == argv[1] + 3 || *end || fd < 0) return usage(argv[0]);
        return compare(argv[2], static_cast<int>(fd));
    }
    return usage(argv[0]);
}
