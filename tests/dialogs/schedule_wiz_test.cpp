// The scheduled-job wizard and the installer's two ways into the scheduled
// jobs: the pages in order (simple mode without name and description),
// Prev back page by page and out of the first page, Cancel on any page
// leaving every stored record and the crontab as they were, the per-day
// media only with a changer, what the pages store (days, time, name,
// description), a damaged record opened and saved sane, and the basic
// schedule made by its wizard and then opened in the editor.
#include <gtest/gtest.h>

#include <map>

#include "dialogs/schedule_entry.h"
#include "dialogs/schedule_wiz.h"
#include "records/system_sequence.h"
#include "dialogs_fixture.h"
#include "schjob/scheduledjob.h"
#include "widgets/label.h"

namespace dialogs_test {
namespace {

// Ends in a newline, so it can be compared with the start of the crontab as a whole line, or with
// all of it where no schedule may have been added.
const std::string FOREIGN = "17 3 * * * /usr/bin/backup-etc --quiet\n";
// The scheduled-job dialog's window. The wizard opens it as its review after the last page, and
// edit_basic_schedule() opens it as the editor once the schedule is stored.
constexpr const char* REVIEW = "scheduledjob_question";
// First widget numbers of the days page, to which the day is added, Sunday being 0: Friday's box
// is 505 and its media field 605.
constexpr int DAY_BOX = 500, DAY_MEDIA = 600;

// Drives the wizard from the display's probe: page() names the window that waits, drive() looks up
// what the test wants done there, and next_on() or press() scripts the keys. The tests then
// compare visited with the expected route and the stored records and crontab with earlier
// snapshots.
class ScheduleWizardTest : public DialogTest {
protected:
    // The sequence and the tape p1 are made after the local records are set up. With them in place
    // a new schedule can go through all pages by Next alone.
    void SetUp() override
    {
        DialogTest::SetUp();
        vorntest::set_up_local_records({"vdomain", "vsequence", "notifier", "defaults", "schj", "schent", "action",
                                        "vjob", "checklist", "asyncn"});
        vorntest::sh("crontab -r 2>/dev/null");
        ASSERT_EQ(vorntest::sh("crontab -", FOREIGN).status, 0);
        // The sequence the installer makes for the basic schedule.
        bool made = false;
        ASSERT_EQ(make_system_sequence(host(), made), 0);
        // Has a device node but no association with a changer, so the changer page does not come
        // up for it.
        saved("p1", RTYPE_TAPE, [](resource* t) { t->set_nrnode("/dev/n"); });
    }
    // Frees what the tests still hold before the base class takes down the rest.
    void TearDown() override
    {
        for (pconfig* r : held)
            pconfig::free_pconfig(r);
        vorntest::sh("crontab -r 2>/dev/null");
        DialogTest::TearDown();
    }
    // A new schedule without a name, with nothing stored yet. It belongs to held, so a test that
    // frees it itself must also remove it from there.
    scheduledjob* fresh()
    {
        scheduledjob* s = scheduledjob::get_scheduledjob(nullptr);
        s->set_value(pconfig::KEY_MACH, host().c_str(), 0);
        held.push_back(s);
        return s;
    }
    // A stored, enabled schedule of that name on p1 and onsite_system.
    scheduledjob* stored_schedule(const std::string& name)
    {
        scheduledjob* s = scheduledjob::get_scheduledjob(name.c_str());
        held.push_back(s);
        s->set_job_value("VJOB_RESOURCE1", (host() + ":tape!p1").c_str());
        s->set_job_value("VJOB_VSEQUENCE", (host() + ":vsequence/onsite_system").c_str());
        s->set_schent_value(sched_ent::KEY_ENABLED, "YES");
        // An EXPECT, because an ASSERT can be used only in functions that return nothing.
        EXPECT_EQ(s->save(), 0);
        return s;
    }

