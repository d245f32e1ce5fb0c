// The schedules step: legacy schedules converted, the mail server's special
// backups, the advanced-schedule check, the offer to schedule unattended
// backups and the Volution job.
#include <cstdio>
#include <cstring>

#include "base/base.h"
#include "base/strutil.h"
#include "config/pcid_mgr.h"
#include "install_config.h"
#include "install_ui.h"
#include "installer.h"
#include "legacy_schedules.h"
#include "messages.h"
#include "records/system_sequence.h"

namespace {

// The busy box taken away, the screen redrawn.
void close_busy(install_state& state)
{
    if (state.ui != nullptr)
        state.ui->close_busy();
}

std::string converted_text(int converted, int autoloader)
{
    std::string text = format_text(msg::LEGACY_UPDATED, converted);
    if (autoloader != 0) {
        text += converted == 1 ? msg::LEGACY_USES_ONE : msg::LEGACY_USES_MANY;
        text += msg::LEGACY_AUTOLOADER;
    }
    return text + msg::LEGACY_BOOTABLE;
}

// Legacy crontab lines become scheduled jobs; false ends the sequence.
bool convert_legacy(install_state& state, bool interactive)
{
    if (interactive)
        state.ui->busy_message(msg::CHECKING_LEGACY);
    int converted = 0, autoloader = 0, overflow = 0;
    if (convert_legacy_schedules(get_local_host_name(), converted, autoloader, overflow) != 0) {
        if (!interactive) {
            fputs(msg::LEGACY_FAILED_TERSE, stdout);
            state.abort = 1;
            return false;
        }
        close_busy(state);
        if (state.ui->info_page(msg::LEGACY_FAILED_PAGE, "Next", "", "Exit") == PAGE_EXIT) {
            state.abort = 1;
            return false;
        }
        return true;
    }
    close_busy(state);
    if (overflow != 0)
        set_machine_setting("ENABLE_OVERFLOW", "YES");
    if (converted == 0)
        return true;
    if (!interactive) {
        printf(msg::LEGACY_CONVERTED_TERSE, converted);
        if (autoloader != 0)
            fputs(msg::LEGACY_REVIEW_CHANGER, stdout);
        return true;
    }
    if (state.ui->info_page(converted_text(converted, autoloader), "Next", "", "Exit") == PAGE_EXIT) {
        state.abort = 1;
        return false;
    }
    return true;
}

// The sequence the basic schedule (and the Volution job, and legacy lines
// that backed up the whole machine) sends its backups to, stored before any
// of them is offered.
void make_system_records(install_state& state, bool interactive)
{
    bool made = false;
    if (make_system_sequence(get_local_host_name(), made) != 0) {
        const std::string text = format_text(msg::SYSTEM_SEQUENCE_FAILED, SYSTEM_SEQUENCE_NAME);
        if (interactive)
            state.ui->message_box(text);
        else
            fputs(text.c_str(), stdout);
    } else if (made && !interactive) {
        printf(msg::SYSTEM_SEQUENCE_MADE, SYSTEM_SEQUENCE_NAME, SYSTEM_DOMAIN_NAME, SYSTEM_EXCLUDE_FILE);
    }
}

// A stored scheduled job other than the basic schedule turns the advanced
// schedules on.
void check_advanced(install_state& state, bool interactive)
{
    if (interactive)
        state.ui->busy_message(msg::CHECKING_ADVANCED);
    const std::string group = get_local_host_name() + ":schj";
    the_pcid_mgr().count_group(group.c_str());
    const char* id = nullptr;
    for (int i = 0; the_pcid_mgr().get_nth(group.c_str(), i, &id) == 0; ++i)
        if (id != nullptr && strstr(id, "simple_job") == nullptr) {
            set_machine_setting("ENABLE_ADVANCED", "YES");
            break;
        }
    if (interactive)
        close_busy(state);
}

// The offer to schedule unattended backups, the basic schedule opened when
// it is accepted; false ends the sequence.
bool offer_scheduling(install_state& state)
{
    int answer = 1;
    for (;;) {
        if (state.ui->yesno_page(msg::SCHEDULE_OFFER, msg::SCHEDULE_NOW, msg::SCHEDULE_NOT_NOW, "Next", "", "Exit",
                                 answer) == PAGE_EXIT) {
            state.abort = 1;
            return false;
        }
        if (answer != 0 && state.ui->basic_schedule() == PAGE_PREV)
            continue;
        const int result = state.ui->info_page(msg::SCHEDULE_LATER, "Next", "Prev", "Exit");
        if (result == PAGE_PREV)
            continue;
        if (result == PAGE_EXIT) {
            state.abort = 1;
            state.exit_status = INSTALL_USER_EXIT;
            return false;
        }
        return true;
    }
}

}  // namespace

bool run_schedules_step(install_state& state)
{
    if (!running_as_root()) {
        if (state.volution != 0)
            create_volution_job(state);
        return true;
    }
    const bool interactive = !state.is_terse() && state.ui != nullptr;
    make_system_records(state, interactive);
    if (setup_mail_server_backup(state) != PAGE_NEXT) {
        state.abort = 1;
        return false;
    }
    if (!convert_legacy(state, interactive))
        return false;
    check_advanced(state, interactive);
    if (interactive) {
        if (!offer_scheduling(state))
            return false;
    } else {
        fputs(msg::SCHEDULE_TERSE, stdout);
    }
    if (state.volution != 0)
        create_volution_job(state);
    return true;
}
