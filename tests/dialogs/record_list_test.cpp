// The record list: what it lists (filters, damaged files), the entries for
// new records, the delete key, the automatic choice, where the focus
// starts and which machine it names.
#include <gtest/gtest.h>

#include <algorithm>

#include "dialogs/pconfig_question.h"
#include "notify/notifier.h"
#include "records/vdomain.h"
#include "records/vsequence.h"
#include "schjob/scheduledjob.h"
#include "dialogs_fixture.h"
#include "widgets/label.h"

namespace dialogs_test {
namespace {

// The tests fill a group with record files, open the list on that group and drive it with queued
// keys. The number show() returns tells how it ended: 400 a record, 402 Cancel, 414 and 415 the
// two entries for new records, 417 the delete key. The list itself only reports the choice, so the
// tests read the id from get_selected_id() and take the entries from display.probe while a key is
// awaited. The last two tests turn an id into a record object without any list.
constexpr const char* LIST = "pconfig_question";

class RecordListTest : public DialogTest {
protected:
    // A list of the domains of this machine.
    std::unique_ptr<pconfig_question> make_list(int options, int filter = pconfig_question::FILTER_UNNAMED,
                                                int flags = 0)
    {
        // The id names a group and no record, so the list covers the whole group. In options, 1
        // adds [New], 2 adds [New From Wizard] and 4 allows the delete key; 5 is therefore [New]
        // with deleting.
        auto list = std::make_unique<pconfig_question>((host() + ":vdomain").c_str(), "Next", "Prev", "Cancel",
                                                       options, filter, flags);
        list->set_texts("Select Backup Domain", "Please Select The Backup Domain To Use");
        return list;
    }
    // The list's entries, read while it waits for its first key.
    std::vector<std::string> shown;
    void read_entries()
    {
        // The probe runs again for later keys, and the check for an empty vector keeps the first
        // reading. A test that shows several lists has to clear shown in between.
        display.probe = [this] {
            if (shown.empty())
                shown = items(widget<listbox>(LIST, 400));
        };
    }
};

TEST_F(RecordListTest, AnEmptyGroupFocusesCancelAndNextDoesNothingThere)
{
    auto list = make_list(0);
    // One focus id is recorded for each key. The two LEFT go from Cancel (402) over Prev to Next
    // (400), RET there leaves the focus at 400, and the two RIGHT lead back to 402, where RET ends
    // the list.
    keys({LEFT, LEFT, RET, RIGHT, RIGHT, RET});
    EXPECT_EQ(list->show(), 402);
    EXPECT_EQ(display.focus_ids, (std::vector<int>{402, 401, 400, 400, 401, 402})) << "Next on no entry stays";
    EXPECT_EQ(display.keys_left(), 0u);
}

TEST_F(RecordListTest, EntriesForNewRecordsEndWithTheirIdsAndNoSelectedId)
{
    store("vdomain/alpha", "PCONFIG_NAME=alpha\nPCONFIG_DESC=First\n");
    // Records come first and the new entries after them, so DOWN from alpha lands on whichever
    // entry options put first: [New] with 3, the wizard with 2.
    const struct {
        int options;
        std::vector<int32_t> keys;
        int result;
        std::vector<std::string> entries;
    } cases[] = {
        {1, {DOWN, RET}, 414, {"First (" + short_host() + ":alpha)", "[New]"}},
        {2, {DOWN, RET}, 415, {"First (" + short_host() + ":alpha)", "[New From Wizard]"}},
        {3, {DOWN, DOWN, RET}, 415, {"First (" + short_host() + ":alpha)", "[New]", "[New From Wizard]"}},
        {3, {DOWN, RET}, 414, {"First (" + short_host() + ":alpha)", "[New]", "[New From Wizard]"}},
        {3, {RET}, 400, {"First (" + short_host() + ":alpha)", "[New]", "[New From Wizard]"}},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.options);
        auto list = make_list(c.options);
        shown.clear();
        read_entries();
        for (int32_t k : c.keys)
            keys({k});
        EXPECT_EQ(list->show(), c.result);
        EXPECT_EQ(shown, c.entries);
        EXPECT_EQ(list->get_selected_id(), c.result == 400 ? host() + ":vdomain/alpha" : "");
    }
}

TEST_F(RecordListTest, TheDeleteKeyEndsOnlyOnARecordAndOnlyWhenAllowed)
{
    store("vdomain/alpha", "PCONFIG_NAME=alpha\n");
    // Where F6 is not accepted it is read and ignored, and the list stays up until RIGHT, RIGHT
    // and RET reach Cancel. Leftover keys would show that it had ended early.
    const struct {
        const char* what;
        int options;
        std::vector<int32_t> keys;
        int result;
        const char* selected;
    } cases[] = {
        {"allowed, on the record", 5, {F6}, 417, "vdomain/alpha"},
        {"allowed, on [New]", 5, {DOWN, F6, RIGHT, RIGHT, RET}, 402, ""},
        {"not allowed", 1, {F6, RIGHT, RIGHT, RET}, 402, ""},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        auto list = make_list(c.options);
        for (int32_t k : c.keys)
            keys({k});
        EXPECT_EQ(list->show(), c.result);
        EXPECT_EQ(display.keys_left(), 0u);
        EXPECT_EQ(list->get_selected_id(), *c.selected != '\0' ? host() + ":" + c.selected : std::string());
        EXPECT_EQ(stored("vdomain/alpha"), "PCONFIG_NAME=alpha\n") << "the list deletes nothing itself";
    }
}

TEST_F(RecordListTest, TheOnlyRecordIsChosenAtOnceUnderFlagTwoUnlessNewEntriesAreOffered)
{
    store("vdomain/alpha", "PCONFIG_NAME=alpha\n");
    auto list = make_list(0, pconfig_question::FILTER_UNNAMED, 2);
    EXPECT_EQ(list->show(), 400) << "no key read";
    EXPECT_EQ(list->get_selected_id(), host() + ":vdomain/alpha");
    // No key was awaited, so no focus was recorded. The count of 3 below therefore belongs to the
    // second list alone.
    EXPECT_TRUE(display.focus_ids.empty());

    auto offering = make_list(1, pconfig_question::FILTER_UNNAMED, 2);
    keys({RIGHT, RIGHT, RET});
    EXPECT_EQ(offering->show(), 402);
    EXPECT_EQ(display.focus_ids.size(), 3u) << "the list was shown";

    store("schj/one", "PCONFIG_NAME=one\n");
    store("schj/two", "PCONFIG_NAME=two\n");
    // The same object, still under flag 2, is pointed at another group, so the automatic choice
    // has to be decided anew at each show().
    list->set_group((host() + ":schj").c_str());
    keys({RIGHT, RIGHT, RET});
    EXPECT_EQ(list->show(), 402) << "two records: the list is shown";
}

TEST_F(RecordListTest, ListingFiltersLeaveOutWhatTheySay)
{
    store("schj/daily", "PCONFIG_NAME=daily\nPCONFIG_DESC=Daily\n");
    store("schj/volution", "PCONFIG_NAME=volution\nPCONFIG_DESC=Volution\nSCHJ_VOLUTION=YES\n");
    // Filter 8 leaves out the job with SCHJ_VOLUTION=YES, and 10, which is 8 and 2 together, does
    // the same here. Filter 1 leaves out both jobs.
    const struct {
        int filter;
        std::vector<std::string> entries;
    } cases[] = {
        {0, {"daily: Daily (Disabled)", "volution: Volution (Disabled)"}},
        {8, {"daily: Daily (Disabled)"}},
        {10, {"daily: Daily (Disabled)"}},
        {1, {}},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.filter);
        pconfig_question list((host() + ":schj").c_str(), "Next", "Prev", "Cancel", 0, c.filter, 0);
        std::vector<std::string> seen;
        display.probe = [&] { seen = items(widget<listbox>(LIST, 400)); };
        keys({RIGHT, RIGHT, RET});
        EXPECT_EQ(list.show(), 402);
        // The order of the entries is not part of this test, so they are sorted before the
        // comparison.
        std::sort(seen.begin(), seen.end());
        EXPECT_EQ(seen, c.entries);
    }
}

