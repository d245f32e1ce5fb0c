// Choosing the default backup resource and changer: written to the
// installer's device-selection file (and, for root, to cfg.cron) only when
// the user saves them.
#include <cstdio>

#include "base/base.h"
#include "base/strutil.h"
#include "devsel/devsel.h"
#include "install_config.h"
#include "install_ui.h"
#include "messages.h"
#include "resource/resource.h"

namespace {

// The three pages, in order.
enum device_page { INTRODUCTION, RESOURCE_LIST, SAVE_PAGE, PAGES_DONE };

// An empty changer is stored as "NONE:". Both the device-selection file and cfg.cron are filled
// through here, so they get the same choice.
void set_choice(install_cfg& record, const std::string& resource_id, const std::string& changer_id)
{
    record.resource1 = resource_id;
    record.changer = changer_id.empty() ? "NONE:" : changer_id;
}

// Marks the whole run as left by the user and hands the page result back, so that callers can
// return it directly.
int user_exit(install_state& state, int result)
{
    state.abort = 1;
    state.exit_status = INSTALL_USER_EXIT;
    return result;
}

}  // namespace

// Without a user interface nobody can choose, which counts as Exit. An Exit on the pages or on the
// changer question leaves before anything is written.
int select_default_device(install_state& state)
{
    install_ui* ui = state.ui;
    if (ui == nullptr)
        return user_exit(state, PAGE_EXIT);
    install_cfg record;
    const std::string path = get_install_cfg_path();
    // Read first, so that the earlier choice is the starting selection and the record's other
    // fields go back with the write.
    read_install_cfg(record, path);

    // Next goes on a page, Prev back one (not before the first).
    std::string chosen = record.resource1;
    int page = INTRODUCTION, result = PAGE_NEXT;
    while (page != PAGES_DONE) {
        if (page == INTRODUCTION)
            result = ui->info_page(msg::DEVICE_SELECTION, "Next", "", "Exit");
        else if (page == RESOURCE_LIST)
            result = ui->resource_list_page(chosen);
        else
            result = ui->info_page(msg::DEVICE_SELECTED, "Save", "Prev", "Exit");
        if (result == PAGE_EXIT)
            return user_exit(state, result);
        // Next leads 0, 1, 2 and then 3, which ends the loop; Prev on page 2 leads to 1, and on
        // page 0 it stays there.
        page = result == PAGE_PREV ? (page == INTRODUCTION ? page : page - 1) : page + 1;
    }

    resource* chosen_resource = resource::get_resource(chosen);
    std::string changer;
    // The changer is asked about only when the resource names both a changer and its element in
    // it.
    if (chosen_resource != nullptr && chosen_resource->get_chgresc() && chosen_resource->get_chgdte()) {
        std::string text = format_text(msg::DEVICE_CHANGER, chosen_resource->get_chgresc(), chosen_resource->get_chgdte());
        if (running_as_root())
            text += msg::DEVICE_CHANGER_ROOT;
        const int answer = ui->info_page(text, "Yes", "No", "Exit");
        if (answer == PAGE_EXIT) {
            chosen_resource->release();
            return user_exit(state, answer);
        }
        // With any other answer the changer stays empty and is stored as "NONE:".
        if (answer == PAGE_NEXT)
            changer = std::string(chosen_resource->get_machine() ? chosen_resource->get_machine() : "localhost") + ":" +
                      chosen_resource->get_chgresc();
    }
    set_choice(record, chosen, changer);
    write_install_cfg(record, path);
    if (running_as_root()) {
        const std::string cron = under_root(base_cfg.VORNCFG + "/cfg.cron");
        install_cfg cron_record;
        // cfg.cron is read into its own record, so only the two chosen fields change in it.
        read_install_cfg(cron_record, cron);
        set_choice(cron_record, chosen, changer);
        write_install_cfg(cron_record, cron);
    }
    ui->tapealert_page(chosen);
    if (chosen_resource != nullptr)
        chosen_resource->release();
    return result;
}
