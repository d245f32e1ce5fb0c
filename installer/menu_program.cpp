// The menu wrapper: while an installation is unfinished, the menu program
// is a small script that continues it; the real program waits under the
// name with ".real" appended.
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstdio>
#include <cstdlib>
#include <cstring>

#include "base/fdio.h"
#include "installer.h"
#include "messages.h"

namespace {

// A menu program of at most this many bytes is the wrapper already.
constexpr off_t WRAPPER_SIZE_MAX = 9999;

std::string saved_menu_program()
{
    return std::string(MENU_PROGRAM) + ".real";
}

// Writes the wrapper under a temporary name beside the menu program and
// moves it over the menu program, which is thus never missing.
bool write_wrapper()
{
    std::string temp = std::string(MENU_PROGRAM) + ".XXXXXX";
    const int fd = mkstemp(temp.data());
    if (fd < 0)
        return false;
    const size_t length = strlen(msg::MENU_WRAPPER_SCRIPT);
    bool ok = write_all(fd, msg::MENU_WRAPPER_SCRIPT, length) && fchmod(fd, 0700) == 0;
    ok = close(fd) == 0 && ok;
    if (ok && rename(temp.c_str(), MENU_PROGRAM) == 0)
        return true;
    unlink(temp.c_str());
    return false;
}

}  // namespace

void install_menu_wrapper(install_state& state)
{
    struct stat st;
    if (stat(MENU_PROGRAM, &st) != 0) {
        fputs(msg::VORNMENU_NOT_FOUND_LOG, stderr);
        if (state.is_terse())
            fputs(msg::VORNMENU_NOT_FOUND_TERSE, stdout);
        state.exit_status = INSTALL_SETUP_FAILED;
        return;
    }
    if (st.st_size <= WRAPPER_SIZE_MAX) {
        fputs(msg::VORNMENU_ALREADY_REPLACED, stderr);
        return;
    }
    const std::string saved = saved_menu_program();
    if (unlink(saved.c_str()) != 0 && errno != ENOENT) {
        fprintf(stderr, msg::CANNOT_UNLINK, saved.c_str());
        state.exit_status = INSTALL_SETUP_FAILED;
        return;
    }
    // Without the saved copy the menu program stays as it is.
    if (link(MENU_PROGRAM, saved.c_str()) != 0) {
        fprintf(stderr, msg::CANNOT_LINK, saved.c_str());
        state.exit_status = INSTALL_SETUP_FAILED;
        return;
    }
    if (!write_wrapper()) {
        fprintf(stderr, msg::CANNOT_WRITE_WRAPPER, MENU_PROGRAM);
        state.exit_status = INSTALL_SETUP_FAILED;
    }
}

void restore_menu_program()
{
    const std::string saved = saved_menu_program();
    struct stat saved_st, menu_st;
    if (stat(saved.c_str(), &saved_st) != 0)
        return;
    // A wrapper that was never written leaves two names of the program.
    if (stat(MENU_PROGRAM, &menu_st) == 0 && menu_st.st_dev == saved_st.st_dev && menu_st.st_ino == saved_st.st_ino) {
        unlink(saved.c_str());
        return;
    }
    rename(saved.c_str(), MENU_PROGRAM);
}
