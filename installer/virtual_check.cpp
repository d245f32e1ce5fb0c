// The virtual-file check: the finder of virtual (sparse) files started in
// the background, or the way to start it later.
#include <unistd.h>

#include <cstdio>

#include "base/base.h"
#include "install_ui.h"
#include "installer.h"
#include "messages.h"

namespace {

constexpr int EXEC_FAILED = 44;
constexpr int LAST_CLOSED_DESCRIPTOR = 254;

}  // namespace

// The caller gets fork's result: the child's pid, or -1 when no process could be made. A failure
// after the fork shows only as the child's exit status 44.
int start_detached(const std::string& program)
{
    fflush(stdout);
    fflush(stderr);
    const pid_t child = fork();
    if (child != 0)
        return child;
    if (chdir("/") != 0)
        _exit(EXEC_FAILED);
    // Descriptors 0 to 2 stay open, so the program keeps the installer's standard streams.
    for (int fd = 3; fd <= LAST_CLOSED_DESCRIPTOR; ++fd)
        close(fd);
    setsid();
    setpgid(0, 0);
    execl(program.c_str(), program.c_str(), static_cast<char*>(nullptr));
    // Reached only when execl failed; _exit skips the exit handlers the child inherited from the
    // installer.
    _exit(EXEC_FAILED);
}

bool run_virtual_check(install_state& state)
{
    if (state.is_terse() || state.ui == nullptr) {
        fputs(msg::VIRTUAL_TERSE, stdout);
        return true;
    }
    const int choice = state.ui->info_page(msg::VIRTUAL_PAGE, "Skip", "Scan", "Exit");
    if (choice == PAGE_EXIT) {
        state.exit_status = INSTALL_USER_EXIT;
        state.abort = 1;
        return false;
    }
    const char* text = msg::VIRTUAL_SKIPPED;
    if (choice == PAGE_PREV) {
        start_detached(base_cfg.VORNBIN + "/vorn.vfind");
        text = msg::VIRTUAL_STARTED;
    }
    // Exit on this page aborts the installation, but a scan already started runs on in its own
    // session.
    if (state.ui->info_page(text, "Next", "", "Exit") == PAGE_EXIT) {
        state.exit_status = INSTALL_USER_EXIT;
        state.abort = 1;
        return false;
    }
    return true;
}
