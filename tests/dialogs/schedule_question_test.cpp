// The scheduled-job dialog: times, days and media lists both ways, the
// simple and full views, a schedule completed through the device and
// sequence selections, Cancel and Prev anywhere leaving the schedule and
// its files as they were, the notices and the notification question, the
// save with its crontab line, and damaged or unusable input.
#include <gtest/gtest.h>

#include <functional>
#include <ctime>
#include <map>

#include "dialogs/schedule_advanced.h"
#include "dialogs/schedule_question.h"
#include "dialogs/setup_question.h"
#include "dialogs_fixture.h"
#include "resource/resource.h"
#include "schjob/scheduledjob.h"
#include "widgets/label.h"

namespace dialogs_test {
namespace {

// The names by which window() finds the shown windows: the schedule editor, the device list and
// the sequence list.
constexpr const char* FORM = "scheduledjob_question";
constexpr const char* DEVICES = "setup_question";
constexpr const char* LIST = "pconfig_question";
// A line that belongs to no schedule. SetUp installs it, and later checks compare it byte for byte
// to see that a save or a cancelled dialog leaves the rest of the crontab alone.
const std::string FOREIGN = "17 3 * * * /usr/bin/backup-etc --quiet\n";
using sq = scheduledjob_question;

class ScheduleTest : public DialogTest {
public:
    void SetUp() override
    {
        // The base fixture goes first; the records and the display used below rely on it.
        DialogTest::SetUp();
        vorntest::set_up_local_records({"vdomain", "vsequence", "notifier", "defaults", "schj", "schent", "action",
                                        "vjob", "checklist", "asyncn"});
        store("defaults/default", "ENABLE_OVERFLOW=NO\n");
        store("vdomain/etc", "PCONFIG_NAME=etc\n");
        // The sequence names its domain, which is how the editor can show vdomain/etc for a
        // schedule that has just the sequence set.
        store("vsequence/daily", "PCONFIG_NAME=daily\nVSEQ_VDOMAIN=vdomain/etc\n");
        // Removing an absent crontab fails with a message, so the status is ignored and stderr
        // dropped. The next command then leaves exactly one line, which lets crontab() be compared
        // as a whole.
        vorntest::sh("crontab -r 2>/dev/null");
        ASSERT_EQ(vorntest::sh("crontab -", FOREIGN).status, 0);
        // The hook that drives the queued actions: run_actions works out from the keys still
        // unread which of them are due.
        display.probe = [this] { run_actions(); };
    }
    void TearDown() override
    {
        for (pconfig* r : held)
            pconfig::free_pconfig(r);
        vorntest::sh("crontab -r 2>/dev/null");
        DialogTest::TearDown();
    }
    static std::string crontab() { return vorntest::sh("crontab -l 2>/dev/null").out; }

    // A new schedule "nightly" of this machine with a resource and the
    // sequence "daily", so that the editor shows at once.
    scheduledjob* schedule(const char* name = "nightly")
    {
        // An empty name gives an unnamed schedule, which the test of the missing name relies on.
        scheduledjob* s = scheduledjob::get_scheduledjob(name);
        // The fixture frees the record in TearDown, so a test must not free it and can go on
        // reading it after the dialog has returned.
        held.push_back(s);
        s->set_value(pconfig::KEY_MACH, host().c_str(), 0);
        // Without a resource and a sequence the dialog would open the device and sequence lists
        // first, and the keys scripted for the editor would go to the wrong window.
        s->set_job_value(vjob::KEY_RESOURCE1, (host() + ":tape!t1").c_str());
        s->set_job_value(vjob::KEY_VSEQUENCE, "vsequence/daily");
        return s;
    }
    // Keeps an unset value apart from an empty one in the comparisons, and avoids building a
    // std::string from a null pointer, which is undefined.
    static std::string value(const char* v) { return v != nullptr ? v : "(unset)"; }

