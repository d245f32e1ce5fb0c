// List files, read on the list's machine through the command runner.
#include <unistd.h>

#include <cerrno>

#include <cstdio>

#include "base/base.h"
#include "names/stringlist.h"
#include "runner/unicmd.h"

// A null or empty machine falls back to the local host's name.
filelist::filelist(const char* machine) : machine_(machine && *machine ? machine : get_local_host_name()) {}

// A file that cannot be opened or a line that is too long is reported and passed over and the
// reading goes on, so names may have been added even when the result is 1. Messages are appended
// to error, which is not emptied first.
int filelist::read_files(const char* file_names, std::string* error) {
    verbatim_stringlist files;
    std::string names = file_names ? file_names : "";
    if (names.size() > FILELIST_LINE_MAX)
        names.resize(FILELIST_LINE_MAX);
    files.add_words(names.c_str());
    int result = 0;
    auto report = [&](const std::string& message) {
        result = 1;
        if (error)
            *error += message + "\n";
        else
            fprintf(stderr, "%s\n", message.c_str());
    };
    unicmd runner;
    for (int i = 0; const char* file = files.get(i); i++) {
        int fd = runner.Open(machine_.c_str(), file, UNICMD_READ, 0);
        if (fd < 0) {
            report(std::string("filelist::read_files: cannot read '") + file + "'");
            continue;
        }
        std::string line;
        long line_number = 0;
        bool too_long = false;
        // An empty line is counted but adds nothing, so the numbers in messages stay those of the
        // file; of a line that is too long, no part is added.
        auto end_line = [&]() {
            line_number++;
            if (too_long)
                report(std::string("filelist::read_files: '") + file + "' line " + std::to_string(line_number) +
                       " is longer than " + std::to_string(FILELIST_LINE_MAX) + " characters");
            else if (!line.empty())
                add(line.c_str());
            line.clear();
            too_long = false;
        };
        char buf[8192];
        ssize_t n;
        // An interrupted read gives n = -1: the inner loop then runs zero times and the read is
        // tried again.
        while ((n = read(fd, buf, sizeof buf)) > 0 || (n < 0 && errno == EINTR)) {
            for (ssize_t k = 0; k < n; k++) {
                if (buf[k] == '\n') {
                    end_line();
                } else if (line.size() < FILELIST_LINE_MAX) {
                    line.push_back(buf[k]);
                } else {
                    too_long = true;
                }
            }
        }
        // The last line may lack its newline.
        if (!line.empty() || too_long)
            end_line();
        runner.Close(fd);
    }
    return result;
}
