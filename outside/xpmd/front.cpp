/*
 * Prepares the environment, the working directory and the argument list, then replaces this
 * process with the archiver. run_front takes the steps in a fixed order, and a step that fails
 * ends the run with its status. Messages go to standard output, except the usage text.
 */
#include "front.h"

#include <glob.h>
#include <unistd.h>

#include <cerrno>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <fstream>
#include <string>
#include <vector>

#include "assignments.h"
#include "output_watch.h"

namespace {

constexpr int WRONG_WORDS = 1;
constexpr int NO_DIRECTORY = 2;

// format takes two strings, what and then why; a message without a reason leaves the second empty.
int refuse(const char* format, const std::string& what, const std::string& why = "") {
    fprintf(stdout, format, what.c_str(), why.c_str());
    fflush(stdout);
    return WRONG_WORDS;
}

// The script's assignments into the environment: 0, or the status to end
// with.
int take_environment(const std::string& path) {
    std::ifstream in(path);
    if (!in) return refuse("Vorn.xpmd: cannot read the environment script '%s'%s\n", path);
    std::string line;
    int number = 0;
    while (std::getline(in, line)) {
        ++number;
        std::string name, value, why;
        switch (parse_assignment(line, name, value, &why)) {
        case line_kind::assignment:
            if (setenv(name.c_str(), value.c_str(), 1) != 0)
                return refuse("Vorn.xpmd: cannot set '%s': %s\n", name, strerror(errno));
            break;
        case line_kind::malformed:
            return refuse("Vorn.xpmd: environment script line %s: %s\n", std::to_string(number), why);
        case line_kind::none:
            break;
        }
    }
    // getline stops alike at the end and on a read error; bad() tells them apart.
    return in.bad() ? refuse("Vorn.xpmd: cannot read the environment script '%s'%s\n", path) : 0;
}

// The names the patterns of the wildcard list find in the current
// directory: 0, or the status to end with.
int expand_wildcards(const std::string& path, std::vector<std::string>& names) {
    std::ifstream in(path);
    if (!in) return refuse("Vorn.xpmd: cannot read the wildcard list '%s'%s\n", path);
    std::string pattern;
    while (std::getline(in, pattern)) {
        if (pattern.empty()) continue;
        glob_t found{};
        // With GLOB_NOCHECK a pattern without a match comes back as itself; the branch for a
        // failed glob keeps it too.
        const int result = glob(pattern.c_str(), GLOB_NOCHECK, nullptr, &found);
        if (result == 0)
            for (size_t i = 0; i < found.gl_pathc; ++i) names.emplace_back(found.gl_pathv[i]);
        else
            names.push_back(pattern);
        globfree(&found);
    }
    return 0;
}

// "/opt/x/Vorn.xpmd" gives "/opt/x/vorn"; a name without a slash gives the fixed path.
std::string archiver_path(const char* self) {
    const std::string me = self != nullptr ? self : "";
    const size_t slash = me.rfind('/');
    return slash == std::string::npos ? "/usr/lib/vorn/bin/vorn" : me.substr(0, slash + 1) + "vorn";
}

}  // namespace

int run_front(int argc, char** argv) {
    if (argc < 5 || (strcmp(argv[2], "-W") != 0 && strcmp(argv[2], "-N") != 0)) {
        fprintf(stderr, "usage: Vorn.xpmd script -W wildlist|-N none directory archiver-words...\n");
        return WRONG_WORDS;
    }
    // Read before chdir, so a relative script path counts from the starting directory; the
    // wildcard list is opened after it.
    if (const int status = take_environment(argv[1])) return status;
    const std::string directory = argv[4];
    if (chdir(directory.c_str()) != 0) {
        fprintf(stdout, "vorn: Cannot change directory to %s\n", directory.c_str());
        fflush(stdout);
        return NO_DIRECTORY;
    }
    std::vector<std::string> wild;
    if (strcmp(argv[2], "-W") == 0)
        if (const int status = expand_wildcards(argv[3], wild)) return status;

    const std::string vorn = archiver_path(argv[0]);
    // Holds pointers into argv and wild, so wild must not change from here on; execv needs the
    // closing null.
    std::vector<char*> words;
    words.push_back(const_cast<char*>("vorn"));
    for (int i = 5; i < argc; ++i) words.push_back(argv[i]);
    for (std::string& name : wild) words.push_back(&name[0]);
    words.push_back(nullptr);
    // Must come before execv, which returns only on failure. The process id stays the same, so the
    // watch still knows its parent.
    start_output_watch();
    execv(vorn.c_str(), words.data());
    return refuse("Vorn.xpmd: cannot start '%s': %s\n", vorn, strerror(errno));
}