    // Scripted keys with actions between them: an action runs when the
    // keys before it have been read, just before the next one.
    void keys(std::initializer_list<int32_t> k)
    {
        // The count must follow what the display was given. Keys scripted on the display directly,
        // past this method, would shift the moment at which later actions run.
        display.script(k);
        scripted_ += k.size();
    }
    void type(const std::string& text)
    {
        // Through unsigned char, a byte above 127 becomes a positive key code even where plain
        // char is signed.
        for (unsigned char c : text)
            keys({static_cast<int32_t>(c)});
    }
    // Files the action under the number of keys scripted so far. For example, press() on a fresh
    // script stores its focus action under 0 and then adds Enter as key 1, so an action queued
    // next is stored under 1. Actions with the same number run in the order they were queued.
    void then(std::function<void()> action) { actions_[scripted_].push_back(std::move(action)); }
    // The focus to a widget of the shown window of unit (the index-th of
    // that id), then Enter or the text typed.
    void focus(const char* unit, int id, int index = 0)
    {
        // The lookup has to wait for the action, since the window does not exist yet while the
        // test is writing its script. The capture is by value because the parameters are gone by
        // then; unit is kept as a pointer, so pass a literal or a constant.
        then([=] {
            kTLW* w = window(unit);
            // A failed ASSERT leaves just this action. The keys scripted after it are still read,
            // so one missing window can bring further failures behind it.
            ASSERT_NE(w, nullptr) << unit;
            std::vector<kwidget*> all = widgets_of(w, id);
            ASSERT_LT(static_cast<size_t>(index), all.size()) << id;
            w->set_focus(all[index]);
        });
    }
    void press(const char* unit, int id)
    {
        // Focus first, then the key: the action is stored under the count before Enter and so runs
        // ahead of it.
        focus(unit, id);
        keys({RET});
    }
    // A text field emptied and typed into.
    void fill(int id, const std::string& text)
    {
        focus(FORM, id);
        // Queued behind the focus action under the same count, so both are done before the first
        // typed character is read. Without the emptying, the text would be added to what the field
        // already holds.
        then([=] { widget<textbox>(FORM, id)->set_text("", 0); });
        type(text);
    }
    void day(int weekday, int32_t key)
    {
        // The seven day boxes share one id, so the weekday is the index among them: 0 is Sunday, 6
        // is Saturday.
        focus(FORM, sq::FIELD_DAY, weekday);
        keys({key});
    }
    // Every widget of that id in the window's tree, breadth first.
    static std::vector<kwidget*> widgets_of(kTLW* top, int id)
    {
        // The vector is both the queue and the list of visited widgets. It grows inside the loop,
        // so it is walked by index; an iterator would be invalidated by push_back. A null top
        // gives an empty result, because it is never dereferenced and the cast of null yields
        // null.
        std::vector<kwidget*> queue{top}, found;
        for (size_t i = 0; i < queue.size(); ++i) {
            // The window itself is left out even if it has the wanted id.
            if (queue[i] != top && queue[i]->get_id() == id)
                found.push_back(queue[i]);
            if (auto* frame = dynamic_cast<kframe*>(queue[i]))
                for (int c = 0; c < frame->children()->count(); ++c)
                    queue.push_back(frame->children()->at(c));
        }
        return found;
    }
    static std::vector<checkbox*> day_boxes()
    {
        std::vector<checkbox*> boxes;
        // Without a shown form the list is empty, so days_shown() gives an empty string instead of
        // failing.
        if (kTLW* w = window(FORM))
            for (kwidget* k : widgets_of(w, sq::FIELD_DAY))
                boxes.push_back(static_cast<checkbox*>(k));
        return boxes;
    }
    // The day boxes' states and letters as the window shows them.
    static std::string days_shown()
    {
        std::string text;
        // One digit for each box, Sunday first: 0 blank, 1 master, 2 differential, 3 incremental.
        // The days N,M,D,I,M,M,N read "0123110".
        for (checkbox* b : day_boxes())
            text += std::to_string(b->get_state());
        return text;
    }
    // A label of the form shown with that text.
    static bool label_shown(const std::string& text)
    {
        kTLW* top = window(FORM);
        if (top == nullptr)
            return false;
        // Labels and media text boxes share the id 1000, so the type is tested before label_text()
        // is called. A label that exists but is hidden does not count, which is how the tests tell
        // the views apart.
        for (kwidget* k : widgets_of(top, 1000))
            if (dynamic_cast<label*>(k) != nullptr && k->is_shown() && uitest::label_text(k) == text)
                return true;
        return false;
    }
    // Saves a tape resource of this machine so that the device list has something to choose, then
    // refreshes the cached copy. Call it before taking the all_records() snapshot, or the new file
    // would show up as a difference.
    static resource* tape(const std::string& name)
    {
        resource* r = resource::get_resource(host() + ":tape!" + name);
        r->set_rtype(RTYPE_TAPE);
        r->set_name(name.c_str());
        r->set_desc("a tape");
        r->set_dnode("/dev/d0");
        r->set_nrnode("/dev/n0");
        EXPECT_EQ(r->save(), 0);
        r->recache_resource();
        return r;
    }