TEST_F(RecordListTest, DamagedRecordFilesAreListedOrPassedOverWithoutACrash)
{
    store("vdomain/alpha", "PCONFIG_NAME=alpha\n");
    store("vdomain/noname", "VDOM_INCLUDE=/home\n");
    store("vdomain/junk", "this is not a record\n=\n\"unbalanced\nPCONFIG_NAME=\nexport\n\x01\x02\n");
    store("vdomain/empty", "");
    auto list = make_list(0);
    read_entries();
    // All four files get an entry, even the empty one and those without a name. Three DOWN reach
    // the last entry whatever the order, which is why only the machine and group of the chosen id
    // are checked.
    keys({DOWN, DOWN, DOWN, RET});
    EXPECT_EQ(list->show(), 400);
    EXPECT_EQ(shown.size(), 4u);
    EXPECT_NE(std::string(list->get_selected_id()).find(host() + ":vdomain/"), std::string::npos);
}

TEST_F(RecordListTest, TheMachineLineNamesTheListsOwnMachine)
{
    store("vdomain/alpha", "PCONFIG_NAME=alpha\n");
    auto list = make_list(4);
    std::string machine_line, hint_line, prompt, title;
    display.probe = [&] {
        kTLW* w = window(LIST);
        std::vector<std::string> labels;
        // Labels are picked by class and taken in child order: the prompt, the word Machine:, its
        // name, then the hint. The hint label stays in place with an empty text when deleting is
        // off.
        for (int i = 0; i < w->children()->count(); ++i)
            if (dynamic_cast<label*>(w->children()->at(i)) != nullptr)
                labels.push_back(uitest::label_text(w->children()->at(i)));
        ASSERT_GE(labels.size(), 4u);
        prompt = labels[0];
        machine_line = labels[1] + " " + labels[2];
        hint_line = labels[3];
        title = w->state().title != nullptr ? w->state().title : "";
    };
    list->set_machine("elsewhere");
    keys({RIGHT, RIGHT, RET});
    EXPECT_EQ(list->show(), 402);
    EXPECT_EQ(machine_line, "Machine: elsewhere") << "not the machine of the group";
    EXPECT_EQ(hint_line, "Press F6 Or CTRL-X To Delete");
    EXPECT_EQ(prompt, "Please Select The Backup Domain To Use");
    EXPECT_EQ(title, "Select Backup Domain");

    list->set_list_options(0);
    keys({RIGHT, RIGHT, RET});
    EXPECT_EQ(list->show(), 402);
    EXPECT_EQ(hint_line, "") << "no delete key, no hint";
}

