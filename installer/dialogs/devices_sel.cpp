// The job device selection.
#include "dialogs/devices_sel.h"

#include <cstdio>

#include "config/vorn_vars.h"
#include "dialogs/resource_texts.h"
#include "dialogs/selection.h"
#include "dialogs/setup_question.h"
#include "job/vjob.h"
#include "pages/yesno_question.h"
#include "resource/resource.h"
#include "schjob/scheduledjob.h"

namespace {

// Runs the primary list, the changer question and the overflow list in one loop, where going back
// means starting again at the primary list. The pages are shared by all devices_sel objects and
// hold the chosen ids; the changer answer and the notice belong to the object. The store methods
// read the ids back from the pages, so they must run after show and before another selection
// alters the lists.
constexpr const char* KEY_USE_CHANGER = "VJOB_USE_CHANGER";

// The button labels given to the two lists here are replaced at each show; those of the changer
// question stay as they are.
struct device_pages {
    setup_question primary{"Next", "Prev", "Cancel", 0, 0};
    yesno_question changer{"", nullptr, nullptr, "Next", "Prev", "Exit"};
    setup_question overflow{"Next", "Prev", "Cancel", 1, 0};
    device_pages()
    {
        primary.set_title(resmsg::primary_title);
        overflow.set_title(resmsg::overflow_title);
    }
};
device_pages* pages = nullptr;

bool overflow_allowed(const char* machine)
{
    // A machine without variables counts as one that does not allow overflow.
    vorn_vars* vars = vorn_vars::get_vorn_vars(machine);
    if (vars == nullptr)
        return false;
    const bool allowed = pconfig::is_true(vars->get_value("ENABLE_OVERFLOW")) != 0;
    return allowed;
}

}  // namespace

devices_sel::devices_sel(int list_options, int commit_mode, const char* next, const char* prev, const char* exit)
    : pcui_question(list_options, commit_mode, 0)
{
    set_button_labels(next, prev, exit);
    shared_pages_of(pages);
}

devices_sel::~devices_sel() = default;

// Any which other than 0 means the overflow list. The id goes into the shared page, so it is seen
// through every devices_sel object.
void devices_sel::set_resource(int which, const char* id)
{
    device_pages& p = shared_pages_of(pages);
    (which == 0 ? p.primary : p.overflow).set_result(id);
}

const char* devices_sel::get_resource(int which) const
{
    device_pages& p = shared_pages_of(pages);
    const char* id = (which == 0 ? p.primary : p.overflow).get_result();
    // An empty result becomes null, which the store methods pass on as the value for no device.
    return *id != '\0' ? id : nullptr;
}

void devices_sel::set_notice(const char* text)
{
    // Null and empty differ: an empty notice still counts as set and puts two blanks before the
    // list's own notice.
    has_notice_ = text != nullptr;
    notice_ = text != nullptr ? text : "";
}

int devices_sel::show()
{
    device_pages& p = shared_pages_of(pages);
    const bool overflow = overflow_allowed(get_machine());
    // Options and mode are copied at every run because the shared lists may still carry those of
    // another object.
    for (setup_question* list : {&p.primary, &p.overflow}) {
        list->set_list_options(get_list_options());
        list->set_mode(get_mode());
    }
    // The two lists act as one step for the caller: its Prev label goes on the first list, its
    // Next label on the last.
    p.primary.set_button_labels("Next", get_prev_label(), get_exit_label());
    p.overflow.set_button_labels(get_next_label(), "Prev", get_exit_label());
    // With the notice "Job A" both lists show "Job A", two blanks, then their own text.
    const std::string prefix = has_notice_ ? notice_ + "  " : "";
    p.primary.set_notice((prefix + resmsg::primary_notice).c_str());
    p.overflow.set_notice((prefix + resmsg::overflow_notice).c_str());

    for (;;) {
        const int r = p.primary.show();
        if (r == RESULT_PREV || r == RESULT_EXIT)
            return mainwinret = r;
        if (r != RESULT_NEXT)
            continue;
        // Reset on each pass, so a yes given for one drive does not stick after going back and
        // choosing another.
        use_changer_ = 0;
        const std::string primary = p.primary.get_result();
        resource* drive = nullptr;
        // The entry for no device is turned into an empty result, so get_resource gives null. With
        // no drive the changer question is skipped.
        if (primary.empty() || primary == resmsg::none)
            p.primary.set_result("");
        else
            drive = resource::get_resource(primary);
        if (drive != nullptr && drive->get_chgresc() != nullptr && *drive->get_chgresc() != '\0') {
            char text[2048];
            // snprintf cuts the question at 2047 characters if the names are very long.
            snprintf(text, sizeof text, resmsg::changer_question, drive->get_chgresc(),
                     drive->get_chgdte() != nullptr ? drive->get_chgdte() : "");
            p.changer.set_texts(text, resmsg::use_changer, resmsg::no_changer);
            const int answer = p.changer.show();
            if (answer == RESULT_PREV)
                continue;
            if (answer == RESULT_EXIT)
                return mainwinret = answer;
            // Either answer ends the selection here; Prev went back to the primary list above.
            if (answer == RESULT_NEXT) {
                use_changer_ = p.changer.get_answer() == 1;
                return mainwinret = RESULT_NEXT;
            }
        }
        if (!overflow) {
            // Drops a choice left in the shared list by an earlier run, which would otherwise be
            // stored.
            p.overflow.set_result("");
            return mainwinret = RESULT_NEXT;
        }
        const int o = p.overflow.show();
        // Any other result, Prev included, goes round to the primary list, which still holds its
        // choice.
        if (o == RESULT_NEXT || o == RESULT_EXIT)
            return mainwinret = o;
    }
}

void devices_sel::store_resources(scheduledjob* schedule) const
{
    schedule->set_job_value(vjob::KEY_RESOURCE1, get_resource(0));
    schedule->set_job_value(vjob::KEY_RESOURCE2, get_resource(1));
    schedule->set_job_value(KEY_USE_CHANGER, use_changer_ ? "YES" : "NO");
}

void devices_sel::store_job_resources(pconfig* job) const
{
    job->set_value(vjob::KEY_RESOURCE1, get_resource(0));
    job->set_value(vjob::KEY_RESOURCE2, get_resource(1));
    job->set_value(KEY_USE_CHANGER, use_changer_ ? "YES" : "NO");
}
