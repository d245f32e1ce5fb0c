// Linked into every test program: a test run outside vornsandbox would
// write the suite's fixed paths (/etc/default/vorn.cfg, /usr/lib/vorn/...)
// on this machine itself, where every later test, in any build tree, finds
// them. Such a run is refused before a test starts; listing the cases (as
// the build does) is allowed anywhere.
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <fstream>
#include <iterator>
#include <string>

#include <unistd.h>

namespace {

bool only_lists_cases()
{
    std::ifstream in("/proc/self/cmdline", std::ios::binary);
    const std::string all((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
    for (size_t at = 0; at < all.size(); at += std::strlen(all.c_str() + at) + 1) {
        const std::string arg = all.c_str() + at;
        if (arg == "--gtest_list_tests" || arg == "--help" || arg == "-h")
            return true;
    }
    return false;
}

[[maybe_unused]] const bool in_sandbox = [] {
    const char* sb = std::getenv("VORN_SB");
    if ((sb != nullptr && *sb != '\0') || only_lists_cases())
        return true;
    std::fprintf(stderr,
                 "refusing to run: this test program writes the suite's paths of the machine it runs on; "
                 "run it through ctest or as '<build>/vornsandbox PROGRAM [ARG...]'\n");
    std::fflush(stderr);
    _exit(125);
}();

}  // namespace
