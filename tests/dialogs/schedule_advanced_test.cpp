// The advanced schedule properties: the job options both ways (to all three
// jobs, the promotion rules to the schedule), the bootable box by the
// machine's support, ISO9660 schedules, the printer-name check, the mail
// fields' address characters and F4's notifier names.
#include <gtest/gtest.h>

#include "config/vorn_vars.h"
#include "dialogs/dialog_form.h"
#include "dialogs/schedule_advanced.h"
#include "dialogs_fixture.h"
#include "schjob/scheduledjob.h"
#include "widgets/label.h"

namespace dialogs_test {
namespace {

// window(), state_of() and widget() find the dialog by this name; while a notice covers the form,
// window(FORM) gives null.
constexpr const char* FORM = "scheduledjob_advanced";
const int32_t F4 = kkey::f(4);
// From Next up to the Mail Summary To field, and up to the verify box when
// the bootable box is shown.
constexpr int MAIL_ROWS = 4, VERIFY_ROWS = 12;

// Keys are queued before show() and consumed by it, so a test lays down its whole path first and
// reads results afterwards. The form opens with Next focused, which makes Next the origin of the
// row counts.
class AdvancedTest : public DialogTest {
protected:
    // Support starts as NO, which hides the bootable box. The verify box is then 11 rows above
    // Next; a test that sets YES has to count 12.
    void SetUp() override
    {
        DialogTest::SetUp();
        set_support("NO");
    }
    void TearDown() override
    {
        // A test may have left YES behind, and that would shift the row counts of the next one.
        set_support("NO");
        // Freed here and not at the end of a loop round, because the dialogs built on these
        // schedules are still in scope there.
        for (pconfig* r : held)
            pconfig::free_pconfig(r);
        DialogTest::TearDown();
    }
    // A new schedule of this machine named "nightly", with the job values
    // given ("KEY=VALUE" in all three jobs).
    scheduledjob* schedule(std::initializer_list<std::pair<const char*, const char*>> job_values = {})
    {
        // An empty name yields a new schedule. Nothing here saves it, so the record store stays
        // empty until a dialog or a test saves.
        scheduledjob* s = scheduledjob::get_scheduledjob("");
        held.push_back(s);
        s->set_value(pconfig::KEY_NAME, "nightly", 0);
        s->set_value(pconfig::KEY_MACH, host().c_str(), 0);
        for (const auto& [key, value] : job_values)
            s->set_job_value(key, value);
        return s;
    }
    static void set_support(const char* cdr)
    {
        vorn_vars* vars = vorn_vars::get_vorn_vars();
        vars->set_value("CDR_SUPPORT", cdr, 0);
        // OBDR support stays NO throughout, so the cdr argument alone decides whether the bootable
        // box is shown.
        vars->set_value("OBDR_SUPPORT", "NO", 0);
        pconfig::free_pconfig(vars);
    }
    // Down from a field to the buttons (the last text field leads to
    // the centre one), then Next.
    void next_from(int rows)
    {
        // The count must match the field the focus is on. From Print Failures To it is 1: one Down
        // reaches the centre button, Left reaches Next, Enter presses it.
        down(rows);
        keys({LEFT, RET});
    }
    // Counted from Next: 1 is Print Failures To, 2 Mail Failures To, 3 Print Summary To, 4 Mail
    // Summary To.
    void up(int n)
    {
        for (int i = 0; i < n; ++i)
            keys({UP});
    }
    // Searches the form's widget tree breadth first for a label with exactly this text. The first
    // match decides, shown or hidden; without the form or such a label the answer is false.
    static bool shown(const char* text)
    {
        kTLW* top = window(FORM);
        std::vector<kwidget*> queue;
        if (top != nullptr)
            queue.push_back(top);
        // Walked by index because children are appended during the loop, which would invalidate an
        // iterator.
        for (size_t i = 0; i < queue.size(); ++i) {
            if (dynamic_cast<label*>(queue[i]) != nullptr && uitest::label_text(queue[i]) == text)
                return queue[i]->is_shown() != 0;
            if (auto* frame = dynamic_cast<kframe*>(queue[i]))
                for (int c = 0; c < frame->children()->count(); ++c)
                    queue.push_back(frame->children()->at(c));
        }
        return false;
    }
    // Keeps a missing key apart from one stored empty, and avoids building a string from null.
    static std::string value(const char* v) { return v != nullptr ? v : "(unset)"; }
    // The schedules a test has obtained, released together in TearDown.
    std::vector<pconfig*> held;
};

TEST_F(AdvancedTest, JobOptionsAreShownFromTheMasterJobAndWrittenToAllThreeJobs)
{
    set_support("YES");
    const struct {
        const char* what;
        const char* verify;  // VJOB_VERIFY loaded, null unset
        const char* eject;   // VJOB_EJECT_DONE loaded, null unset
        const char* index;
        std::vector<int32_t> verify_keys;  // typed on the verify box
        // The boxes' state numbers: verify 0 is BIT-LEVEL, 1 LEVEL1, 2 NONE; eject 0 is NEVER, 1
        // ALWAYS. An unset word loads as state 0 and is saved as that state's word, so null
        // becomes BIT-LEVEL or NEVER.
        int verify_shown, eject_shown;
        const char* verify_saved, *eject_saved, *index_saved;
    } cases[] = {
        {"unset words", nullptr, nullptr, "YES", {}, 0, 0, "BIT-LEVEL", "NEVER", "YES"},
        {"level 1, ejecting", "LEVEL1", "ALWAYS", "NO", {}, 1, 1, "LEVEL1", "ALWAYS", "NO"},
        {"none", "NONE", "NEVER", "yes", {}, 2, 0, "NONE", "NEVER", "YES"},
        {"Space steps", "BIT-LEVEL", nullptr, "NO", {SPACE}, 0, 0, "LEVEL1", "NEVER", "NO"},
        {"a letter jumps", "BIT-LEVEL", nullptr, "NO", {'n'}, 0, 0, "NONE", "NEVER", "NO"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        scheduledjob* s = schedule({{"VJOB_INDEX", c.index}});
        s->set_job_value("VJOB_VERIFY", c.verify);
        s->set_job_value("VJOB_EJECT_DONE", c.eject);
        // The two rules get opposite values, so a mix-up of the two fields would show in the
        // checks below.
        s->set_value(scheduledjob::KEY_PROMOTE_OVR, "YES", 0);
        s->set_value(scheduledjob::KEY_PROMOTE_NOBKP, "NO", 0);
        scheduledjob_advanced dialog(s, "Next", "Prev", "Cancel", 0);
        int verify_shown = -1, eject_shown = -1;
        bool probed = false;
        // The first call alone is recorded, since later keys change the state: in the Space case
        // the box loads as 0 and ends as 1, saved as LEVEL1.
        display.probe = [&] {
            if (probed)
                return;
            probed = true;
            verify_shown = state_of(FORM, scheduledjob_advanced::FIELD_VERIFY);
            eject_shown = state_of(FORM, scheduledjob_advanced::FIELD_EJECT_DONE);
        };
        up(VERIFY_ROWS);
        for (int32_t k : c.verify_keys)
            keys({k});
        next_from(VERIFY_ROWS);
        // show() returns 400 for Next and 402 for Cancel.
        EXPECT_EQ(dialog.show(), 400);
        // Keys left over would mean that the dialog closed before the planned path was finished.
        EXPECT_EQ(display.keys_left(), 0u);
        EXPECT_EQ(verify_shown, c.verify_shown);
        EXPECT_EQ(eject_shown, c.eject_shown);
        for (int type = 0; type < 3; ++type) {
            vjob* job = s->get_job_of_type(type);
            EXPECT_EQ(value(job->get_value("VJOB_VERIFY")), c.verify_saved) << type;
            EXPECT_EQ(value(job->get_value("VJOB_EJECT_DONE")), c.eject_saved) << type;
            EXPECT_EQ(value(job->get_value("VJOB_INDEX")), c.index_saved) << type;
            // No case sets this word, yet it must read NO in all three jobs after Next.
            EXPECT_EQ(value(job->get_value("VJOB_EXTENT_ALONE")), "NO") << type;
        }
        EXPECT_EQ(value(s->get_value(scheduledjob::KEY_PROMOTE_OVR)), "YES");
        EXPECT_EQ(value(s->get_value(scheduledjob::KEY_PROMOTE_NOBKP)), "NO");
    }
}

TEST_F(AdvancedTest, TheBootableBoxIsHiddenWithoutCdOrObdrSupportYetWritesItsState)
{
    const struct {
        const char* cdr;
        bool box_shown, unsupported_shown;
    } cases[] = {{"NO", false, true}, {"YES", true, false}};
    for (const auto& c : cases) {
        SCOPED_TRACE(c.cdr);
        set_support(c.cdr);
        // The box is loaded as set, so a hidden box has a YES to preserve; the image note depends
        // on that state and not on the support.
        scheduledjob* s = schedule({{"VJOB_BOOTABLE", "YES"}});
        scheduledjob_advanced dialog(s, "Next", "Prev", "Cancel", 0);
        bool box_shown = false, unsupported = false, image_note = false;
        display.probe = [&] {
            auto* box = widget<checkbox>(FORM, scheduledjob_advanced::FIELD_BOOTABLE);
            box_shown = box != nullptr && box->is_shown();
            unsupported = shown("(Bootable Backups are not supported on this OS)");
            image_note = shown("(must also make Vornrescue image or job will fail)");
        };
        keys({RET});
        EXPECT_EQ(dialog.show(), 400);
        EXPECT_EQ(box_shown, c.box_shown);
        EXPECT_EQ(unsupported, c.unsupported_shown);
        EXPECT_TRUE(image_note) << "the box is set";
        EXPECT_EQ(value(s->get_job_of_type(2)->get_value("VJOB_BOOTABLE")), "YES");
    }
}

TEST_F(AdvancedTest, AnIso9660ScheduleWritesOnlyTheReportFields)
{
    // "odd" and "maybe" are not words the boxes save, so finding them unchanged afterwards shows
    // that the job options were not written back.
    scheduledjob* s = schedule({{"VJOB_VERIFY", "odd"}, {"VJOB_INDEX", "maybe"}, {"MAILTO", "root"}});
    s->set_value(scheduledjob::KEY_ISO9660, "YES", 0);
    s->set_value(scheduledjob::KEY_PROMOTE_OVR, "odd", 0);
    scheduledjob_advanced dialog(s, "Next", "Prev", "Cancel", 0);
    // Starts true so that the test fails if the probe never runs.
    bool verify_shown = true;
    display.probe = [&] {
        auto* box = widget<checkbox>(FORM, scheduledjob_advanced::FIELD_VERIFY);
        verify_shown = box != nullptr && box->is_shown();
    };
    up(1);  // Print Failures To
    type("lp1");
    next_from(1);
    EXPECT_EQ(dialog.show(), 400);
    EXPECT_FALSE(verify_shown);
    EXPECT_EQ(value(s->get_job_value("VJOB_VERIFY")), "odd");
    EXPECT_EQ(value(s->get_job_value("VJOB_INDEX")), "maybe");
    // On an ordinary schedule Next turns an unset eject word into NEVER; here it has to stay
    // unset.
    EXPECT_EQ(value(s->get_job_value("VJOB_EJECT_DONE")), "(unset)");
    EXPECT_EQ(value(s->get_value(scheduledjob::KEY_PROMOTE_OVR)), "odd");
    EXPECT_EQ(value(s->get_job_of_type(1)->get_value("MAILTO")), "root");
    EXPECT_EQ(value(s->get_job_of_type(2)->get_value("PRINTFAIL")), "lp1");
    // The empty text, as opposed to "(unset)", shows that an untouched report field is written
    // too.
    EXPECT_EQ(value(s->get_job_of_type(2)->get_value("PRINTTO")), "") << "written empty";
}

TEST_F(AdvancedTest, NextSavesTheScheduleWithItsJobsAndCrontabLineAndCancelLeavesThemAsTheyWere)
{
    vorntest::set_up_local_records({"schj", "schent", "action", "vjob", "notifier", "defaults"});
    // Starts from no crontab, so the line found below comes from the save. The error for a missing
    // crontab is discarded.
    vorntest::sh("crontab -r 2>/dev/null");
    scheduledjob* s = scheduledjob::get_scheduledjob("nightly");
    held.push_back(s);
    s->set_schent_value(sched_ent::KEY_ENABLED, "YES");
    ASSERT_EQ(s->save(), 0);
    const std::string crontab = vorntest::sh("crontab -l").out;
    // Taken after the first save, as the state that Cancel must leave behind.
    const std::string before = all_records();
    ASSERT_NE(crontab.find(":schent/nightly "), std::string::npos) << crontab;

    scheduledjob_advanced cancelled(s, "Next", "Prev", "Cancel", 2);
    // The hidden box takes no row, hence 11 steps and not 12.
    up(VERIFY_ROWS - 1);  // the verify box (the bootable box is hidden)
    keys({'n'});
    down(VERIFY_ROWS - 1);
    keys({RIGHT, RET});  // from the centre button to Cancel
    EXPECT_EQ(cancelled.show(), 402);
    EXPECT_EQ(all_records(), before);
    // The typed n changed the form's box alone; the schedule in memory still has its loaded value,
    // from which the second dialog starts.
    EXPECT_EQ(value(s->get_job_value("VJOB_VERIFY")), "BIT-LEVEL");

    scheduledjob_advanced dialog(s, "Next", "Prev", "Cancel", 2);
    up(VERIFY_ROWS - 1);
    keys({'n'});
    next_from(VERIFY_ROWS - 1);
    EXPECT_EQ(dialog.show(), 400);
    EXPECT_EQ(display.keys_left(), 0u);
    // Read from the store and not from the object, to show that Next saved the job records as
    // well.
    for (const char* job : {"vjob/nightly_master", "vjob/nightly_differ", "vjob/nightly_increm"})
        EXPECT_EQ(stored_value(job, "VJOB_VERIFY"), "NONE") << job;
    EXPECT_EQ(stored_value("schj/nightly", "SCHJ_PROMOTE_NOBKP"), "YES");
    // Equality of the whole text also rules out a second line for the same schedule.
    EXPECT_EQ(vorntest::sh("crontab -l").out, crontab);
    vorntest::sh("crontab -r 2>/dev/null");
}

TEST(AdvancedPrinterNames, AnOptionOfAPrintCommandIsNoPrinterName)
{
    // A word that begins with a hyphen is refused, at the start or after a blank or tab, even a
    // lone hyphen. A hyphen inside a word passes, as in "lp-2 x-y".
    const struct {
        const char* text;
        int refused;
    } cases[] = {{"", 0},          {"lp1", 0},        {"lp1 lp2", 0}, {"lp-2 x-y", 0}, {"-dlp", 1},
                 {"lp1 -o x", 1},  {"lp1\t-o", 1},    {"lp1  -", 1},  {"a - b", 1}};
    for (const auto& c : cases)
        EXPECT_EQ(scheduledjob_advanced::check_printer_names(c.text), c.refused) << c.text;
    // Null counts as an empty field and is accepted.
    EXPECT_EQ(scheduledjob_advanced::check_printer_names(nullptr), 0);
}

TEST_F(AdvancedTest, RefusedTargetsKeepTheFormOpenAndCancelWritesNothing)
{
    // These texts are loaded and not typed, because the mail fields drop such characters at the
    // keyboard and the check on Next would never see them.
    const struct {
        const char* key;
        const char* loaded;
    } cases[] = {
        {"PRINTTO", "lp -o landscape"}, {"PRINTFAIL", "-dlp"}, {"MAILTO", "root$(touch x)"}, {"MAILFAIL", "a;b"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.loaded);
        scheduledjob* s = schedule({{c.key, c.loaded}, {"VJOB_VERIFY", "NONE"}});
        scheduledjob_advanced dialog(s, "Next", "Prev", "Cancel", 2);
        int notices = 0;
        display.probe = [&] {
            // The form is not found while the notice is up, so a call that misses it counts the
            // notice.
            if (window(FORM) == nullptr)
                ++notices;
        };
        keys({RET, RET});           // Next: the notice; its button
        // The form comes back with Next focused; two steps right pass Prev and reach Cancel.
        keys({RIGHT, RIGHT, RET});  // the form again: Cancel
        EXPECT_EQ(dialog.show(), 402);
        EXPECT_EQ(display.keys_left(), 0u);
        EXPECT_EQ(notices, 1);
        EXPECT_EQ(value(s->get_job_value(c.key)), c.loaded);
        EXPECT_EQ(value(s->get_job_value("VJOB_VERIFY")), "NONE");
        EXPECT_EQ(all_records(), "") << "nothing saved";
    }
    // A file x would exist here had a shell expanded the MAILTO text.
    EXPECT_EQ(vorntest::sh("ls x 2>/dev/null").out, "");
}

TEST_F(AdvancedTest, MailFieldsTakeAddressCharactersOnlyAndPrintFieldsPrinterNames)
{
    scheduledjob* s = schedule({{"MAILTO", ""}, {"PRINTTO", ""}});
    scheduledjob_advanced dialog(s, "Next", "Prev", "Cancel", 0);
    up(MAIL_ROWS);
    // The characters $ ( ) ; | and the backquote are dropped one by one while letters and the
    // blank stay, which leaves "roottouch xopsid".
    type("root$(touch x);ops|`id`");
    keys({DOWN});
    type("lp1/lp2;lp3@host");
    // One Down has already moved from the first to the second of the four fields, so three rows
    // remain.
    next_from(MAIL_ROWS - 1);
    EXPECT_EQ(dialog.show(), 400);
    EXPECT_EQ(value(s->get_job_value("MAILTO")), "roottouch xopsid");
    EXPECT_EQ(value(s->get_job_value("PRINTTO")), "lp1lp2lp3@host");
}

TEST_F(AdvancedTest, F4AppendsTheChosenNotifierWithItsMachineWhenThatIsAnotherHost)
{
    store("notifier/ops", "PCONFIG_NAME=ops\nNF_TYPE=email\nNF_NAME=root\n");
    // Appending " ops" takes 4 characters, giving TEXT_SIZE + 1 in total. That does not fit, and
    // the field must then stay as it was, without a cut-off name.
    const std::string full(dialog_form::TEXT_SIZE - 3, 'a');
    const struct {
        const char* what;
        const char* machine;  // of the schedule; null this host
        std::string loaded;
        std::string saved;
    } cases[] = {
        {"same host, empty field", nullptr, "", "ops"},
        {"same host, after a name", nullptr, "root", "root ops"},
        {"another host", "elsewhere.invalid", "root", "root " + host() + ":ops"},
        {"a full field", nullptr, full, full},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        scheduledjob* s = schedule({{"MAILFAIL", c.loaded.c_str()}});
        // The notifier is stored on this host, so a schedule of another machine needs the host in
        // front: "root" becomes "root", a blank, this host's name and ":ops".
        if (c.machine != nullptr)
            s->set_value(pconfig::KEY_MACH, c.machine, 0);
        scheduledjob_advanced dialog(s, "Next", "Prev", "Cancel", 0);
        up(MAIL_ROWS - 2);  // Mail Failures To
        keys({F4});
        // Choosing returns to the same field, so the way down to the buttons is still two rows.
        keys({RET});  // the notifier (listed before [New]): Select
        next_from(MAIL_ROWS - 2);
        EXPECT_EQ(dialog.show(), 400);
        EXPECT_EQ(display.keys_left(), 0u);
        EXPECT_EQ(value(s->get_job_of_type(0)->get_value("MAILFAIL")), c.saved);
        EXPECT_EQ(value(s->get_job_of_type(1)->get_value("MAILFAIL")), c.saved);
    }
}

}  // namespace
}  // namespace dialogs_test
