// The top-level order of an installer run.
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cstdio>
#include <cstdlib>

#include "config/pcid_mgr.h"
#include "config_merge.h"
#include "install_config.h"
#include "install_ui.h"
#include "installer.h"
#include "messages.h"

namespace {

// The later stages run under the earlier one's terminal; their own trace
// and error lines would write over its screen.
void quiet_standard_error()
{
    if (isatty(STDERR_FILENO) == 0)
        return;
    // Closing descriptor 2 first lets open take that number when 0 and 1 are in use. If open
    // returns another number, dup2 moves it to 2 and the spare is closed. A standard error
    // redirected to a file or pipe never gets here and keeps its lines.
    close(STDERR_FILENO);
    const int fd = open("/dev/null", O_RDWR, 0666);
    if (fd >= 0 && fd != STDERR_FILENO) {
        dup2(fd, STDERR_FILENO);
        close(fd);
    }
}

void create_empty_file(const char* path)
{
    const int fd = open(path, O_WRONLY | O_CREAT | O_TRUNC, 0644);
    if (fd >= 0)
        close(fd);
}

bool exists(const char* path)
{
    struct stat st;
    return stat(path, &st) == 0;
}

void shut_display(install_state& state)
{
    if (state.ui != nullptr)
        state.ui->shutdown();
}

}  // namespace

// The stage options pick the path. With -install and no -install2 the run merges records and ends
// in rerun_installer; with -install2 it does its upgrade work and joins the common path; with
// neither it goes on to the steps. Start-up and option parsing come first because the tests below
// read the state they fill.
int installer_main(int argc, char** argv)
{
    install_state& state = the_install_state();
    start_installer(state, argc, argv);
    parse_install_options(state, argc, argv);

    if (state.autodetect_ok == -1)
        state.autodetect_ok = state.is_terse() ? 0 : 1;
    if (state.stage2 != 0)
        state.info.version = 1;
    state.info.track = state.tracking;
    read_installed_marker(state);

    if (state.same_series != 0 && state.archive_path) {
        the_pcid_mgr();
        std::string mismatch;
        // Checked before the full-screen face starts, so the mismatch text goes to a plain
        // terminal and there is no display to shut down on return.
        if (check_install_tracking(state, mismatch) != 0) {
            printf(msg::TRACKING_MISMATCH, mismatch.c_str());
            return INSTALL_SETUP_FAILED;
        }
        load_install_info(state);
        clear_update_found();
    }

    if (!state.is_terse()) {
        state.ui = make_full_screen_ui(argc, argv, state.mono_opt);
        if (state.ui == nullptr) {
            fputs(msg::NO_FULL_SCREEN, stderr);
            return INSTALL_SETUP_FAILED;
        }
    }

    if (state.install_opt != 0 && state.install2_opt == 0) {
        quiet_standard_error();
        pcmerge();
        // The next process takes over this terminal, and rerun_installer does not return, so the
        // shut_display at the end is not reached.
        shut_display(state);
        rerun_installer(state, "-install2");
    }
    if (state.install2_opt != 0) {
        state.step_remote_transport = 1;
        state.step_install_files = state.step_host_name = 0;
        quiet_standard_error();
        the_pcid_mgr();
        load_install_info(state);
        touch_machine_vars();
        clear_update_found();
        dip();
        configure_default_notifiers(state);
        update_default_notifiers(state);
        remove_legacy_logs(state);
        // create_empty_file truncates, so without this test a device list already there would be
        // lost.
        if (!exists(DEVICES_DEF))
            create_empty_file(DEVICES_DEF);
    }
    if (state.network_opt != 0) {
        state.step_remote_transport = 1;
        state.step_install_files = state.step_autodetect = state.step_schedules = state.step_virtual_check = 0;
    }
    if (getenv("RootDir") == nullptr)
        setenv("RootDir", "/", 1);
    if (state.ui != nullptr)
        state.ui->show_main_window();
    if (state.step_remote_transport != 0)
        select_remote_transport(state);
    if (state.same_series != 0) {
        load_install_info(state);
        clear_update_found();
    }

    run_install_steps(state);

    // A nonzero status, such as 11 for Exit, leaves the marker unwritten and the menu program as
    // it is.
    if (state.exit_status == INSTALL_OK && state.very_terse == 0) {
        write_installed_marker();
        restore_menu_program();
    }
    maybe_write_ii(state);
    load_install_info(state);
    clear_update_found();
    shut_display(state);
    return state.exit_status;
}
