// vback: writes the compact form of a sparse file (vstream.h) to standard
// output, as the archiver starts it for the files of its VIRTUAL_LIST:
//   vback -t[-s size] file
// "t" asks for the stream on standard output; "s" gives the number of
// bytes to take (a raw device's size) in the rest of the word or the next
// argument. Exit status: 0 done, 1 usage, 2 the file cannot be read or the
// output written.
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>

#include "vstream.h"

namespace {

int usage(const char* program) {
    std::fprintf(stderr, "usage: %s -t[-s size] file\n", program);
    return 1;
}

}  // namespace

int main(int argc, char** argv) {
    bool to_stdout = false;
    const char* size_word = nullptr;
    const char* file = nullptr;
    for (int i = 1; i < argc; ++i) {
        const char* word = argv[i];
        if (word[0] != '-' || file) {
            if (file) return usage(argv[0]);
            file = word;
            continue;
        }
        for (const char* p = word + 1; *p; ++p) {
            if (*p == '-') continue;
            if (*p == 't') {
                to_stdout = true;
            } else if (*p == 's') {
                if (p[1]) {
                    size_word = p + 1;
                } else if (i + 1 < argc) {
                    size_word = argv[++i];
                } else {
                    return usage(argv[0]);
                }
                break;
            } else {
                return usage(argv[0]);
            }
        }
    }
    if (!to_stdout || !file) return usage(argv[0]);
    int fd = open(file, O_RDONLY | O_CLOEXEC | O_NOCTTY);
    if (fd < 0) {
        std::fprintf(stderr, "%s: cannot open %s: %s\n", argv[0], file, std::strerror(errno));
        return 2;
    }
    unsigned long long size = 0;
    if (size_word) {
        char* end = nullptr;
        size = std::strtoull(size_word, &end, 10);
        if (end == size_word || *end) return usage(argv[0]);
    } else {
        struct stat st {};
        if (fstat(fd, &st) != 0) return 2;
        size = static_cast<unsigned long long>(st.st_size);
    }
    bool ok = vstream::write_stream(fd, size, 1);
    close(fd);
    if (!ok) {
        std::fprintf(stderr, "%s: cannot read %s or write the stream\n", argv[0], file);
        return 2;
    }
    return 0;
}
