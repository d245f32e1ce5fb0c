// The autodetect page.
#include "dialogs/auto_question.h"

#include <cstdlib>
#include <memory>
#include <string>
#include <vector>

#include "autodetect.h"
#include "base/base.h"
#include "base/shellquote.h"
#include "base/strutil.h"
#include "dialogs/resmgr_question.h"
#include "dialogs/resource_pages.h"
#include "dialogs/resource_texts.h"
#include "dialogs/texts.h"
#include "pages/infoquestion.h"
#include "pages/msgbox.h"
#include "pages/sequencer.h"
#include "pages/yesno_question.h"
#include "resource/resource.h"
#include "toolkit/display.h"

namespace {

// Asks whether to scan, runs the detector, and gives each entry it returns a resource page in a
// wizard. Saving waits until that walk is over; then each resource is stored and passed by name to
// the tape utility, in the order of the entries. Every way out of show also sets mainwinret to the
// value returned.
bool empty(const char* text)
{
    return text == nullptr || *text == '\0';
}

// Hides the association button of the resource pages for as long as it
// lives, whichever way the walk through them ends.
struct assoc_button_held {
    // A count, not a flag, so holders may nest: two of them take it 0, 1, 2, and the button stays
    // held until the outer one has gone.
    assoc_button_held() { ++resource_question1::assoc_button_hold; }
    ~assoc_button_held() { --resource_question1::assoc_button_hold; }
    // A copy would lower the count a second time without having raised it.
    assoc_button_held(const assoc_button_held&) = delete;
    assoc_button_held& operator=(const assoc_button_held&) = delete;
};

// Saves the resource (a failure is shown) and has the tape utility prepare
// it; the utility's result is not used.
void save_and_prepare(resource* r)
{
    // A failed save is reported but does not stop the function; the utility still runs for that
    // name.
    const int status = r->save();
    if (status != 0)
        show_error(resmsg::save_failed, r->get_id().c_str(), status);
    // Path and name are quoted separately, so blanks in either do not split the command. A null
    // name becomes an empty word, since a std::string must not be built from null.
    const std::string command = shell_word(base_cfg.VORNBIN + "/vorn.tape") + " -i " +
                                shell_word(r->get_name() != nullptr ? r->get_name() : "") + " >/dev/null 2>&1";
    const int ignored = system(command.c_str());
    (void)ignored;
}

}  // namespace

auto_question::auto_question(autodetector* detector) : detector_(detector) {}

auto_question::~auto_question() = default;

int auto_question::show()
{
    // Cleared first, so that Exit or a skipped scan reports 0 even if an earlier show had scanned.
    was_run_ = 0;
    yesno_question ask(dlgmsg::autodetect_question, dlgmsg::autodetect_accept, dlgmsg::autodetect_decline,
                       dlgmsg::next, nullptr, dlgmsg::exit);
    if (ask.show() == RESULT_EXIT)
        return mainwinret = RESULT_EXIT;
    if (ask.get_answer() == 0)
        return mainwinret = RESULT_NEXT;

    was_run_ = 1;
    k_display.current->refresh();
    vtrace(TRACE_ALWAYS, "%s", dlgmsg::autodetect_before_scan);
    detector_->show();
    k_display.current->redraw_all();

    vtrace(TRACE_ALWAYS, "%s", dlgmsg::autodetect_before_process);
    const std::vector<ae*>& entries = detector_->get_entries();
    sequencer wizard;
    // Owns the pages, while the wizard gets plain pointers. Each page has its own allocation, so
    // its address holds when the vector grows.
    std::vector<std::unique_ptr<resmgr_question>> pages;
    for (size_t i = 0; i < entries.size(); ++i) {
        ae* entry = entries[i];
        // The flag only brings a warning; the entry still gets its page below.
        if (entry->flags & AE_NO_MEDIUM) {
            const char* node = !empty(entry->get_dnode()) ? entry->get_dnode() : entry->get_cnode();
            const std::string text = format_text(dlgmsg::autodetect_no_medium, node != nullptr ? node : "");
            infoquestion warning(text.c_str(), dlgmsg::ok, nullptr, nullptr);
            warning.show();
        }
        // Commit mode 0: nothing is saved before the whole walk ended with
        // Next, so a Cancel on a later page leaves no resource half done.
        pages.push_back(std::make_unique<resmgr_question>(entry->get_resource(), 0, dlgmsg::next,
                                                           i == 0 ? nullptr : dlgmsg::prev, dlgmsg::cancel));
        wizard.add(pages.back().get());
    }
    // Returns before the wizard, which would have no page to show.
    if (entries.empty()) {
        infoquestion none(dlgmsg::autodetect_none_found, dlgmsg::next, nullptr, dlgmsg::exit);
        return mainwinret = none.show();
    }

    int walked;
    {
        // The inner block ends the hold as soon as the walk returns, before saving and the notice.
        assoc_button_held hold;
        walked = wizard.show();
    }
    if (walked == RESULT_EXIT)
        return mainwinret = RESULT_EXIT;
    for (ae* entry : entries)
        save_and_prepare(entry->get_resource());

    // The resources are already saved here, so Exit on the notice changes only the result.
    if (detector_->get_notice()) {
        infoquestion notice(dlgmsg::autodetect_bootable_notice, dlgmsg::next, nullptr, dlgmsg::exit);
        if (notice.show() == RESULT_EXIT)
            return mainwinret = RESULT_EXIT;
    }
    vtrace(TRACE_ALWAYS, "%s", dlgmsg::autodetect_after_process);
    return mainwinret = RESULT_NEXT;
}
