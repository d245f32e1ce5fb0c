// The autodetection step: the devices of this machine detected and saved,
// then each changer associated with its drives.
#include <sys/stat.h>

#include <cstdio>
#include <cstdlib>

#include "autodetect.h"
#include "base/base.h"
#include "base/shellquote.h"
#include "install_config.h"
#include "install_ui.h"
#include "installer.h"
#include "messages.h"

namespace {

// The drive and the changer found, when exactly one of its kind was.
struct the_only {
    resource* found = nullptr;
    bool several = false;

    void add(resource* r)
    {
        found = found == nullptr && !several ? r : nullptr;
        if (found == nullptr)
            several = true;
    }
    bool any() const { return found != nullptr || several; }
};

const char* device_name(resource* r)
{
    if (r->get_dnode() != nullptr && *r->get_dnode() != '\0')
        return r->get_dnode();
    if (r->get_cnode() != nullptr && *r->get_cnode() != '\0')
        return r->get_cnode();
    return msg::UNKNOWN_DEVICE;
}

// Lets the tape utility prepare a saved resource; what it answers is not
// looked at.
void prepare_with_tape_utility(resource* r)
{
    const std::string command = shell_word(base_cfg.VORNBIN + "/vorn.tape") + " -i " +
                                shell_word(r->get_name() != nullptr ? r->get_name() : "") + " >/dev/null 2>&1";
    const int ignored = system(command.c_str());
    (void)ignored;
}

// Detection with printed lines; each resource found is saved, and one
// drive found with one changer goes into its first drive element.
void detect_tersely()
{
    autodetector detector;
    fputs(msg::AUTODETECTING, stdout);
    fflush(stdout);
    detector.show();
    if (detector.get_count() == 0)
        fputs(msg::NO_DEVICES_DETECTED, stdout);
    the_only drive, changer;
    for (int i = 0; i < detector.get_count(); ++i) {
        resource* r = detector.get_resource(i);
        if ((detector.get_flags(i) & AE_NO_MEDIUM) != 0)
            printf(msg::NO_MEDIA_TERSE, device_name(r));
        printf(msg::DETECTED_RESOURCE, device_name(r), r->get_name() != nullptr ? r->get_name() : "");
        fflush(stdout);
        r->save();
        if (r->get_rtype() == RTYPE_TAPE)
            drive.add(r);
        else if (r->get_rtype() == RTYPE_CHANGER)
            changer.add(r);
        prepare_with_tape_utility(r);
    }
    mark_autodetect_done();
    if (!changer.any())
        return;
    if (drive.found != nullptr && changer.found != nullptr) {
        drive.found->set_assoc(changer.found->get_name(), msg::FIRST_DRIVE_ELEMENT);
        drive.found->save();
    } else {
        fputs(msg::ASSOCIATE_WARNING, stdout);
    }
}

}  // namespace

bool run_autodetect_step(install_state& state)
{
    if (!running_as_root()) {
        show_root_required(state);
        if (state.abort != 0)
            return false;
    }
    const std::string devices_def = base_cfg.VORNCFG + "/devices.def";
    struct stat st;
    if (stat(devices_def.c_str(), &st) != 0) {
        state.autodetect_wanted = 1;
        if (FILE* f = fopen(devices_def.c_str(), "a"))
            fclose(f);
    }
    const bool interactive = !state.is_terse() && state.ui != nullptr;
    if (state.autodetect_wanted == 0) {
        state.autodetect_wanted = autodetect_needed();
        if (state.autodetect_wanted == 0) {
            if (!interactive)
                fputs(msg::AUTODETECT_NOT_REQUIRED, stdout);
            return true;
        }
    }
    if (state.autodetect_ok == 0) {
        if (interactive)
            state.ui->message_box(msg::AUTODETECT_SKIPPED);
        else
            fputs(msg::AUTODETECT_RECOMMENDED, stdout);
        return true;
    }
    if (!interactive) {
        detect_tersely();
        return true;
    }
    state.ui->show_autodetect_labels(true);
    autodetector detector;
    int was_run = 0;
    if (state.ui->autodetect_page(detector, was_run) == PAGE_EXIT) {
        state.abort = 1;
        state.exit_status = INSTALL_USER_EXIT;
    }
    if (was_run != 0)
        mark_autodetect_done();
    state.ui->show_autodetect_labels(false);
    if (state.abort != 0)
        return false;
    // Exit on the association ends the sequence without a status.
    if (state.ui->changer_association_page() == PAGE_EXIT)
        return false;
    // Devices just found: which of them nightly and attended backups use.
    if (was_run != 0 && detector.get_count() > 0 && select_default_device(state) == PAGE_EXIT)
        return false;
    return true;
}