    // The page (or dialog) waiting for a key, as a short tag.
    static std::string page()
    {
        // The prompt has the same widget number, 1000, in the windows asked here. One window
        // serves several pages, so the beginning of its prompt is what tells them apart.
        const auto prompt = [](const char* unit) { return uitest::label_text(uitest::find_widget(window(unit), 1000)); };
        const auto starts = [](const std::string& text, const char* head) { return text.rfind(head, 0) == 0; };
        if (window("infoquestion") != nullptr) {
            const std::string text = prompt("infoquestion");
            // A prompt that is not known is returned as it stands, so a failed comparison of
            // visited shows which message came up.
            return starts(text, "This wizard") ? "intro" : starts(text, "Now, you must") ? "devices intro" : text;
        }
        if (window("pconfig_question") != nullptr)
            return "sequence";
        if (window("yesno_question") != nullptr)
            return "changer";
        if (window("setup_question") != nullptr)
            return "devices";
        if (window("text_question") != nullptr) {
            const std::string text = prompt("text_question");
            return starts(text, "At what time") ? "time"
                   : starts(text, "Please enter a name") ? "name"
                   : starts(text, "Please enter a description") ? "desc"
                                                                : text;
        }
        if (window("days_question") != nullptr)
            return "days";
        // Asked after the windows of the pages, so that a page is named first if both should be
        // there.
        if (window(REVIEW) != nullptr)
            return "review";
        // None of the known windows is there. The test of the failing save uses this tag for its
        // message box.
        return "(none)";
    }
    // The way back from page()'s tag to the window that press() needs. Several tags share a
    // window, such as time, name and desc; a tag not in the table gives a name that matches no
    // window here.
    static const char* unit_of(const std::string& tag)
    {
        static const std::map<std::string, const char*> units = {
            {"intro", "infoquestion"},  {"devices intro", "infoquestion"}, {"sequence", "pconfig_question"},
            {"changer", "yesno_question"}, {"devices", "setup_question"},  {"time", "text_question"},
            {"name", "text_question"},   {"desc", "text_question"},        {"days", "days_question"},
            {"review", REVIEW}};
        const auto it = units.find(tag);
        return it != units.end() ? it->second : "(unknown)";
    }
    // Whenever a page waits with no key left its tag is noted and its
    // action scripts the next keys; pages without an action go on with
    // Next. The scheduled-job dialog reads its keys as they come, so the
    // page before it scripts its keys too (review_keys, after that page's
    // Next).
    void drive(std::map<std::string, std::function<void()>> actions)
    {
        // Kept in a member because the probe runs later, during show(), when the parameter is
        // gone. Locals that the actions capture by reference must live until show() has returned.
        actions_ = std::move(actions);
        display.probe = [this] {
            // Keys already scripted are used up before the next page is noted. The limit stops a
            // route that goes in circles: once 41 visits are noted, no more keys are added.
            if (display.keys_left() != 0 || visited.size() > 40)
                return;
            const std::string now = page();
            // Noted before the action runs, so inside an action visits() already counts the
            // present visit and visited.back() is the present page.
            visited.push_back(now);
            const auto it = actions_.find(now);
            if (it != actions_.end())
                it->second();
            else
                next_on(now);
        };
    }
    // Use this rather than press() to leave the last page forwards, since it also queues the keys
    // for the review that follows. Leaving by Prev or Cancel must not queue them, as no review
    // comes then.
    void next_on(const std::string& tag)
    {
        press(unit_of(tag), RESULT_NEXT);
        if (tag == last_page)
            for (int32_t key : review_keys)
                keys({key});
    }
    int visits(const std::string& tag) const { return static_cast<int>(std::count(visited.begin(), visited.end(), tag)); }
    // Types text into the text page's field.
    static void fill_text(const std::string& text)
    {
        // Replaces what the field holds and sends no key; the page still has to be left with
        // next_on() or press().
        auto* field = widget<textbox>("text_question", 50);
        ASSERT_NE(field, nullptr);
        field->set_text(text.c_str(), 0);
    }