// --- the record of an id ---

TEST_F(RecordListTest, AnIdGivesARecordOfTheClassItsGroupNamesInAnyCase)
{
    const struct {
        const char* group;
        bool (*is_kind)(pconfig*);
    } cases[] = {
        {"vdomain", [](pconfig* r) { return dynamic_cast<vdomain*>(r) != nullptr; }},
        {"VDomain", [](pconfig* r) { return dynamic_cast<vdomain*>(r) != nullptr; }},
        {"vsequence", [](pconfig* r) { return dynamic_cast<vsequence*>(r) != nullptr; }},
        {"NOTIFIER", [](pconfig* r) { return dynamic_cast<notifier*>(r) != nullptr; }},
        {"schj", [](pconfig* r) { return dynamic_cast<scheduledjob*>(r) != nullptr; }},
        {"defaults", [](pconfig* r) { return dynamic_cast<vdomain*>(r) == nullptr; }},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.group);
        // No file x is stored in this test, so the class can follow from the group alone, compared
        // without regard to case.
        pconfig* record = pcinstance::instantiate((host() + ":" + c.group + "/x").c_str());
        ASSERT_NE(record, nullptr);
        EXPECT_TRUE(c.is_kind(record));
        pconfig::free_pconfig(record);
    }
}

TEST_F(RecordListTest, AnIdWithoutOrWithAnUnknownGroupIsAnInternalError)
{
    // The call ends the process with status 44, so it runs in a child process. This message quotes
    // the whole id, the next one only the group, already in lower case.
    EXPECT_EXIT(pcinstance::instantiate((host() + ":lonely").c_str()), testing::ExitedWithCode(44),
                "pcinstance::instantiate\\(\\): ixerr: no group '.*:lonely'");
    EXPECT_EXIT(pcinstance::instantiate((host() + ":Strange/x").c_str()), testing::ExitedWithCode(44),
                "pcinstance::instantiate\\(\\): ixerr: unknown group 'strange'");
}

}  // namespace
}  // namespace dialogs_test
