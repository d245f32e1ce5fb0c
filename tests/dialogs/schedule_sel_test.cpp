// The scheduled-job selection: the Volution schedule and never-stored new
// ones are not listed, a chosen schedule is held for the caller, and the
// delete key removes a schedule's records and its crontab line, other
// lines untouched.
#include <gtest/gtest.h>

#include <algorithm>

#include "dialogs/pconfig_question.h"
#include "dialogs/schedule_entry.h"
#include "dialogs/schedule_sel.h"
#include "dialogs_fixture.h"
#include "schjob/scheduledjob.h"

namespace dialogs_test {
namespace {

// The name under which window(), widget(), press() and button_label() find the list. The wizard's
// sequence list opens under the same name, so a test that meets both has to tell them apart
// itself.
constexpr const char* LIST = "pconfig_question";
// Ends in a newline, so comparing it with the start of crontab() checks the whole line and not
// just the beginning of a longer one.
const std::string FOREIGN = "17 3 * * * /usr/bin/backup-etc --quiet\n";

class ScheduleSelectionTest : public DialogTest {
protected:
    // Leaves two ordinary stored schedules, the Volution one and an unnamed one that was never
    // saved. The foreign line is installed before the saves, which put their own lines into the
    // crontab beside it.
    void SetUp() override
    {
        DialogTest::SetUp();
        vorntest::set_up_local_records({"vdomain", "vsequence", "notifier", "defaults", "schj", "schent", "action",
                                        "vjob", "checklist"});
        // Fails when there is no crontab yet, so its status is not looked at; the install after it
        // must succeed.
        vorntest::sh("crontab -r 2>/dev/null");
        ASSERT_EQ(vorntest::sh("crontab -", FOREIGN).status, 0);
        for (const char* name : {"nightly", "weekly", "volution"}) {
            scheduledjob* s = scheduledjob::get_scheduledjob(name);
            s->set_schent_value(sched_ent::KEY_ENABLED, "YES");
            // This schedule has both the name and the mark, so the tests do not show which of the
            // two keeps it off the list.
            if (std::string(name) == "volution")
                s->set_value(scheduledjob::KEY_VOLUTION, "YES", 0);
            ASSERT_EQ(s->save(), 0) << name;
            pconfig::free_pconfig(s);
        }
        // A new schedule, never stored nor named.
        held.push_back(scheduledjob::get_scheduledjob(""));
    }
    // Frees the schedules while the fixture's surroundings still stand; the base class goes last.
    void TearDown() override
    {
        for (pconfig* r : held)
            pconfig::free_pconfig(r);
        vorntest::sh("crontab -r 2>/dev/null");
        DialogTest::TearDown();
    }
    // While the list waits the probe makes the entry whose text starts
    // with wanted its current one and notes the texts.
    void steer()
    {
        // Reads wanted when it runs, so wanted may also be set after steer(). While another window
        // waits nothing is noted, so the size of lists tells how often the list itself waited for
        // a key.
        display.probe = [this] {
            listbox* list = window(LIST) != nullptr ? widget<listbox>(LIST, 400) : nullptr;
            if (list == nullptr)
                return;
            lists.push_back(items(list));
            // An empty wanted would be a prefix of every text and leave the last entry current,
            // hence the check.
            for (int i = 0; i < list->get_count(); ++i)
                if (!wanted.empty() && items(list)[i].rfind(wanted, 0) == 0)
                    list->set_current(list->item(i));
        };
    }
    std::string wanted;
    std::vector<std::vector<std::string>> lists;
    // Schedules the test owns until TearDown frees them; one that is freed earlier must be taken
    // out first.
    std::vector<pconfig*> held;
};

TEST_F(ScheduleSelectionTest, OnlyStoredNamedSchedulesOtherThanVolutionAreListedAndAChosenOneIsHeld)
{
    scheduledjob_sel chooser(pcui_question::LIST_NEW | pcui_question::LIST_WIZARD, 0, "Next", "Prev", "Cancel", 0);
    wanted = "weekly:";
    steer();
    keys({RET});
    EXPECT_EQ(chooser.show(), 400);
    ASSERT_EQ(lists.size(), 1u);
    // These are nightly, weekly and the two new entries; the Volution schedule or the unnamed one
    // would make it five.
    ASSERT_EQ(lists[0].size(), 4u);
    // The order of the stored schedules is not relied on, so their two texts are sorted. The new
    // entries must come last, in this order.
    std::vector<std::string> shown(lists[0].begin(), lists[0].begin() + 2);
    std::sort(shown.begin(), shown.end());
    EXPECT_EQ(shown[0].rfind("nightly: ", 0), 0u) << shown[0];
    EXPECT_EQ(shown[1].rfind("weekly: ", 0), 0u) << shown[1];
    EXPECT_EQ(lists[0][2], "[New]");
    EXPECT_EQ(lists[0][3], "[New From Wizard]");
    scheduledjob* chosen = chooser.take_selected();
    ASSERT_NE(chosen, nullptr);
    EXPECT_STREQ(chosen->get_value(pconfig::KEY_NAME), "weekly");
    // The first call gave the schedule away: the caller now frees it, and a second call has
    // nothing to give.
    EXPECT_EQ(chooser.take_selected(), nullptr);
    pconfig::free_pconfig(chosen);
}

TEST_F(ScheduleSelectionTest, TheDeleteKeyRemovesTheSchedulesRecordsAndCrontabLineUnasked)
{
    ASSERT_EQ(lines_naming("nightly"), 1);
    ASSERT_EQ(lines_naming("weekly"), 1);
    scheduledjob_sel menu(pcui_question::LIST_DELETE, 2, "Save", "", "Done", 0);
    wanted = "nightly:";
    steer();
    // Acts on the current entry, which the probe has set to nightly just before the key is read.
    keys({F6});
    keys({RIGHT, RET});  // Done
    EXPECT_EQ(menu.show(), 402);
    EXPECT_EQ(display.keys_left(), 0u);
    // One note before each of F6, Right and Return, so the second is the first one taken after the
    // deletion. A question in between would have upset this count.
    ASSERT_EQ(lists.size(), 3u);
    EXPECT_EQ(lists[1].size(), 1u) << "the list shown next no longer has it";
    EXPECT_EQ(lists[1][0].rfind("weekly: ", 0), 0u);
    EXPECT_EQ(lines_naming("nightly"), 0);
    EXPECT_EQ(lines_naming("weekly"), 1);
    EXPECT_EQ(lines_naming("volution"), 1);
    EXPECT_EQ(crontab().rfind(FOREIGN, 0), 0u) << crontab();
    // A schedule is spread over six records, three of them jobs, and all six must go with it.
    for (const char* gone : {"schj/nightly", "schent/nightly", "action/nightly", "vjob/nightly_master",
                             "vjob/nightly_differ", "vjob/nightly_increm"})
        EXPECT_FALSE(vorntest::sh("test -e '" + file_of(gone) + "'").status == 0) << gone;
    EXPECT_TRUE(vorntest::sh("test -e '" + file_of("vjob/weekly_master") + "'").status == 0);
    EXPECT_TRUE(vorntest::sh("test -e '" + file_of("schj/volution") + "'").status == 0);
}

TEST_F(ScheduleSelectionTest, ANewScheduleFromTheWizardGetsNewEntriesInItsListsAndItsCancelEndsTheSelection)
{
    const std::string before = all_records(), tab = crontab();
    scheduledjob_sel menu(pcui_question::LIST_NEW | pcui_question::LIST_WIZARD | pcui_question::LIST_DELETE, 2, "Next",
                          "Prev", "Cancel", pcui_question::FLAG_EDIT_MENU);
    // steer() would not do here, as the next keys depend on which window waits. Keys already
    // scripted are used up first; the probe adds new ones when none are left.
    display.probe = [this] {
        if (display.keys_left() != 0)
            return;
        if (window("infoquestion") != nullptr) {
            press("infoquestion", RESULT_NEXT);
            return;
        }
        listbox* list = window(LIST) != nullptr ? widget<listbox>(LIST, 400) : nullptr;
        ASSERT_NE(list, nullptr);
        lists.push_back(items(list));
        // The schedules come first and the wizard's sequences second, both in a window of the same
        // name, so the number of notes tells which one waits.
        if (lists.size() == 1) {
            list->set_current(list->item(list->get_count() - 1));  // [New From Wizard]
            keys({RET});
        } else {
            press(LIST, RESULT_EXIT);  // the wizard's sequence list
        }
    };
    EXPECT_EQ(menu.show(), 402);
    // A third note would mean that the wizard's Cancel had led back to the schedules.
    ASSERT_EQ(lists.size(), 2u);
    EXPECT_EQ(lists[1], (std::vector<std::string>{"[New]", "[New From Wizard]"}));
    EXPECT_EQ(menu.take_selected(), nullptr);
    EXPECT_EQ(all_records(), before);
    EXPECT_EQ(crontab(), tab);
}

TEST_F(ScheduleSelectionTest, ANewScheduleLeftWithBackToSelectIsNotListedAfterwards)
{
    const std::string before = all_records();
    scheduledjob_sel menu(pcui_question::LIST_NEW | pcui_question::LIST_WIZARD | pcui_question::LIST_DELETE, 2, "Next",
                          "Prev", "Cancel", pcui_question::FLAG_EDIT_MENU);
    std::vector<std::string> device_list;
    display.probe = [&] {
        if (display.keys_left() != 0)
            return;
        if (window("setup_question") != nullptr) {
            // A new schedule has no device yet: the dialog asks for one first.
            device_list = items(widget<listbox>("setup_question", 666));
            // Brings the schedules up again, which gives the second note.
            press("setup_question", RESULT_PREV);
            return;
        }
        listbox* list = window(LIST) != nullptr ? widget<listbox>(LIST, 400) : nullptr;
        ASSERT_NE(list, nullptr);
        lists.push_back(items(list));
        if (lists.size() == 1) {
            list->set_current(list->item(list->get_count() - 2));  // [New]
            keys({RET});
        } else {
            press(LIST, RESULT_EXIT);
        }
    };
    EXPECT_EQ(menu.show(), 402);
    ASSERT_EQ(lists.size(), 2u);
    // The schedule begun with [New] must not have become an entry of its own.
    EXPECT_EQ(lists[1], lists[0]);
    EXPECT_NE(std::find(device_list.begin(), device_list.end(), "[NEW]"), device_list.end());
    EXPECT_EQ(all_records(), before);
}

TEST_F(ScheduleSelectionTest, InTheEditingMenuNextInTheDialogEndsTheSelectionHoldingNothing)
{
    // SetUp stores weekly without a device or a sequence. With both set the dialog need not ask
    // for a device first, so the second Return reaches its Next button.
    scheduledjob* weekly = scheduledjob::get_scheduledjob("weekly");
    held.push_back(weekly);
    weekly->set_job_value("VJOB_RESOURCE1", "x:tape!p1");
    weekly->set_job_value("VJOB_VSEQUENCE", "vsequence/onsite");
    weekly->set_value(pconfig::KEY_DESC, "Weekly", 0);
    ASSERT_EQ(weekly->save(), 0);
    scheduledjob_sel menu(pcui_question::LIST_NEW | pcui_question::LIST_WIZARD | pcui_question::LIST_DELETE, 2, "Next",
                          "Prev", "Cancel", pcui_question::FLAG_EDIT_MENU);
    wanted = "weekly:";
    steer();
    keys({RET, RET});  // Edit on weekly, then Next in its dialog
    EXPECT_EQ(menu.show(), 400);
    // The list waited once, before the first Return, and did not come back after the dialog.
    EXPECT_EQ(lists.size(), 1u);
    EXPECT_EQ(menu.take_selected(), nullptr);
    EXPECT_EQ(lines_naming("weekly"), 1);
}

TEST_F(ScheduleSelectionTest, TheInstallersMenuEditsOffersBothNewEntriesAndDeletesUnasked)
{
    std::string edit_label;
    wanted = "weekly:";
    steer();
    // The capture copies steer()'s probe before the assignment replaces it, so list_probe does not
    // call itself. The label is taken once, at the first wait.
    display.probe = [&, list_probe = display.probe] {
        list_probe();
        if (window(LIST) != nullptr && edit_label.empty())
            edit_label = button_label(LIST, RESULT_NEXT);
    };
    keys({F6});
    // Two steps are needed to pass the button between Edit and Cancel; the menu of the delete test
    // has an empty label there and needs one.
    keys({RIGHT, RIGHT, RET});  // Cancel
    EXPECT_EQ(select_scheduled_job(nullptr), 402);
    EXPECT_EQ(edit_label, "Edit");
    ASSERT_EQ(lists.size(), 4u);  // before each key
    ASSERT_EQ(lists[0].size(), 4u);
    EXPECT_EQ(lists[0][3], "[New From Wizard]");
    ASSERT_EQ(lists[1].size(), 3u) << "the list shown next no longer has it";
    EXPECT_EQ(lists[1][0].rfind("nightly: ", 0), 0u) << lists[1][0];
    EXPECT_EQ(lines_naming("weekly"), 0);
    EXPECT_EQ(lines_naming("nightly"), 1);
}

}  // namespace
}  // namespace dialogs_test
