// vorn-vtape [--capacity BYTES] [--blocksize N] [--vendor TEXT]
//            [--write-protect] [--ready-fd FD] --medium FILE MOUNTDIR
// Test equipment: serves a virtual tape drive under MOUNTDIR until SIGTERM.
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>

#include "vtape_fuse.h"

namespace {

// Turns the command line into a vtape_options and hands it to run_vtape, whose return value
// becomes the exit status. Bad arguments end in usage() and status 2 before anything is served.
int usage() {
    std::fprintf(stderr,
                 "usage: vorn-vtape [--capacity BYTES] [--blocksize N] [--vendor TEXT] "
                 "[--write-protect] [--ready-fd FD] --medium FILE MOUNTDIR\n");
    return 2;
}

// Accepts a value only when strtoull consumed the whole text: "512" passes, while "" and "12x"
// fail.
bool number(const char* text, unsigned long long& value) {
    char* end = nullptr;
    value = std::strtoull(text, &end, 10);
    return end != text && *end == '\0';
}

}  // namespace

int main(int argc, char** argv) {
    vtape::vtape_options o;
    for (int i = 1; i < argc; ++i) {
        const std::string a = argv[i];
        unsigned long long v = 0;
        if (a.compare(0, 2, "--") != 0) {
            if (!o.mount_dir.empty()) return usage();
            o.mount_dir = a;
            continue;
        }
        if (a == "--write-protect") {
            o.write_protected = true;
            continue;
        }
        // From here on an option takes the next argument as its value, so one standing last is an
        // error.
        if (i + 1 >= argc) return usage();
        const char* value = argv[++i];
        // A failed number or range check falls through to the final else, so "--blocksize 12x"
        // ends in usage().
        if (a == "--medium") o.medium_file = value;
        else if (a == "--vendor") o.identity.vendor = value;
        else if (a == "--capacity" && number(value, v)) o.capacity = v;
        else if (a == "--blocksize" && number(value, v) && v <= vtape::max_record) o.block_size = static_cast<unsigned>(v);
        else if (a == "--ready-fd" && number(value, v) && v < 1024) o.ready_fd = static_cast<int>(v);
        else return usage();
    }
    if (o.mount_dir.empty() || o.medium_file.empty()) return usage();
    return vtape::run_vtape(o);
}
