// libFuzzer target: any bytes as an archive, listed (tvf) and restored
// (xvf into a -zWHERE directory, and xvAf below the current one) by the
// archiver in this process. Nothing may crash, hang, read outside a buffer
// or write outside the scratch directory.
//
// The archiver ends every run through exit(); the target is linked with
// --wrap=exit, so that inside a run exit jumps back here instead. Objects
// of the abandoned frames are not destroyed: what they held is given back
// below (the staged file of a restore, open descriptors).
#include <dirent.h>
#include <fcntl.h>
#include <ftw.h>
#include <sys/stat.h>
#include <unistd.h>

#include <csetjmp>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <set>
#include <string>
#include <vector>

#include "exclusions.h"
#include "header_reader.h"
#include "replies.h"
#include "restore_files.h"
#include "run_state.h"
#include "volume.h"
#include "vorn.h"

extern "C" void __real_exit(int status);

namespace {

bool g_in_run = false;
std::jmp_buf g_run_end;
std::string g_base;                 // scratch directory of this process
std::set<int> g_initial_fds;        // descriptors open before any run

std::set<int> open_fds() {
    std::set<int> fds;
    if (DIR* d = opendir("/proc/self/fd")) {
        while (dirent* e = readdir(d))
            if (e->d_name[0] != '.') fds.insert(std::atoi(e->d_name));
        closedir(d);
    }
    return fds;
}

// A restored tree may hold directories without any permission.
int open_up(const char* path, const struct stat* st, int kind, struct FTW*) {
    if (kind == FTW_D || kind == FTW_DNR) chmod(path, (st->st_mode & 07777) | 0700);
    return 0;
}

int remove_entry(const char* path, const struct stat*, int, struct FTW*) {
    remove(path);
    return 0;
}

// One archiver run over the archive file with the given words.
void run_archiver(std::vector<std::string> words) {
    vorn::g_run = vorn::run_settings{};
    vorn::g_vol = vorn::volume_state{};
    vorn::g_read = vorn::reader_state{};
    vorn::g_excl = vorn::exclusion_tables{};
    vorn::g_error_recovery = false;
    vorn::set_exit_code(0);
    std::vector<char*> argv;
    words.insert(words.begin(), "vorn");
    for (std::string& w : words) argv.push_back(&w[0]);
    argv.push_back(nullptr);
    std::fflush(stderr);
    if (setjmp(g_run_end) == 0) {
        g_in_run = true;
        vorn::vorn_run(static_cast<int>(words.size()), argv.data());
    }
    g_in_run = false;
    vorn::discard_partial_file();
    for (int fd : open_fds())
        if (!g_initial_fds.count(fd)) close(fd);
    if (chdir(g_base.c_str()) != 0) std::abort();
}

}  // namespace

extern "C" [[noreturn]] void __wrap_exit(int status) {
    if (g_in_run) std::longjmp(g_run_end, 1);
    __real_exit(status);
    __builtin_unreachable();
}

extern "C" int LLVMFuzzerInitialize(int*, char***) {
    g_base = "/tmp/archive_read_fuzz." + std::to_string(getpid());
    mkdir(g_base.c_str(), 0700);
    if (chdir(g_base.c_str()) != 0) std::abort();
    // Messages on standard error as they are; questions answered by their
    // defaults without reading (background); no vrestore to run.
    setenv("OUTPUT", "STDERR", 1);
    setenv("VORNBIN", "/nonexistent", 1);
    return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    // Taken at the first input: the fuzzer has set up its own descriptors.
    static bool first = true;
    if (first) g_initial_fds = open_fds();
    first = false;
    // Whole records of 30 blocks: a short record is not what the fuzzer
    // is after (its handling is one path, met by every input otherwise).
    std::string bytes(reinterpret_cast<const char*>(data), size);
    const std::size_t record = 30 * 512;
    bytes.append((record - bytes.size() % record) % record, '\0');
    const std::string archive = g_base + "/input.vorn";
    FILE* f = fopen(archive.c_str(), "wb");
    if (!f) return 0;
    fwrite(bytes.data(), 1, bytes.size(), f);
    fclose(f);
    const std::string out = g_base + "/out";
    mkdir(out.c_str(), 0700);
    run_archiver({"tvf", archive, "-zBG"});
    run_archiver({"xvf", archive, "-zBG", "-zWHERE=" + out});
    if (chdir(out.c_str()) == 0) run_archiver({"xvAf", archive, "-zBG"});
    nftw(out.c_str(), open_up, 16, FTW_PHYS);
    nftw(out.c_str(), remove_entry, 16, FTW_DEPTH | FTW_PHYS);
    unlink(archive.c_str());
    return 0;
}
