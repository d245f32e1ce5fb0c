// The volume pipes during a run and the switch command that reaches them.
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>

#include "archop/archop.h"
#include "base/base.h"
#include "base/strutil.h"
#include "config/pconfig.h"
#include "config/vorn_vars.h"
#include "resource/command_template.h"
#include "volume/texts.h"

using namespace volume_text;

namespace {

// Opened for reading and writing, so that open() never waits for the
// switch program; a name that is not a FIFO (any more) is not used.
int open_fifo(const std::string& path) {
    int fd;
    do
        fd = open(path.c_str(), O_RDWR | O_NOFOLLOW | O_NONBLOCK | O_CLOEXEC);
    while (fd < 0 && errno == EINTR);
    if (fd < 0) return -1;
    struct stat st;
    if (fstat(fd, &st) != 0 || !S_ISFIFO(st.st_mode)) {
        close(fd);
        errno = EINVAL;
        return -1;
    }
    // Reads and writes wait; the request's wait is bounded by poll().
    fcntl(fd, F_SETFL, fcntl(fd, F_GETFL) & ~O_NONBLOCK);
    return fd;
}

}  // namespace

void archop::set_switch_vol_cmd(pconfig* env) {
    const char* bin = vars_ != nullptr ? vars_->get_vornbin() : nullptr;
    vorn_vars* own = nullptr;
    if (bin == nullptr && (own = vorn_vars::get_vorn_vars(machine_.c_str())) != nullptr) bin = own->get_vornbin();
    const std::string pipes =
        rpipe_path_.empty() ? ""
                            : format_text(SWITCH_PIPES, shell_word(get_local_host_name() + ":" + rpipe_path_).c_str(),
                                          shell_word(wpipe_path_).c_str());
    env->set_value("SWITCH_VOL_CMD", format_text(SWITCH_COMMAND, bin != nullptr ? bin : "", pipes.c_str()).c_str());
    if (own != nullptr) pconfig::free_pconfig(own);
}

int archop::open_pipes() {
    auto failed = [this](const std::string& text) {
        fail(text.c_str());
        return 1;
    };
    if (rpipe_path_.empty()) return failed(NO_PIPE_NAME);
    rpipe_fd_ = open_fifo(rpipe_path_);
    if (rpipe_fd_ < 0) return failed(format_text(READ_PIPE_FAILED, errno));
    notify(EVENT_STATUS, OPENING_COMMUNICATIONS);
    wpipe_fd_ = open_fifo(wpipe_path_);
    if (wpipe_fd_ < 0) {
        const int error = errno;
        close(rpipe_fd_);
        rpipe_fd_ = -1;
        return failed(format_text(WRITE_PIPE_FAILED, error));
    }
    return 0;
}

int archop::close_pipes() {
    const int result = rpipe_fd_ < 0 ? 1 : 0;
    if (rpipe_fd_ >= 0) close(rpipe_fd_);
    if (wpipe_fd_ >= 0) close(wpipe_fd_);
    rpipe_fd_ = wpipe_fd_ = -1;
    return result;
}