    // Records to be freed in TearDown; a test that gets a schedule without schedule() must add it
    // here itself.
    std::vector<pconfig*> held;

private:
    void run_actions()
    {
        // Keys scripted in total minus keys unread gives keys read. With 8 scripted and 3 left, 5
        // have been read and the actions stored under 5 are due.
        const size_t read = scripted_ - display.keys_left();
        auto it = actions_.find(read);
        if (it == actions_.end())
            return;
        // Taken out of the map before running, so that a nested call of the probe from within an
        // action finds nothing and does not run the same actions twice. It also keeps the loop
        // valid if an action queues another one.
        std::vector<std::function<void()>> due = std::move(it->second);
        actions_.erase(it);
        for (auto& a : due)
            a();
    }
    // Runs on over several dialogs of one test and is never reset, as the keys of the map are
    // totals too.
    size_t scripted_ = 0;
    std::map<size_t, std::vector<std::function<void()>>> actions_;
};

TEST(ScheduleTime, TwentyFourHourTimesOnly)
{
    const struct {
        const char* text;
        // The expected result of check_time: 1 for a refused text, 0 for an accepted one. Either
        // side of the colon may be empty, but exactly one colon is required, and a number too long
        // for an integer is refused like any other out of range.
        int refused;
    } cases[] = {{"7:5", 0},   {"23:59", 0}, {"00:00", 0}, {":30", 0},  {"7:", 0},    {":", 0},
                 {"24:00", 1}, {"12:60", 1}, {"12", 1},    {"", 1},     {"1:2:3", 1}, {"99999999999999999999:1", 1},
                 {"-1:00", 1}, {"1 :00", 1}};
    for (const auto& c : cases)
        EXPECT_EQ(sq::check_time(c.text), c.refused) << c.text;
    EXPECT_EQ(sq::check_time(nullptr), 1);
    EXPECT_STREQ(sq::none_if_empty(""), "NONE");
    EXPECT_STREQ(sq::none_if_empty(nullptr), "NONE");
    EXPECT_STREQ(sq::none_if_empty("lp1"), "lp1");
}

TEST_F(ScheduleTest, TimesAreStoredAsTypedAndAnEmptyHourOrMinuteAsZero)
{
    const struct {
        const char* typed;
        bool refused;
        // Stored as typed: "7:5" stays 7 and 5 without padding, while an empty side becomes "00".
        const char* hour, *minute;  // stored; null: as before
    } cases[] = {
        {"7:5", false, "7", "5"},    {":30", false, "00", "30"}, {"7:", false, "7", "00"},
        {"24:00", true, nullptr, nullptr}, {"12:60", true, nullptr, nullptr}, {"12", true, nullptr, nullptr},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.typed);
        scheduledjob* s = schedule();
        // Read before the dialog runs, since a refused time followed by Cancel must leave exactly
        // these values.
        const std::string hour = value(s->get_schent_value(sched_ent::KEY_HOUR)),
                          minute = value(s->get_schent_value(sched_ent::KEY_MINUTE));
        sq dialog(s, "Save", "", "Cancel", 0);
        // The actions write to these locals by reference, so show() has to be called in the same
        // scope. The -1 cannot be mistaken for a widget id that was read.
        int notices = 0, focus_after = -1;
        fill(sq::FIELD_TIME, c.typed);
        press(FORM, RESULT_NEXT);
        if (c.refused) {
            // Runs after Enter on the Next button and before the key that answers the notice, the
            // one moment at which the notice is open.
            then([&] {
                notices += window("infoquestion") != nullptr;
            });
            keys({RET});  // Retry
            // Must be queued before the press below. Both are due after the same key, and the
            // press moves the focus to the Cancel button.
            then([&] { focus_after = uitest::focus_id(); });
            press(FORM, RESULT_EXIT);
        }
        // The result follows the button: 400 for Next, 401 for Prev, 402 for Cancel.
        EXPECT_EQ(dialog.show(), c.refused ? 402 : 400);
        // A leftover key would mean that the dialog closed earlier than the script expects.
        EXPECT_EQ(display.keys_left(), 0u);
        EXPECT_EQ(value(s->get_schent_value(sched_ent::KEY_HOUR)), c.hour != nullptr ? c.hour : hour);
        EXPECT_EQ(value(s->get_schent_value(sched_ent::KEY_MINUTE)), c.minute != nullptr ? c.minute : minute);
        if (c.refused) {
            EXPECT_EQ(notices, 1);
            EXPECT_EQ(focus_after, sq::FIELD_TIME) << "the refused time gets the focus";
        }
    }
}

TEST_F(ScheduleTest, DaysAreShownAndStoredByViewAndType)
{
    const struct {
        const char* what;
        int flags;
        const char* advanced, *iso9660, *btypes;
        std::vector<std::pair<int, int32_t>> typed;  // weekday, key
        const char* shown;                          // box states after the keys, Sunday first
        const char* saved_btypes, *saved_wday, *saved_advanced;
    } cases[] = {
        {"full view", 0, "NO", "NO", "N,M,D,I,M,M,N", {}, "0123110", "N,M,D,I,M,M,N", "1,2,3,4,5", "YES"},
        {"full view, keys", 0, "NO", "NO", "N,M,M,M,M,M,N", {{0, 'i'}, {3, 'd'}, {5, ' '}, {6, 'm'}}, "3112121",
         "I,M,M,D,M,D,M", "0,1,2,3,4,5,6", "YES"},
        {"all masters", 0, "YES", "NO", "M,N,N,N,N,N,M", {}, "1000001", "M,N,N,N,N,N,M", "0,6", "NO"},
        {"simple view", sq::FLAG_SIMPLE, "NO", "NO", "N,M,D,I,M,M,N", {{0, 'x'}}, "1111110", "M,M,M,M,M,M,N",
         "0,1,2,3,4,5", "NO"},
        {"advanced in the simple mode", sq::FLAG_SIMPLE, "YES", "NO", "N,D,N,N,N,N,N", {}, "0200000",
         "N,D,N,N,N,N,N", "1", "YES"},
        {"ISO9660", 0, "NO", "YES", "N,M,D,I,N,N,N", {{4, ' '}}, "0111100", "N,M,M,M,M,N,N", "1,2,3,4", "NO"},
        {"damaged letters", 0, "NO", "NO", "Q,,m,M,D", {}, "0001200", "N,N,N,M,D,N,N", "3,4", "YES"},
        {"more than seven", 0, "NO", "NO", "M,M,M,M,M,M,M,D,I", {}, "1111111", "M,M,M,M,M,M,M", "0,1,2,3,4,5,6",
         "NO"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        forget_page_widgets();  // every day box starts blank
        scheduledjob* s = schedule();
        s->set_value(scheduledjob::KEY_ADVANCED, c.advanced, 0);
        s->set_value(scheduledjob::KEY_ISO9660, c.iso9660, 0);
        s->set_value(scheduledjob::KEY_BTYPES, c.btypes, 0);
        sq dialog(s, "Save", "", "Cancel", 0);
        dialog.set_flags(c.flags);
        std::string shown, letters_hint;
        // Runs before the first key. The states read here are overwritten below; the hint of the
        // Monday box stays and tells which kind of box was built.
        then([&] {
            shown = days_shown();
            letters_hint = day_boxes().at(1)->get_status_text();
        });
        for (const auto& [weekday, key] : c.typed)
            day(weekday, key);
        // Queued ahead of the press, so it sees the boxes after the last typed key while the form
        // is still open.
        then([&] { shown = days_shown(); });
        press(FORM, RESULT_NEXT);
        EXPECT_EQ(dialog.show(), 400);
        EXPECT_EQ(display.keys_left(), 0u);
        EXPECT_EQ(shown, c.shown);
        // Check boxes without letters are expected in the simple mode unless the schedule is
        // marked advanced, and for ISO9660 in either mode.
        const bool masters = c.flags == sq::FLAG_SIMPLE && std::string(c.advanced) == "NO";
        const bool iso = std::string(c.iso9660) == "YES";
        EXPECT_EQ(letters_hint, masters || iso ? "If checked, a Master (Full) Backup Will Be Performed"
                                               : "Select (M)aster, (D)ifferential, (I)ncremental, or Blank (No Backup)");
        EXPECT_EQ(value(s->get_value(scheduledjob::KEY_BTYPES)), c.saved_btypes);
        EXPECT_EQ(value(s->get_schent_value(sched_ent::KEY_WDAY)), c.saved_wday);
        EXPECT_EQ(value(s->get_value(scheduledjob::KEY_ADVANCED)), c.saved_advanced);
        // The schedule runs by weekday, so day of month and month have to stay open.
        EXPECT_EQ(value(s->get_schent_value(sched_ent::KEY_MDAY)), "*");
        EXPECT_EQ(value(s->get_schent_value(sched_ent::KEY_MONTH)), "*");
    }
}

TEST_F(ScheduleTest, MediaListsAreShownWithAChangerOnlyAndAlwaysWritten)
{
    const struct {
        const char* what;
        const char* changer, *type, *lists;
        std::vector<std::string> shown;
        const char* typed_monday;
        const char* saved;
    } cases[] = {
        {"changer", "YES", "WEEKDAY", "st0;st1,st2;;st3;st4;st5;st6;st7", {"st0", "st1,st2", "", "st3", "st4", "st5", "st6"},
         "e9", "st0;e9;;st3;st4;st5;st6"},
        {"no changer", "NO", "WEEKDAY", "a;b", {"a", "b", "", "", "", "", ""}, nullptr, "a;b;;;;;"},
        {"another list type", "YES", "DAILY", "a;b", {"", "", "", "", "", "", ""}, nullptr, ";;;;;;"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        scheduledjob* s = schedule();
        s->set_job_value("VJOB_USE_CHANGER", c.changer);
        s->set_job_value("VJOB_JML_TYPE", c.type);
        s->set_job_value("VJOB_JMEDIALIST", c.lists);
        sq dialog(s, "Save", "", "Cancel", 0);
        std::vector<std::string> shown;
        int visible = 0;
        then([&] {
            // The labels with the same id are skipped by the cast, which leaves the seven media
            // fields in the order of the days.
            for (kwidget* k : widgets_of(window(FORM), 1000))
                if (auto* t = dynamic_cast<textbox*>(k)) {
                    shown.push_back(t->get_edit_buffer());
                    visible += t->is_shown();
                }
        });
        if (c.typed_monday != nullptr) {
            // The media fields are the text boxes of id 1000, Sunday first.
            then([&] {
                std::vector<textbox*> media;
                for (kwidget* k : widgets_of(window(FORM), 1000))
                    if (auto* t = dynamic_cast<textbox*>(k))
                        media.push_back(t);
                media.at(1)->set_text("", 0);
                window(FORM)->set_focus(media.at(1));
            });
            type(c.typed_monday);
        }
        press(FORM, RESULT_NEXT);
        EXPECT_EQ(dialog.show(), 400);
        EXPECT_EQ(display.keys_left(), 0u);
        EXPECT_EQ(shown, c.shown);
        EXPECT_EQ(visible, std::string(c.changer) == "YES" ? 7 : 0);
        // The media settings belong to the jobs, so the three jobs of the schedule must carry the
        // same ones.
        for (int type = 0; type < 3; ++type) {
            EXPECT_EQ(value(s->get_job_of_type(type)->get_value("VJOB_JMEDIALIST")), c.saved) << type;
            EXPECT_EQ(value(s->get_job_of_type(type)->get_value("VJOB_JML_TYPE")), "WEEKDAY") << type;
            EXPECT_EQ(value(s->get_job_of_type(type)->get_value("VJOB_USE_CHANGER")), c.changer) << type;
        }
    }
}

TEST_F(ScheduleTest, AScheduleWithoutResourceOrSequenceIsCompletedFirstAndPrevStepsBack)
{
    tape("t1");
    scheduledjob* s = scheduledjob::get_scheduledjob("");
    held.push_back(s);
    s->set_value(pconfig::KEY_MACH, host().c_str(), 0);
    // Taken after the tape was saved and before a dialog runs, so that a difference can come from
    // the dialog alone.
    const std::string before = all_records();
    {
        sq dialog(s, "Next", "Prev", "Cancel", 2);
        std::vector<std::string> seen;
        // Records which selection is open at this point of the script. The order shows the way
        // back: devices, sequences, then devices again after Prev.
        const auto note = [&] { then([&] { seen.push_back(window(DEVICES) ? "devices" : window(LIST) ? "sequences" : "?"); }); };
        note();
        keys({RET});  // the tape
        note();
        press(LIST, RESULT_PREV);
        note();
        press(DEVICES, RESULT_PREV);
        EXPECT_EQ(dialog.show(), 401);
        EXPECT_EQ(display.keys_left(), 0u);
        EXPECT_EQ(seen, (std::vector<std::string>{"devices", "sequences", "devices"}));
        // The tape had been chosen before going back, so leaving by Prev has to take that choice
        // out of the schedule again.
        EXPECT_EQ(s->get_job_value(vjob::KEY_RESOURCE1), nullptr) << "restored";
        EXPECT_EQ(all_records(), before);
    }
    // Chosen both: the editor shows them and Next saves the schedule.
    sq dialog(s, "Next", "Prev", "Cancel", 2);
    keys({RET});       // the tape
    keys({RET});       // the sequence "daily"
    std::string sequence, domain, primary;
    then([&] {
        // The chosen sequence comes with its machine in front, and the domain is found through the
        // sequence. The tape is shown, and saved below, with the short host name.
        sequence = label_shown(host() + ":vsequence/daily") ? "shown" : "";
        domain = label_shown(host() + ":vdomain/etc") ? "shown" : "";
        primary = label_shown(short_host() + ":tape!t1") ? "shown" : "";
    });
    fill(sq::FIELD_NAME, "weekly");
    press(FORM, RESULT_NEXT);
    EXPECT_EQ(dialog.show(), 400);
    EXPECT_EQ(display.keys_left(), 0u);
    EXPECT_EQ(sequence + domain + primary, "shownshownshown");
    // The jobs are named after the schedule with a suffix for their type, so the name typed in the
    // editor decides which files are written.
    EXPECT_EQ(stored_value("vjob/weekly_master", "VJOB_VSEQUENCE"), host() + ":vsequence/daily");
    EXPECT_EQ(stored_value("vjob/weekly_increm", "VJOB_RESOURCE1"), short_host() + ":tape!t1");
    // No day was touched: these are the days a new schedule starts with, masters from Monday to
    // Friday.
    EXPECT_EQ(stored_value("schj/weekly", "SCHJ_BTYPES"), "N,M,M,M,M,M,N");
}

TEST_F(ScheduleTest, AnUnreachableMachineInTheDeviceListIsAnErrorAndNothingIsSaved)
{
    tape("t1");
    scheduledjob* s = scheduledjob::get_scheduledjob("");
    held.push_back(s);
    s->set_value(pconfig::KEY_MACH, host().c_str(), 0);
    const std::string before = all_records();
    sq dialog(s, "Next", "Prev", "Cancel", 2);
    // The list's machine field: another machine, which cannot be reached.
    focus(DEVICES, setup_question::MACHINE_FIELD);
    then([&] { widget<textbox>(DEVICES, setup_question::MACHINE_FIELD)->set_text("", 0); });
    // The top level domain .invalid is reserved and never resolves, so the result does not depend
    // on the network the test runs in.
    type("no-such-host.invalid");
    keys({RET});
    std::string status;
    // Starts with a marker because the expected list is empty; otherwise an action that never ran
    // would pass the check.
    std::vector<std::string> listed{"(not read)"};
    then([&] {
        status = setup_question::status_line();
        listed = items(widget<listbox>(DEVICES, setup_question::LIST_ID));
    });
    // The list is empty, so Next has no resource to take and brings up a notice. Choosing Exit
    // there ends the whole dialog with 402, not just the notice.
    press(DEVICES, RESULT_NEXT);  // a resource must be chosen
    press("infoquestion", RESULT_EXIT);
    EXPECT_EQ(dialog.show(), 402);
    EXPECT_EQ(display.keys_left(), 0u);
    EXPECT_EQ(status, " ERROR: Machine Is Down ");
    EXPECT_EQ(listed, std::vector<std::string>{});
    EXPECT_EQ(s->get_job_value(vjob::KEY_RESOURCE1), nullptr);
    EXPECT_EQ(all_records(), before);
    EXPECT_EQ(crontab(), FOREIGN);
}

TEST_F(ScheduleTest, CancelOrPrevAnywhereLeavesTheScheduleAndItsFilesAsTheyWere)
{
    tape("t1");
    scheduledjob* s = schedule();
    // An enabled schedule has a crontab line, so the test can also see that the line is neither
    // removed nor rewritten.
    s->set_schent_value(sched_ent::KEY_ENABLED, "YES");
    ASSERT_EQ(s->save(), 0);
    const std::string records = all_records(), tab = crontab();
    ASSERT_NE(tab.find(":schent/nightly "), std::string::npos) << tab;
    const struct {
        const char* what;
        // Queues the way out; it is called after the common edits have been queued, so its keys
        // come last.
        std::function<void(ScheduleTest&)> script;
        int result;
    } cases[] = {
        {"Cancel in the editor", [](ScheduleTest& t) { t.press(FORM, RESULT_EXIT); }, 402},
        {"Prev in the editor", [](ScheduleTest& t) { t.press(FORM, RESULT_PREV); }, 401},
        {"Cancel in the sequence list",
         [](ScheduleTest& t) {
             t.press(FORM, sq::BUTTON_SEQUENCE);
             t.press(LIST, RESULT_EXIT);
         },
         402},
        {"Cancel in the device list",
         [](ScheduleTest& t) {
             t.press(FORM, sq::BUTTON_RESOURCE);
             t.press(DEVICES, RESULT_EXIT);
         },
         402},
        {"Cancel in the advanced properties, then in the editor",
         [](ScheduleTest& t) {
             t.press(FORM, sq::BUTTON_ADVANCED);
             t.press("scheduledjob_advanced", RESULT_EXIT);
             t.press(FORM, RESULT_EXIT);
         },
         402},
        {"Next in the advanced properties, then Prev in the editor",
         [](ScheduleTest& t) {
             t.press(FORM, sq::BUTTON_ADVANCED);
             t.press("scheduledjob_advanced", RESULT_NEXT);
             t.press(FORM, RESULT_PREV);
         },
         401},
        {"Prev in the sequence list, then Cancel in the editor",
         [](ScheduleTest& t) {
             t.press(FORM, sq::BUTTON_SEQUENCE);
             t.press(LIST, RESULT_PREV);
             t.press(FORM, RESULT_EXIT);
         },
         402},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        // The cases share one schedule, so each of them also depends on the one before having
        // restored it.
        sq dialog(s, "Next", "Prev", "Cancel", 2);
        // Changed everywhere first: the time, a day, the name, no changer.
        fill(sq::FIELD_TIME, "4:15");
        day(0, 'i');
        fill(sq::FIELD_NAME, "renamed");
        c.script(*this);
        EXPECT_EQ(dialog.show(), c.result);
        EXPECT_EQ(display.keys_left(), 0u);
        // The hour a new schedule starts with, not the 4 that was typed.
        EXPECT_EQ(value(s->get_schent_value(sched_ent::KEY_HOUR)), "23");
        EXPECT_EQ(value(s->get_value(scheduledjob::KEY_BTYPES)), "N,M,M,M,M,M,N");
        EXPECT_EQ(value(s->get_value(pconfig::KEY_NAME)), "nightly");
        EXPECT_EQ(all_records(), records);
        EXPECT_EQ(crontab(), tab);
    }
}

TEST_F(ScheduleTest, CancelAfterAFailedSaveLeavesTheStoredScheduleAsItWas)
{
    tape("t1");
    scheduledjob* s = schedule();
    s->set_schent_value(sched_ent::KEY_ENABLED, "YES");
    ASSERT_EQ(s->save(), 0);
    const std::string tab = crontab();
    sq dialog(s, "Next", "Prev", "Cancel", 2);
    fill(sq::FIELD_TIME, "4:15");
    // Clears the boxes directly, without keys. The schedule is enabled, so having no day left
    // makes the save fail.
    then([] {
        for (checkbox* b : day_boxes())
            b->set_state(0);
    });
    press(FORM, RESULT_NEXT);  // enabled on no day: the save fails
    keys({RET});               // the message
    press(FORM, RESULT_EXIT);
    EXPECT_EQ(dialog.show(), 402);
    EXPECT_EQ(display.keys_left(), 0u);
    EXPECT_EQ(crontab(), tab);
    // The stored entry still has the old hour and days, though the failed save was given 4:15 and
    // no days.
    EXPECT_EQ(stored_value("schent/nightly", "SCHENT_HOUR"), "23");
    EXPECT_EQ(stored_value("schent/nightly", "SCHENT_WDAY"), "1,2,3,4,5");
    EXPECT_EQ(stored_value("schj/nightly", "SCHJ_BTYPES"), "N,M,M,M,M,M,N");
}

TEST_F(ScheduleTest, NextSavesTheScheduleWithItsCrontabLineEnabledOrDisabled)
{
    scheduledjob* s = schedule();
    const struct {
        // The cases build on each other, as a space toggles the box of the same schedule: it goes
        // on, then off, and with no key it stays off. Their order matters.
        int32_t enabled_key;  // on the Enabled box; 0 none
        bool line;
    } cases[] = {{' ', true}, {' ', false}, {0, false}};
    for (const auto& c : cases) {
        sq dialog(s, "Next", "Prev", "Cancel", 2);
        fill(sq::FIELD_TIME, "4:07");
        if (c.enabled_key != 0) {
            focus(FORM, sq::FIELD_ENABLED);
            keys({c.enabled_key});
        }
        press(FORM, RESULT_NEXT);
        EXPECT_EQ(dialog.show(), 400);
        EXPECT_EQ(display.keys_left(), 0u);
        const std::string tab = crontab();
        // rfind from position 0 is a test for a prefix: the foreign line must still come first and
        // unchanged.
        EXPECT_EQ(tab.rfind(FOREIGN, 0), 0u) << "other lines untouched: " << tab;
        // Minute, hour, day of month, month and weekdays, parted by tabs. From "4:07" come "07"
        // and "4", as typed.
        EXPECT_EQ(tab.find("07\t4\t*\t*\t1,2,3,4,5\t") != std::string::npos, c.line) << tab;
        EXPECT_EQ(stored_value("schent/nightly", "SCHENT_ENABLED"), c.line ? "YES" : "NO");
        EXPECT_EQ(stored_value("vjob/nightly_differ", "VJOB_VSEQUENCE"), "vsequence/daily");
        // No overflow resource: none written, not a resource named "NONE".
        EXPECT_EQ(stored_value("vjob/nightly_master", "VJOB_RESOURCE1"), host() + ":tape!t1");
        EXPECT_EQ(stored_value("vjob/nightly_increm", "VJOB_RESOURCE2"), "(unset)");
        EXPECT_EQ(stored_value("action/nightly", "PCONFIG_NAME"), "nightly");
        EXPECT_EQ(stored_value("schj/nightly", "SCHJ_SCHENT"), "schent/nightly");
    }
    // An empty hour: a line cron takes.
    sq dialog(s, "Next", "Prev", "Cancel", 2);
    fill(sq::FIELD_TIME, ":30");
    focus(FORM, sq::FIELD_ENABLED);
    // The last case left the schedule disabled, so one space enables it.
    keys({' '});
    press(FORM, RESULT_NEXT);
    EXPECT_EQ(dialog.show(), 400);
    EXPECT_NE(crontab().find("30\t00\t*\t*\t1,2,3,4,5\t"), std::string::npos) << crontab();
}

TEST_F(ScheduleTest, AFailedSaveIsShownAndTheEditorStaysOpen)
{
    // Enabled on no day: the entry has no crontab line cron would take.
    scheduledjob* s = schedule();
    s->set_schent_value(sched_ent::KEY_ENABLED, "YES");
    s->set_value(scheduledjob::KEY_BTYPES, "N,N,N,N,N,N,N", 0);
    sq dialog(s, "Next", "Prev", "Cancel", 2);
    bool message = false, editor_again = false;
    press(FORM, RESULT_NEXT);
    // While the message is up, window() does not find the editor; finding it again after Enter
    // shows that it was reopened.
    then([&] { message = window(FORM) == nullptr; });
    keys({RET});  // Ok
    then([&] { editor_again = window(FORM) != nullptr; });
    day(1, 'm');
    press(FORM, RESULT_NEXT);
    EXPECT_EQ(dialog.show(), 400);
    EXPECT_EQ(display.keys_left(), 0u);
    EXPECT_TRUE(message);
    EXPECT_TRUE(editor_again);
    // Monday alone is set now, so the weekday field is "1" between tabs. The foreign line has no
    // tabs and cannot match.
    EXPECT_NE(crontab().find("\t1\t"), std::string::npos) << crontab();
    EXPECT_EQ(stored_value("schent/nightly", "SCHENT_WDAY"), "1");
}

TEST_F(ScheduleTest, AnUnnamedScheduleAsksForANameWithTheFocusOnItsField)
{
    scheduledjob* s = schedule("");
    sq dialog(s, "Next", "Prev", "Cancel", 2);
    int first_focus = -1, notices = 0, focus_after = -1;
    // Read before any key, so this is the focus the dialog chose by itself for a schedule without
    // a name.
    then([&] { first_focus = uitest::focus_id(); });
    press(FORM, RESULT_NEXT);
    then([&] { notices += window("infoquestion") != nullptr; });
    keys({RET});  // Retry
    then([&] { focus_after = uitest::focus_id(); });
    // The advanced properties need a name as well. The press comes after the focus was read, as
    // both are due after the same key.
    press(FORM, sq::BUTTON_ADVANCED);  // refused the same way
    then([&] { notices += window("infoquestion") != nullptr; });
    keys({RET});
    focus(FORM, sq::FIELD_NAME);
    type("named_1");
    press(FORM, RESULT_NEXT);
    EXPECT_EQ(dialog.show(), 400);
    EXPECT_EQ(display.keys_left(), 0u);
    EXPECT_EQ(first_focus, sq::FIELD_NAME);
    EXPECT_EQ(focus_after, sq::FIELD_NAME);
    EXPECT_EQ(notices, 2);
    EXPECT_EQ(stored_value("schj/named_1", "PCONFIG_NAME"), "named_1");
}

TEST_F(ScheduleTest, WithoutReportTargetsTheNotificationQuestionOffersTheAdvancedProperties)
{
    for (bool add : {false, true}) {
        SCOPED_TRACE(add ? "add" : "proceed");
        // A name for each round, so that the second does not start from the record the first one
        // saved.
        scheduledjob* s = schedule(add ? "with_mail" : "without_mail");
        // Emptied on purpose: with the values schedule() leaves, Next saves without asking.
        for (const char* key : {"MAILTO", "MAILFAIL", "PRINTTO", "PRINTFAIL"})
            s->set_job_value(key, "");
        sq dialog(s, "Next", "Prev", "Cancel", 2);
        bool asked = false, advanced = false;
        press(FORM, RESULT_NEXT);
        then([&] { asked = window("yesno_question") != nullptr; });
        if (!add) {
            // The first answer has the focus, so Down goes to the second one.
            keys({DOWN, RET});  // Proceed WITHOUT Notification
        } else {
            keys({RET});  // Add Notification Method
            then([&] { advanced = window("scheduledjob_advanced") != nullptr; });
            focus("scheduledjob_advanced", scheduledjob_advanced::FIELD_MAILFAIL);
            type("ops@example.org");
            press("scheduledjob_advanced", RESULT_NEXT);
            // Next in the advanced properties returns to the editor and does not save; this second
            // Next does, and finds a target, so the question is not asked again.
            press(FORM, RESULT_NEXT);  // now with a target: saved
        }
        EXPECT_EQ(dialog.show(), 400);
        EXPECT_EQ(display.keys_left(), 0u);
        EXPECT_TRUE(asked);
        EXPECT_EQ(advanced, add);
        const std::string job = std::string("vjob/") + (add ? "with_mail" : "without_mail") + "_master";
        EXPECT_EQ(stored_value(job, "MAILFAIL"), add ? "ops@example.org" : "");
    }
}

TEST_F(ScheduleTest, AfterTheAdvancedPropertiesAnEditorOfMasterDaysShowsTheSimpleView)
{
    scheduledjob* s = schedule();
    // The flag gives the full view at first, despite the simple mode. The days are all masters, so
    // after Next in the advanced properties the flag no longer holds and the simple view appears.
    s->set_value(scheduledjob::KEY_ADVANCED, "YES", 0);
    sq dialog(s, "Next", "Prev", "Cancel", 0);
    dialog.set_flags(sq::FLAG_SIMPLE);
    std::string before, after;
    // Sums up the view in one string: in the full view the name is a text field and the sequence
    // button can be used; in the simple view the name is a label and the button is hidden.
    const auto view = [] {
        return std::string(widget<textbox>(FORM, sq::FIELD_NAME)->is_shown() ? "field " : "label ") +
               button_label(FORM, sq::BUTTON_SEQUENCE) + (label_shown("nightly") ? " nightly" : "");
    };
    then([&] { before = view(); });
    press(FORM, sq::BUTTON_ADVANCED);
    press("scheduledjob_advanced", RESULT_NEXT);
    then([&] { after = view(); });
    press(FORM, RESULT_EXIT);
    EXPECT_EQ(dialog.show(), 402);
    EXPECT_EQ(display.keys_left(), 0u);
    EXPECT_EQ(before, "field Change");
    EXPECT_EQ(after, "label (hidden) nightly");
}

TEST_F(ScheduleTest, ABurstOfKeysIsHandledWithoutWaitingForMoreInput)
{
    scheduledjob* s = schedule();
    sq dialog(s, "Next", "Prev", "Cancel", 0);
    // Every key is there at once: the editor waits for input only when it
    // has handled all of them.
    fill(sq::FIELD_NAME, "burst");
    fill(sq::FIELD_TIME, "6:45");
    press(FORM, RESULT_NEXT);
    // Cleared just before show(), so that the count below covers this dialog alone.
    display.clear_log();
    EXPECT_EQ(dialog.show(), 400);
    EXPECT_EQ(display.keys_left(), 0u);
    EXPECT_EQ(display.count("display wait_input"), 0);
    EXPECT_EQ(value(s->get_value(pconfig::KEY_NAME)), "burst");
    EXPECT_EQ(value(s->get_schent_value(sched_ent::KEY_HOUR)), "6");
    EXPECT_EQ(value(s->get_schent_value(sched_ent::KEY_MINUTE)), "45");
}

TEST_F(ScheduleTest, TheClockBesideTheTimeShowsTheTimeOfDay)
{
    scheduledjob* s = schedule();
    sq dialog(s, "Next", "Prev", "Cancel", 0);
    std::string clock;
    then([&] {
        for (kwidget* k : widgets_of(window(FORM), 1000)) {
            // label_text() is called for labels alone; the media text boxes have the same id and
            // give an empty string here.
            const std::string text = dynamic_cast<label*>(k) != nullptr ? uitest::label_text(k) : "";
            // Finds the clock by its form, such as "(14:05:09)": ten characters with the brackets
            // at 0 and 9 and the colons at 3 and 6.
            if (text.size() == 10 && text[0] == '(' && text[3] == ':' && text[6] == ':' && text[9] == ')')
                clock = text;
        }
    });
    press(FORM, RESULT_EXIT);
    const auto minute = [] {
        char text[16];
        const time_t t = time(nullptr);
        struct tm local {};
        localtime_r(&t, &local);
        strftime(text, sizeof text, "(%H:%M", &local);
        return std::string(text);
    };
    // Taken on both sides of show(), so the test also passes when the minute changes in between.
    // If no clock was found, the empty string matches neither and the test fails.
    const std::string before = minute();
    EXPECT_EQ(dialog.show(), 402);
    const std::string after = minute();
    EXPECT_TRUE(clock.substr(0, 6) == before || clock.substr(0, 6) == after) << clock;
}

TEST_F(ScheduleTest, ADamagedRecordOpensAndSavesSaneValues)
{
    // The letters are partly unusable, and the entry and the job it names were never stored.
    store("schj/broken", "PCONFIG_NAME=broken\nSCHJ_BTYPES=Q,,m,M\nSCHJ_SCHENT=schent/missing\n"
                         "SCHJ_MJOB=vjob/gone\n");
    scheduledjob* s = scheduledjob::get_scheduledjob((host() + ":schj/broken").c_str());
    held.push_back(s);
    s->set_job_value(vjob::KEY_RESOURCE1, (host() + ":tape!t1").c_str());
    s->set_job_value(vjob::KEY_VSEQUENCE, "vsequence/daily");
    // A report target, so that Next saves at once and the notification question does not take a
    // key.
    s->set_job_value(vjob::KEY_MAILTO, "root");
    sq dialog(s, "Next", "Prev", "Cancel", 2);
    std::string time;
    then([&] { time = text_of(FORM, sq::FIELD_TIME); });
    press(FORM, RESULT_NEXT);
    EXPECT_EQ(dialog.show(), 400);
    EXPECT_EQ(display.keys_left(), 0u);
    // With its entry missing the schedule has no time; the editor shows midnight, and Next writes
    // it as "00" and "00".
    EXPECT_EQ(time, "00:00");
    // Q, the empty letter and m become N, the M stays on Wednesday, and the rest is filled with N.
    // That makes 3 the one weekday of the new entry, which is stored under the name of the
    // schedule and not under the missing one.
    EXPECT_EQ(stored_value("schj/broken", "SCHJ_BTYPES"), "N,N,N,M,N,N,N");
    EXPECT_EQ(stored_value("schent/broken", "SCHENT_HOUR"), "00");
    EXPECT_EQ(stored_value("schent/broken", "SCHENT_MINUTE"), "00");
    EXPECT_EQ(stored_value("schent/broken", "SCHENT_WDAY"), "3");
}

}  // namespace
}  // namespace dialogs_test
