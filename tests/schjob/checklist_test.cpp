// Checklists: the first missing or changed file is named, whatever the
// order of the entries; entries that are not of the form are skipped.
#include <sys/stat.h>
#include <utime.h>

#include "checklist/checklist.h"
#include "schedule_fixture.h"

namespace {

using schedule_test::Schedule;

// Checklists are filled through add_file() or with raw entry values, and check_files() is then
// judged by its return value and its message. set_mtime() gives the files fixed modification
// times, so a result depends on seconds around one recorded time and not on when the test runs.
// The files must exist before their time is set.
void set_mtime(const std::string& path, time_t when)
{
    const utimbuf times{when, when};
    ASSERT_EQ(utime(path.c_str(), &times), 0) << path;
}

TEST_F(Schedule, ChecklistNamesTheFirstMissingOrChangedFile)
{
    // Only a later time counts as a change: 1699999900 and 1700000000 pass against this value,
    // 1700000001 does not.
    const time_t recorded = 1700000000;
    vorntest::write_file("/tmp/same", "x");
    set_mtime("/tmp/same", recorded);  // the same second is no change
    vorntest::write_file("/tmp/older", "x");
    set_mtime("/tmp/older", recorded - 100);
    vorntest::write_file("/tmp/later", "x");
    set_mtime("/tmp/later", recorded + 1);
    // Entries use colons as separators, so a path with a colon and a space has to come back whole.
    vorntest::write_file("/tmp/odd: name", "x");
    set_mtime("/tmp/odd: name", recorded);
    struct {
        std::vector<std::string> files;
        int result;
        const char* message;
    } cases[] = {
        {{"/tmp/same", "/tmp/older", "/tmp/odd: name"}, 0, ""},
        {{"/tmp/same", "/tmp/gone"}, 1, "File '/tmp/gone' Is Missing"},
        {{"/tmp/gone", "/tmp/same"}, 1, "File '/tmp/gone' Is Missing"},
        {{"/tmp/same", "/tmp/later", "/tmp/gone"}, 1, "File '/tmp/later' Has Changed"},
        {{}, 0, ""},
    };
    for (const auto& c : cases) {
        checklist* list = checklist::get_checklist(nullptr);
        EXPECT_STREQ(list->get_value(checklist::KEY_VERSION), "1");
        for (const std::string& f : c.files)
            ASSERT_EQ(list->add_file(f.c_str(), recorded), 0);
        EXPECT_EQ(list->get_count(), static_cast<int>(c.files.size()));
        // Preset so that a passing check is seen to empty the message.
        std::string message = "left over";
        EXPECT_EQ(list->check_files(message), c.result) << c.message;
        EXPECT_EQ(message, c.message);
        pconfig::free_pconfig(list);
    }
}

TEST_F(Schedule, ChecklistSkipsEntriesNotOfItsForm)
{
    checklist* list = checklist::get_checklist_for("etc", nullptr);
    EXPECT_EQ(std::string(list->get_id()), host() + ":checklist/etc");
    // The count covers the unset fifth entry too. Entries 1 to 3 lack the tag, lack the time or
    // have the tag in lower case; if one were taken, the missing /tmp/gone would make the result
    // 1.
    list->set_value(checklist::KEY_NUM_ENTRIES, "5");
    list->set_value(checklist::entry_key(1), "/tmp/gone");
    list->set_value(checklist::entry_key(2), "TSF:/tmp/gone");
    list->set_value(checklist::entry_key(3), "tsf:0:/tmp/gone");
    list->set_value(checklist::entry_key(4), "");
    // Entry 5 is unset.
    std::string message;
    EXPECT_EQ(list->check_files(message), 0);
    EXPECT_EQ(message, "");
    // A stored list keeps its entries; clear() empties it.
    ASSERT_EQ(list->add_file("/tmp/gone", 0), 0);
    // The new entry goes after the five counted ones, skipped or not, so the count is 6.
    EXPECT_EQ(list->get_count(), 6);
    ASSERT_EQ(list->save(), 0);
    pconfig::free_pconfig(list);
    checklist* again = checklist::get_checklist_for("etc", nullptr);
    // The sixth entry was stored and read back, and it is the one that is reported.
    EXPECT_EQ(again->check_files(message), 1);
    EXPECT_EQ(message, "File '/tmp/gone' Is Missing");
    again->clear();
    EXPECT_EQ(again->check_files(message), 0);
    pconfig::free_pconfig(again);
}

}  // namespace
