/*
 * Runs the tape program as a child process on a mount point in a fresh temporary directory and
 * hands tests its device paths and medium contents. Prepared entries reach the child through the
 * medium file, which is written before the child starts. A pipe tells the parent when the mount is
 * usable, and pid_ records whether a child is running. Changing the medium is a stop, a rewrite of
 * that file and a new start.
 */
#include "virtual_tape.h"

#include <csignal>
#include <cstdlib>
#include <fcntl.h>
#include <stdexcept>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>
#include <vector>

namespace vtape {

virtual_tape::virtual_tape(const tape_setup& setup) : setup_(setup) {
    char tmpl[] = "/tmp/vtape.XXXXXX";
    if (mkdtemp(tmpl) == nullptr) throw std::runtime_error("virtual_tape: mkdtemp failed");
    dir_ = tmpl;
    mount_dir_ = dir_ + "/dev";
    medium_file_ = dir_ + "/medium";
    device_ = mount_dir_ + "/tape";
    norewind_device_ = mount_dir_ + "/ntape";
    if (mkdir(mount_dir_.c_str(), 0755) != 0) throw std::runtime_error("virtual_tape: mkdir failed");
    if (!setup_.entries.empty()) {
        medium_state m;
        m.entries = setup_.entries;
        save_medium(medium_file_, m);
    }
    start();
}

virtual_tape::~virtual_tape() { stop(); }

void virtual_tape::start() {
    int ready[2];
    if (pipe2(ready, O_CLOEXEC) != 0) throw std::runtime_error("virtual_tape: pipe failed");
    const std::string capacity = std::to_string(setup_.capacity);
    const std::string block_size = std::to_string(setup_.block_size);
    const std::string ready_fd = std::to_string(ready[1]);
    pid_ = fork();
    if (pid_ < 0) throw std::runtime_error("virtual_tape: fork failed");
    if (pid_ == 0) {
        // The pipe is created close-on-exec; clearing the flag on the write end lets that end
        // alone survive execv.
        fcntl(ready[1], F_SETFD, 0);
        std::vector<const char*> argv = {"vorn-vtape", "--capacity", capacity.c_str(),
                                         "--blocksize", block_size.c_str(), "--vendor",
                                         setup_.vendor.c_str(), "--ready-fd", ready_fd.c_str(),
                                         "--medium", medium_file_.c_str()};
        if (setup_.write_protected) argv.push_back("--write-protect");
        argv.push_back(mount_dir_.c_str());
        argv.push_back(nullptr);
        execv(VTAPE_PROGRAM, const_cast<char* const*>(argv.data()));
        _exit(127);
    }
    // With the parent's own write end closed, a child that dies early, or fails in execv, ends the
    // pipe and read returns 0 instead of blocking.
    close(ready[1]);
    char byte = 0;
    ssize_t n;
    do n = read(ready[0], &byte, 1);
    while (n < 0 && errno == EINTR);
    close(ready[0]);
    if (n != 1) {
        waitpid(pid_, nullptr, 0);
        pid_ = -1;
        throw std::runtime_error("virtual_tape: vorn-vtape did not start");
    }
}

// Waits for the child to exit, so its final save is finished before the medium file is used. A
// second call returns at once because pid_ is -1.
void virtual_tape::stop() {
    if (pid_ <= 0) return;
    kill(pid_, SIGTERM);
    while (waitpid(pid_, nullptr, 0) < 0 && errno == EINTR) {
    }
    pid_ = -1;
}

medium_state virtual_tape::medium() const {
    // While the tape runs its live view is read: the saved file may still
    // wait for the release of a device closed a moment ago.
    medium_state m;
    const std::string path = pid_ > 0 ? mount_dir_ + "/medium" : medium_file_;
    if (!load_medium(path, m)) throw std::runtime_error("virtual_tape: cannot read " + path);
    return m;
}

void virtual_tape::change_medium(const std::vector<tape_entry>& entries) {
    // The old child must be gone before the file is rewritten, since its save at exit would write
    // into the same file.
    stop();
    medium_state m;
    m.entries = entries;
    save_medium(medium_file_, m);
    start();
}

}  // namespace vtape
