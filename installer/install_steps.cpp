// The step sequence of one installer run.
#include <unistd.h>

#include <cstdio>

#include "config/pcid_mgr.h"
#include "install_config.h"
#include "install_ui.h"
#include "installer.h"
#include "messages.h"

namespace {

// Takes one installer run through its steps in a fixed order, with step_ flags in install_state
// switching steps on. abort and exit_status in that state carry a stop out to the caller. The
// welcome page, root check and file installation apply only with an archive. A changed host name
// or a stage-2 run leads to a fresh start of the installer after the host name step. Without a ui
// a page counts as answered with Next.
int show_page(install_state& state, const char* text, const char* next, const char* prev, const char* exit)
{
    return state.ui != nullptr ? state.ui->info_page(text, next, prev, exit) : PAGE_NEXT;
}

void show_closing_page(install_state& state)
{
    if (state.is_terse()) {
        fputs(msg::CLOSING_TERSE, stdout);
        return;
    }
    if (state.step_final_page != 0 && show_page(state, msg::CLOSING_PAGE, "", "", "Exit") == PAGE_EXIT)
        state.abort = 1;
}

}  // namespace

void show_welcome_page(install_state& state)
{
    if (state.is_terse()) {
        fputs(msg::WELCOME_TERSE, stdout);
        return;
    }
    if (show_page(state, msg::WELCOME_PAGE, "Begin", "", "Exit") == PAGE_EXIT) {
        state.abort = 1;
        state.exit_status = INSTALL_USER_EXIT;
    }
}

void show_root_required(install_state& state)
{
    if (state.is_terse())
        fputs(msg::ROOT_REQUIRED_TERSE, stdout);
    else
        show_page(state, msg::ROOT_REQUIRED_PAGE, "", "", "Exit");
    state.abort = 1;
}

void run_install_steps(install_state& state)
{
    const bool with_archive = state.archive_path.has_value();
    if (with_archive && state.install_opt == 0 && state.install2_opt == 0) {
        show_welcome_page(state);
        if (state.abort != 0)
            return;
    }
    if (with_archive && !running_as_root()) {
        show_root_required(state);
        return;
    }
    if (with_archive && state.step_install_files != 0) {
        // Exit on a page about the previous version returns 0 with abort set, so abort is tested
        // apart from the result.
        if (install_files(state) != 0)
            state.exit_status = INSTALL_FAILED;
        if (state.abort != 0)
            return;
    }
    if (state.step_host_name != 0) {
        // Only Exit stops the run here; a very terse run gets 0 and goes on.
        if (set_host_name(state) == PAGE_EXIT) {
            state.exit_status = INSTALL_USER_EXIT;
            state.abort = 1;
            return;
        }
        if (state.very_terse != 0 && state.same_series == 0) {
            install_menu_wrapper(state);
            fputs(msg::VERY_TERSE_NOTICE, stdout);
            return;
        }
        if (state.stage2 != 0 || state.host_changed != 0) {
            if (state.ui != nullptr)
                state.ui->shutdown();
            // Has to precede the rerun, as the record is meant for the next run; without stage2
            // nothing is written.
            maybe_write_ii(state);
            rerun_installer(state, "-install");
        }
    }
    the_pcid_mgr();
    // The record's settings are saved under the local host name, so this follows the host name
    // step.
    load_install_info(state);
    clear_update_found();
    if (state.step_autodetect != 0) {
        // A false result ends the run here, without the closing page or the sync.
        if (!run_autodetect_step(state))
            return;
    }
    if (state.step_schedules != 0) {
        if (!run_schedules_step(state))
            return;
    }
    if (state.step_virtual_check != 0) {
        if (!run_virtual_check(state))
            return;
    }
    show_closing_page(state);
    sync();
}