    // Tags in the order the pages waited, repeats included. A test that runs several wizards
    // clears it before each.
    std::vector<std::string> visited;
    // The page after which the review comes, and the keys the review gets
    // (its focus starts on Next for a named schedule).
    std::string last_page = "desc";
    std::vector<int32_t> review_keys = {RET};
    std::vector<pconfig*> held;

private:
    std::map<std::string, std::function<void()>> actions_;
};

// The route of a new or stored schedule on p1. It has no "changer", which appears between the
// pages only for a tape with a changer.
const std::vector<std::string> FULL_PAGES = {"intro", "sequence", "devices intro", "devices",
                                             "time",  "days",     "name",          "desc"};

TEST_F(ScheduleWizardTest, PrevGoesBackPageByPageAndOutOfTheFirstPageLeavingTheRecordAsItWas)
{
    scheduledjob* schedule = stored_schedule("nightly");
    // Stored as NO so that the check at the end can tell a restored value from one the wizard has
    // set.
    schedule->set_schent_value(sched_ent::KEY_ENABLED, "NO");
    ASSERT_EQ(schedule->save(), 0);
    const std::string before = all_records(), tab = crontab();
    scheduledjob_wiz wizard(schedule, 0, 2, "Save", "Prev", "Cancel", 0);
    // Goes back from whichever page waits, so one action serves them all.
    const auto back = [this] { press(unit_of(visited.back()), RESULT_PREV); };
    // The visits to the time page tell the direction. While there are none, the pages before it go
    // forward; the first visit goes on to the days, whose Prev turns the route round, and from the
    // second visit on each page goes back.
    drive({{"days", back}, {"time", [&] { visits("time") == 1 ? next_on("time") : back(); }},
           {"devices", [&] { visits("time") == 0 ? next_on("devices") : back(); }},
           {"devices intro", [&] { visits("time") == 0 ? next_on("devices intro") : back(); }},
           {"sequence", [&] { visits("time") == 0 ? next_on("sequence") : back(); }},
           {"intro", [&] { visits("time") == 0 ? next_on("intro") : back(); }}});
    EXPECT_EQ(wizard.show(), 401);
    // Six pages forward and five back. The first page is left by Prev as well, which gives the
    // 401.
    EXPECT_EQ(visited, (std::vector<std::string>{"intro", "sequence", "devices intro", "devices", "time", "days",
                                                 "time", "devices", "devices intro", "sequence", "intro"}));
    EXPECT_STREQ(schedule->get_schent_value(sched_ent::KEY_ENABLED), "NO") << "put back from the backup";
    EXPECT_EQ(all_records(), before);
    EXPECT_EQ(crontab(), tab);
}

TEST_F(ScheduleWizardTest, CancelOnAnyPageLeavesTheStoredRecordsAndTheCrontabAsTheyWere)
{
    scheduledjob* schedule = stored_schedule("nightly");
    // Gives the description page a stored text that its Cancel has to keep.
    schedule->set_value(pconfig::KEY_DESC, "Nightly", 0);
    ASSERT_EQ(schedule->save(), 0);
    ASSERT_EQ(lines_naming("nightly"), 1);
    const std::string before = all_records(), tab = crontab();
    // One wizard for each page, all on the same schedule object, so a value left over from one
    // round would show in the next.
    for (const std::string& at : FULL_PAGES) {
        SCOPED_TRACE(at);
        visited.clear();
        scheduledjob_wiz wizard(schedule, 0, 2, "Save", "Prev", "Cancel", 0);
        drive({{at, [&] {
                    // On the days, time, name and description pages something is changed before
                    // Cancel, so that there is a change to throw away.
                    if (at == "days")
                        widget<checkbox>("days_question", DAY_BOX)->set_state(2);
                    if (at == "name" || at == "desc" || at == "time")
                        fill_text("12");
                    press(unit_of(at), RESULT_EXIT);
                }}});
        EXPECT_EQ(wizard.show(), 402);
        EXPECT_EQ(visited.back(), at);
        EXPECT_EQ(all_records(), before);
        EXPECT_EQ(crontab(), tab);
        // The object in memory must be put back too, not just the files left alone.
        EXPECT_STREQ(schedule->get_value(pconfig::KEY_DESC), "Nightly");
        // Sunday first: no backup at the weekend, a master from Monday to Friday. This is the
        // default, as stored_schedule() sets no days.
        EXPECT_STREQ(schedule->get_value(scheduledjob::KEY_BTYPES), "N,M,M,M,M,M,N");
    }
}

TEST_F(ScheduleWizardTest, SimpleModePassesOverTheNameAndDescriptionAndStoresEveryDayAsMaster)
{
    scheduledjob* schedule = fresh();
    schedule->set_value(pconfig::KEY_NAME, "basic", 0);
    // Holds one differential and one incremental day, Monday and Tuesday, to see what simple mode
    // makes of them.
    schedule->set_value(scheduledjob::KEY_BTYPES, "N,D,I,M,N,N,N", 0);
    scheduledjob_wiz wizard(schedule, 3, 2, "Save", "Prev", "Cancel", scheduledjob_wiz::FLAG_SIMPLE);
    // Simple mode has no name and description pages, so the review follows the days and its keys
    // have to be queued there.
    last_page = "days";
    std::vector<int> shown_states;
    std::string alphabet;
    drive({{"days", [&] {
                for (int d = 0; d < 7; ++d)
                    shown_states.push_back(state_of("days_question", DAY_BOX + d));
                // Friday. The other boxes are left as shown, so any further change in the stored
                // letters is the wizard's doing.
                widget<checkbox>("days_question", DAY_BOX + 5)->set_state(1);
                next_on("days");
            }}});
    EXPECT_EQ(wizard.show(), 400);
    EXPECT_EQ(visited, (std::vector<std::string>{"intro", "sequence", "devices intro", "devices", "time", "days"}));
    EXPECT_EQ(shown_states, (std::vector<int>{0, 1, 1, 1, 0, 0, 0})) << "differential and incremental shown as X";
    EXPECT_EQ(stored_value("schj/basic", "SCHJ_BTYPES"), "N,M,M,M,N,M,N");
    EXPECT_EQ(stored_value("schj/basic", "SCHJ_ADVANCED"), "NO");
    // The days with a letter other than N, counted from Sunday as 0: positions 1, 2, 3 and 5.
    EXPECT_EQ(stored_value("schent/basic", "SCHENT_WDAY"), "1,2,3,5");
}

TEST_F(ScheduleWizardTest, WhatThePagesStore)
{
    // Each case gives what is entered on the time and days pages and the values expected in the
    // records. An empty time or an empty list of days leaves the page as it is shown.
    const struct {
        const char* what;
        std::string time;
        std::vector<int> days;  // box states Sunday first, empty: as shown
        // The text is stored as typed, without padding: 7:5 gives 7 and 5. Missing minutes become
        // 00, as in 6:, and an untouched field gives 23 and 00.
        const char* hour;
        const char* minute;
        const char* wday;
        const char* btypes;
        const char* advanced;
    } cases[] = {
        {"weekdays and the default time", "", {}, "23", "00", "1,2,3,4,5", "N,M,M,M,M,M,N", "NO"},
        {"every day, some differential and incremental", "7:5", {2, 1, 3, 3, 3, 3, 1}, "7", "5", "0,1,2,3,4,5,6",
         "D,M,I,I,I,I,M", "YES"},
        {"a time without minutes", "6:", {0, 0, 0, 0, 0, 0, 1}, "6", "00", "6", "N,N,N,N,N,N,M", "NO"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        visited.clear();
        scheduledjob* schedule = fresh();
        scheduledjob_wiz wizard(schedule, 0, 2, "Save", "Prev", "Cancel", 0);
        drive({{"time",
                [&] {
                    if (!c.time.empty())
                        fill_text(c.time);
                    next_on("time");
                }},
               {"days",
                [&] {
                    for (size_t d = 0; d < c.days.size(); ++d)
                        widget<checkbox>("days_question", DAY_BOX + static_cast<int>(d))->set_state(c.days[d]);
                    next_on("days");
                }},
               {"name",
                [&] {
                    fill_text("weekly");
                    next_on("name");
                }},
               {"desc", [&] {
                    // The comma and the colon check that such characters reach the record
                    // unchanged.
                    fill_text("Weekly full, 23:00");
                    next_on("desc");
                }}});
        EXPECT_EQ(wizard.show(), 400);
        EXPECT_EQ(visited, FULL_PAGES);
        EXPECT_EQ(stored_value("schj/weekly", "PCONFIG_DESC"), "Weekly full, 23:00");
        EXPECT_EQ(stored_value("schent/weekly", "SCHENT_HOUR"), c.hour);
        EXPECT_EQ(stored_value("schent/weekly", "SCHENT_MINUTE"), c.minute);
        EXPECT_EQ(stored_value("schent/weekly", "SCHENT_WDAY"), c.wday);
        EXPECT_EQ(stored_value("schj/weekly", "SCHJ_BTYPES"), c.btypes);
        EXPECT_EQ(stored_value("schj/weekly", "SCHJ_ADVANCED"), c.advanced);
        EXPECT_EQ(stored_value("vjob/weekly_master", "VJOB_VSEQUENCE"), host() + ":vsequence/onsite_system");
        // The device is stored with the short host name, the sequence above with the one host()
        // gives.
        EXPECT_EQ(stored_value("vjob/weekly_increm", "VJOB_RESOURCE1"), short_host() + ":tape!p1");
        EXPECT_EQ(lines_naming("weekly"), 1);
        EXPECT_EQ(crontab().rfind(FOREIGN, 0), 0u) << crontab();
        // The object is taken out of held as soon as it is freed, or TearDown would free it again.
        pconfig::free_pconfig(held.back());
        held.pop_back();
        scheduledjob* made = scheduledjob::get_scheduledjob("weekly");
        // Removes the stored schedule, since the next case uses the same name and expects one
        // crontab line for it. The object remains and still has to be freed.
        EXPECT_EQ(made->destroy(), 0);
        pconfig::free_pconfig(made);
    }
}

TEST_F(ScheduleWizardTest, TheDaysPageHasMediaEntriesOnlyWithAChanger)
{
    // The association makes this a tape with a changer, which p1 is not.
    saved("c1", RTYPE_TAPE, [](resource* t) {
        t->set_nrnode("/dev/n");
        t->set_assoc("jbX", "dt0");
    });
    for (const bool changer : {false, true}) {
        SCOPED_TRACE(changer ? "a changer" : "no changer");
        visited.clear();
        scheduledjob* schedule = fresh();
        schedule->set_job_value("VJOB_RESOURCE1", (host() + ":tape!" + (changer ? "c1" : "p1")).c_str());
        // Both rounds get the same seven media, one for each weekday from Sunday on, so the device
        // is the sole difference between them.
        schedule->set_job_value("VJOB_JML_TYPE", "WEEKDAY");
        schedule->set_job_value("VJOB_JMEDIALIST", "a;b;c;d;e;f;g");
        scheduledjob_wiz wizard(schedule, 0, 2, "Save", "Prev", "Cancel", 0);
        std::vector<std::string> media;
        drive({{"days", [&] {
                    for (int d = 0; d < 7; ++d) {
                        // A field that is missing and one that is not shown count alike, as the
                        // user sees neither.
                        auto* field = widget<textbox>("days_question", DAY_MEDIA + d);
                        media.push_back(field != nullptr && field->is_shown() ? field->get_edit_buffer() : "(hidden)");
                    }
                    // The media have been read, so the wizard can end here without storing
                    // anything.
                    press("days_question", RESULT_EXIT);
                }}});
        EXPECT_EQ(wizard.show(), 402);
        // The extra page comes up once and is passed with Next, as drive() has no action for it.
        EXPECT_EQ(visits("changer"), changer ? 1 : 0);
        const std::vector<std::string> typed = {"a", "b", "c", "d", "e", "f", "g"}, hidden(7, "(hidden)");
        // With the changer, medium a belongs to Sunday and g to Saturday; without it all seven
        // fields are hidden.
        EXPECT_EQ(media, changer ? typed : hidden);
    }
}

TEST_F(ScheduleWizardTest, ADamagedScheduleOpensWithItsUnknownDaysBlankAndSavesSaneValues)
{
    // No schedule entry stored, days that are no backup letters. (Stored
    // before any record is looked up: the registry reads the record
    // directories once.)
    for (const std::string name : {"damaged", "damaged_simple"}) {
        // The days are an unknown letter, an empty entry and a small m, and the other four are
        // missing. The schedule entry it points to does not exist.
        store("schj/" + name, "PCONFIG_NAME=" + name + "\nSCHJ_BTYPES='Q,,m'\nSCHJ_SCHENT=schent/gone\nSCHJ_MJOB=vjob/" +
                                  name + "_master\n");
        // The job is sound and names a device and a sequence, so the pages before the days can be
        // passed with Next.
        store("vjob/" + name + "_master", "PCONFIG_NAME=" + name + "_master\nVJOB_RESOURCE1=" + host() +
                                              ":tape!p1\nVJOB_VSEQUENCE=vsequence/onsite_system\nMAILTO=root\n");
    }
    // Each mode gets a record of its own, because the first round's save mends the one it has
    // used.
    for (const int flags : {0, scheduledjob_wiz::FLAG_SIMPLE}) {
        SCOPED_TRACE(flags != 0 ? "simple mode" : "full mode");
        visited.clear();
        last_page = flags != 0 ? "days" : "desc";
        const std::string name = flags != 0 ? "damaged_simple" : "damaged";
        scheduledjob* schedule = scheduledjob::get_scheduledjob(name.c_str());
        held.push_back(schedule);
        scheduledjob_wiz wizard(schedule, 0, 2, "Save", "Prev", "Cancel", flags);
        std::vector<int> shown_states;
        drive({{"days",
                [&] {
                    for (int d = 0; d < 7; ++d)
                        shown_states.push_back(state_of("days_question", DAY_BOX + d));
                    // Friday is switched on in both modes, so at least one day is certain to be
                    // set when the schedule is saved.
                    widget<checkbox>("days_question", DAY_BOX + 5)->set_state(1);
                    next_on("days");
                }},
               {"desc", [&] {
                    fill_text("Mended");
                    next_on("desc");
                }}});
        EXPECT_EQ(wizard.show(), 400);
        ASSERT_EQ(shown_states.size(), 7u);
        // Only Sunday to Tuesday are checked, the days with bad entries; what the missing days
        // show is left open.
        EXPECT_EQ(std::vector<int>(shown_states.begin(), shown_states.begin() + 3), (std::vector<int>{0, 0, 0}));
        const std::string btypes = stored_value("schj/" + name, "SCHJ_BTYPES");
        // Seven letters and six commas. Letters stand at even positions and commas at odd ones,
        // which the loop below checks.
        ASSERT_EQ(btypes.size(), 13u) << btypes;
        for (size_t i = 0; i < btypes.size(); ++i)
            EXPECT_NE(std::string(i % 2 == 0 ? "NMDI" : ",").find(btypes[i]), std::string::npos) << btypes;
        EXPECT_EQ(btypes.substr(0, 6), "N,N,N,");
        // Friday is day 5, so its letter is at position 10.
        EXPECT_EQ(btypes.substr(10, 1), "M");
        EXPECT_NE(stored_value("schent/" + name, "SCHENT_WDAY").find('5'), std::string::npos);
        EXPECT_EQ(lines_naming(name), 1);
    }
}

TEST_F(ScheduleWizardTest, ASaveThatFailsIsToldAndTheReviewOpensAgainWhoseCancelLeavesNothing)
{
    scheduledjob* schedule = fresh();
    scheduledjob_wiz wizard(schedule, 0, 2, "Save", "Prev", "Cancel", 0);
    // The first save is the Return that next_on() queues for the review after the description
    // page. It fails, and the message box then waits without keys, which is where the last action
    // comes in.
    drive({{"days",
            [&] {
                // No day: no crontab line can be written.
                for (int d = 0; d < 7; ++d)
                    widget<checkbox>("days_question", DAY_BOX + d)->set_state(0);
                // The days are not the last page here, so this queues no keys for the review.
                next_on("days");
            }},
           {"name",
            [&] {
                fill_text("nodays");
                next_on("name");
            }},
           {"desc",
            [&] {
                fill_text("No days");
                next_on("desc");
            }},
           // The message's OK, then Cancel in the review (no Prev button).
           {"(none)", [&] { keys({RET, RIGHT, RET}); }}});
    EXPECT_EQ(wizard.show(), 402);
    const auto& log = display.log();
    // The message is gone by now, so it is looked for in the display's log.
    EXPECT_NE(std::find_if(log.begin(), log.end(),
                           [](const std::string& line) { return line.find("could not be saved") != std::string::npos; }),
              log.end());
    // A second visit would mean that the keys given at the message had not been enough to end the
    // wizard.
    EXPECT_EQ(visits("(none)"), 1);
    // The failed save must not leave a part of the schedule behind, so all six of its records are
    // looked for.
    for (const char* gone : {"schj/nodays", "schent/nodays", "action/nodays", "vjob/nodays_master",
                             "vjob/nodays_differ", "vjob/nodays_increm"})
        EXPECT_NE(vorntest::sh("test -e '" + file_of(gone) + "'").status, 0) << gone;
    EXPECT_EQ(crontab(), FOREIGN);
}

// --- The installer's ways in ---

TEST_F(ScheduleWizardTest, TheBasicScheduleIsMadeByTheWizardThenOpensInTheEditorWhoseCancelIsNext)
{
    // The basic schedule has its name and description already and skips those pages, so the review
    // follows the days.
    last_page = "days";
    // Without actions each page is passed with Next, which takes the defaults.
    drive({});
    EXPECT_EQ(edit_basic_schedule(nullptr), 400);
    EXPECT_EQ(visited, (std::vector<std::string>{"intro", "devices intro", "devices", "time", "days"}))
        << "one sequence and no new entries: the sequence is taken without a list";
    // (The basic schedule's stored values in full: the test in a real
    // terminal.)
    EXPECT_EQ(stored_value("schj/simple_job", "PCONFIG_DESC"), "Basic Schedule");
    // Monday to Friday, as the days page was left untouched.
    EXPECT_EQ(stored_value("schent/simple_job", "SCHENT_WDAY"), "1,2,3,4,5");
    for (const char* job : {"vjob/simple_job_master", "vjob/simple_job_differ", "vjob/simple_job_increm"})
        EXPECT_EQ(stored_value(job, "VJOB_VSEQUENCE"), host() + ":vsequence/onsite_system") << job;
    EXPECT_EQ(lines_naming("simple_job"), 1);
    EXPECT_NE(crontab().find("/vorn.action "), std::string::npos) << crontab();
    EXPECT_EQ(crontab().rfind(FOREIGN, 0), 0u) << crontab();

    // Stored now: the editor without a Prev button, whose Cancel the
    // installer takes as Next; nothing changes.
    const std::string before = all_records(), tab = crontab();
    // The editor reads the keys there are and waits for input after them:
    // a key that does nothing lets the probe look at it first.
    std::string prev_button = "(not seen)";
    // Takes the place of drive()'s probe, which would only note the review and press Next on it.
    display.probe = [&] {
        // Acts once: after the label has been read there is nothing more to script.
        if (window(REVIEW) == nullptr || prev_button != "(not seen)")
            return;
        prev_button = button_label(REVIEW, RESULT_PREV);
        press(REVIEW, RESULT_EXIT);
    };
    keys({0});
    // The editor is left with Cancel, yet the result is 400, so the installer goes on.
    EXPECT_EQ(edit_basic_schedule(nullptr), 400);
    EXPECT_EQ(prev_button, "(hidden)");
    EXPECT_EQ(all_records(), before);
    EXPECT_EQ(crontab(), tab);
}

TEST_F(ScheduleWizardTest, CancellingTheBasicSchedulesWizardStoresNothing)
{
    drive({{"time", [&] { press("text_question", RESULT_EXIT); }}});
    // Here too Cancel gives 400: a caller cannot tell from the result whether a basic schedule was
    // stored.
    EXPECT_EQ(edit_basic_schedule(nullptr), 400);
    EXPECT_EQ(visited.back(), "time");
    EXPECT_FALSE(vorntest::sh("test -e '" + file_of("schj/simple_job") + "'").status == 0);
    // The whole crontab is compared, so the foreign line must be the only one left.
    EXPECT_EQ(crontab(), FOREIGN);
}

}  // namespace
}  // namespace dialogs_test
