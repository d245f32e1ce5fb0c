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

// "localhost:name" for a resource of this machine.
std::string local_id(const std::string& name) { return "localhost:" + name; }

void set_choice(install_cfg& record, const std::string& resource_id, const std::string& changer_id) {
    record.resource1 = resource_id;
    record.changer = changer_id.empty() ? "NONE:" : changer_id;
}

}  // namespace

int select_default_device(install_state& state) {
    install_ui* ui = state.ui;
    install_cfg record;
    const std::string path = get_install_cfg_path();
    read_install_cfg(record, path);
    std::vector<std::string> names, types;
    resource::list(names, types, nullptr, nullptr, nullptr);

    // The three pages in turn; Prev goes back one page.
    int page = 0, result = PAGE_NEXT, chosen = -1;
    while (page < 3) {
        if (page == 0) {
            result = ui ? ui->info_page(msg::DEVICE_SELECTION, "Next", "", "Exit") : PAGE_EXIT;
        } else if (page == 1) {
            chosen = ui ? ui->choose_from_list(msg::DEVICE_SELECTION_LIST, names) : -1;
            result = chosen < 0 ? PAGE_EXIT : PAGE_NEXT;
        } else {
            result = ui->info_page(msg::DEVICE_SELECTED, "Save", "Prev", "Exit");
        }
        if (result == PAGE_EXIT) break;
        page += result == PAGE_PREV ? -1 : 1;
        if (page < 0) page = 0;
    }
    if (result == PAGE_EXIT) {
        state.abort = 1;
        state.exit_status = INSTALL_USER_EXIT;
        return result;
    }
    resource* r = resource::get_resource(types[static_cast<size_t>(chosen)] + "!" + names[static_cast<size_t>(chosen)]);
    std::string changer;
    if (r->get_chgresc() && r->get_chgdte()) {
        std::string text = format_text(msg::DEVICE_CHANGER, r->get_chgresc(), r->get_chgdte());
        if (running_as_root()) text += msg::DEVICE_CHANGER_ROOT;
        const int answer = ui->info_page(text, "Yes", "No", "Exit");
        if (answer == PAGE_EXIT) {
            state.abort = 1;
            state.exit_status = INSTALL_USER_EXIT;
            r->release();
            return answer;
        }
        if (answer == PAGE_NEXT) changer = local_id(r->get_chgresc());
    }
    set_choice(record, local_id(names[static_cast<size_t>(chosen)]), changer);
    write_install_cfg(record, path);
    if (running_as_root()) {
        const std::string cron = under_root(base_cfg.VORNCFG + "/cfg.cron");
        install_cfg cron_record;
        read_install_cfg(cron_record, cron);
        set_choice(cron_record, record.resource1, changer);
        write_install_cfg(cron_record, cron);
    }
    r->release();
    return result;
}
