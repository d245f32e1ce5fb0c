// The runner's command line: modes, selectors, the legacy job options, the
// job of the weekday and its media list.
#include <map>
#include <optional>

#include "config/vorn_vars.h"
#include "job/vjob.h"
#include "logger/logger.h"
#include "nightly_fixture.h"
#include "records/vdomain.h"
#include "records/vsequence.h"
#include "schjob/scheduledjob.h"

namespace {

using nightly_test::Nightly;
using testing::HasSubstr;

// The tests hand word lists to parse, which fills the shared state the_nightly with modes, a job
// and, depending on the form, a schedule, a domain or a sequence, and then compare the values of
// those records. Picking the job of the weekday and its media list are separate steps called on
// the same state, and a table round has to start from a fresh state to be independent of the one
// before. A missing record and an unset key both read as "(unset)", so a wrong parse shows up as a
// failed comparison rather than a crash, and an unset key stays distinct from one set to an empty
// text.
std::string value_of(pconfig* record, const char* key)
{
    const char* v = record != nullptr ? record->get_value(key) : nullptr;
    return v != nullptr ? v : "(unset)";
}

// The legacy configuration file in VORNCFG.
void write_cfg_cron(const std::string& text)
{
    vorn_vars* local = vorn_vars::get_vorn_vars(nullptr);
    // The directory is copied into a string before the record it came from is freed. A failed
    // ASSERT in this helper leaves only the helper; the calling test goes on and is marked as
    // failed.
    const std::string dir = local->get_vorncfg();
    pconfig::free_pconfig(local);
    ASSERT_EQ(vorntest::sh("mkdir -p '" + dir + "'").status, 0);
    vorntest::write_file(dir + "/cfg.cron", text);
}

TEST_F(Nightly, DisplayAndAskModesFollowTheOrderOfTheirOptions)
{
    store_job("daily");
    // Options take effect from left to right, and a display option also sets the ask mode to ANY.
    // NEVER followed by STATUS1 therefore ends as ANY, while STATUS1 followed by NEVER stays
    // NEVER. Words are matched by case: "never" changes nothing and leaves the default, BG.
    struct {
        std::vector<std::string> prefix;
        int display;
        int ask;
    } cases[] = {
        {{}, DISPLAY_NONE, ASK_BG},
        {{"-zASK_MODE=NEVER", "-zDISPLAY_MODE=STATUS1"}, DISPLAY_STATUS, ASK_ANY},
        {{"-zDISPLAY_MODE=STATUS1", "-zASK_MODE=NEVER"}, DISPLAY_STATUS, ASK_NEVER},
        {{"-zDISPLAY_MODE=FILES1"}, DISPLAY_FILES, ASK_ANY},
        {{"-zDISPLAY_MODE=INTERACTIVE"}, DISPLAY_FILES, ASK_ANY},
        // An unknown display word still makes the ask mode ANY.
        {{"-zDISPLAY_MODE=LOUD"}, DISPLAY_NONE, ASK_ANY},
        {{"-zASK_MODE=LESS"}, DISPLAY_NONE, ASK_LESS},
        {{"-zASK_MODE=never"}, DISPLAY_NONE, ASK_BG},
        {{"-zDISPLAY_MODE=FILES1", "-zDISPLAY_MODE=NONE", "-zASK_MODE=BG"}, DISPLAY_NONE, ASK_BG},
    };
    for (const auto& c : cases) {
        // The order matters: the records must be released while the state still points to them, as
        // the assignment below overwrites those pointers.
        release_nightly_state(the_nightly);
        the_nightly = nightly_state();
        std::vector<std::string> words = c.prefix;
        words.insert(words.end(), {"-J", "daily"});
        ASSERT_EQ(parse(words), PARSE_OK) << testing::PrintToString(c.prefix);
        EXPECT_EQ(the_nightly.display_mode, c.display) << testing::PrintToString(c.prefix);
        EXPECT_EQ(the_nightly.ask_mode, c.ask) << testing::PrintToString(c.prefix);
        ASSERT_NE(the_nightly.job, nullptr);
        EXPECT_EQ(value_of(the_nightly.job, vjob::KEY_BACKUP), "MASTER");
    }
}

TEST_F(Nightly, AnOptionWithoutItsWordIsAUsageError)
{
    // The legacy forms in the table need this file. Without it they would fail for the missing
    // configuration instead of the missing word.
    write_cfg_cron("CF_RESOURCE1=tape0\n");
    // The lines put the incomplete option first, after a complete one, and behind a legacy mode
    // option, so the check has to hold wherever the word is missing.
    const std::vector<std::vector<std::string>> lines = {
        {"-H"}, {"-J"}, {"-S"}, {"-D"}, {"-f"}, {"-zASK_MODE=NEVER", "-f"}, {"-f", "tape0", "-H"},
        {"-M", "-n"}, {"-M", "-b"}, {"-M", "-c"}, {"-S", "seq", "-d"},
    };
    for (const auto& words : lines) {
        release_nightly_state(the_nightly);
        the_nightly = nightly_state();
        testing::internal::CaptureStderr();
        EXPECT_EQ(parse(words), PARSE_USAGE) << testing::PrintToString(words);
        const std::string err = testing::internal::GetCapturedStderr();
        EXPECT_THAT(err, HasSubstr("' needs a word!\n")) << testing::PrintToString(words);
    }
    EXPECT_EQ(parse({}), PARSE_USAGE);
}

TEST_F(Nightly, AJobOrScheduleThatIsNotStoredIsNamed)
{
    struct {
        std::vector<std::string> words;
        std::string message;
    } cases[] = {
        {{"-J", "nosuch"}, "vorn.nightly: error: unknown Vornsafe job 'nosuch'\n"},
        {{"-zASK_MODE=NEVER", "-H", "nosuch"}, "vorn.nightly: error: unknown scheduled job 'nosuch'\n"},
    };
    for (const auto& c : cases) {
        release_nightly_state(the_nightly);
        the_nightly = nightly_state();
        testing::internal::CaptureStderr();
        // A well-formed command line that names an unknown record has a result of its own, apart
        // from PARSE_USAGE. The comparison of the whole text below also shows that nothing else is
        // printed.
        EXPECT_EQ(parse(c.words), PARSE_NOT_STORED);
        EXPECT_EQ(testing::internal::GetCapturedStderr(), c.message);
    }
}

TEST_F(Nightly, AResourceGivenBeforeTheSelectorGoesIntoEveryJobOfTheSchedule)
{
    store_schedule("nightly", "M,I,I,I,I,D,N");
    the_nightly.weekday = 1;
    ASSERT_EQ(parse({"-f", host() + ":tape!vt0", "-H", "nightly"}), PARSE_OK);
    ASSERT_NE(the_nightly.scheduled_job, nullptr);
    // The resource has to reach all three jobs, not just the one of the day, although it was read
    // before the schedule was known.
    for (vjob* j : {the_nightly.scheduled_job->get_master_job(), the_nightly.scheduled_job->get_differential_job(),
                    the_nightly.scheduled_job->get_incremental_job()})
        EXPECT_EQ(value_of(j, vjob::KEY_RESOURCE1), host() + ":tape!vt0");
    // The pointers are equal, so the selected job is the schedule's own object and not a copy; a
    // change made through one is seen through the other.
    EXPECT_EQ(the_nightly.job, the_nightly.scheduled_job->get_incremental_job());

    release_nightly_state(the_nightly);
    the_nightly = nightly_state();
    store_job("daily");
    // A resource from -f is stored as it was typed, without a host in front. The legacy
    // configuration file differs: there, tape0 becomes the local host's name, a colon and tape0.
    ASSERT_EQ(parse({"-f", "cd0", "-J", "daily"}), PARSE_OK);
    EXPECT_EQ(value_of(the_nightly.job, vjob::KEY_RESOURCE1), "cd0");
}

TEST_F(Nightly, TheWeekdayPicksTheJobOfItsLetter)
{
    store_schedule("week", "M,I,I,I,I,D,N");
    store_schedule("short", "M,I");
    store_schedule("odd", "M,X,I,I,I,I,I");
    // The weekday is an index from 0 into the comma-separated letters: in M,I,I,I,I,D,N day 0 is
    // M, day 5 is D and day 6 is N. N is no error: the result is 0 and there is no job. A day
    // beyond the list (day 2 of M,I) and an unknown letter both give 1 and no job.
    struct {
        const char* schedule;
        int weekday;
        int result;
        int type;            // -1: no job
        const char* logged;  // nullptr: nothing of the selection
    } cases[] = {
        {"week", 0, 0, BACKUP_MASTER, nullptr},
        {"week", 1, 0, BACKUP_INCREMENTAL, nullptr},
        {"week", 5, 0, BACKUP_DIFFERENTIAL, nullptr},
        {"week", 6, 0, -1, "vorn.nightly Run For No Backup?"},
        {"short", 1, 0, BACKUP_INCREMENTAL, nullptr},
        {"short", 2, 1, -1, "Bad Backup Type String 'M,I'"},
        {"odd", 1, 1, -1, "Bad Backup Type Character 'X'"},
    };
    for (const auto& c : cases) {
        release_nightly_state(the_nightly);
        the_nightly = nightly_state();
        the_nightly.weekday = c.weekday;
        const std::string where = std::string(c.schedule) + " on day " + std::to_string(c.weekday);
        ASSERT_EQ(parse({"-H", c.schedule}), PARSE_OK) << where;
        EXPECT_EQ(pick_scheduled_type(the_nightly), c.result) << where;
        if (c.type < 0) {
            EXPECT_EQ(the_nightly.job, nullptr) << where;
        } else {
            EXPECT_EQ(the_nightly.current_type, c.type) << where;
            EXPECT_EQ(the_nightly.job, the_nightly.scheduled_job->get_job_of_type(c.type)) << where;
        }
        if (c.logged != nullptr) {
            // The logger is flushed first, so that the expected line is in the text that log_text
            // returns.
            the_logger.flush();
            EXPECT_THAT(log_text(), HasSubstr(c.logged)) << where;
        }
    }
}

TEST_F(Nightly, TheMediaListOfTheDay)
{
    // The lists are separated by semicolons and indexed by the weekday from 0: in a;b;c day 2
    // gives c, and day 3 leaves the key unset. An empty entry, as on day 1 of a;;c, is set as an
    // empty text, which is not the same as unset. The type is matched by case. A list given by the
    // option is taken whole, whatever the day and the job's own type.
    struct {
        const char* option;  // -zMEDIA_LIST= value, nullptr for none
        const char* type;
        const char* lists;
        int weekday;
        const char* media_list;  // nullptr: left unset
    } cases[] = {
        {nullptr, "WEEKDAY", "a;b;c", 2, "c"},
        {nullptr, "WEEKDAY", "a;b;c", 3, nullptr},
        {nullptr, "WEEKDAY", "a;b;c", 0, "a"},
        {nullptr, "WEEKDAY", "s0;s1;s2;s3;s4;s5;s6", 6, "s6"},
        {nullptr, "WEEKDAY", "a;;c", 1, ""},
        {nullptr, "weekday", "a;b;c", 0, nullptr},
        {nullptr, "WEEKDAY", "", 0, nullptr},
        {"x y", "FIXED", "a;b;c", 1, "x y"},
    };
    for (const auto& c : cases) {
        release_nightly_state(the_nightly);
        the_nightly = nightly_state();
        the_nightly.weekday = c.weekday;
        the_nightly.media_list = c.option;
        // The job is built by hand and parse is left out, so that the table tests the choice of
        // the list alone. The part after the loop covers the way from the command line.
        the_nightly.job = vjob::get_vjob(nullptr);
        the_nightly.job->set_value("VJOB_JML_TYPE", c.type);
        the_nightly.job->set_value("VJOB_JMEDIALIST", c.lists);
        apply_media_list(the_nightly);
        const std::string where = std::string(c.lists) + " on day " + std::to_string(c.weekday);
        EXPECT_EQ(value_of(the_nightly.job, "VJOB_MEDIALIST"), c.media_list != nullptr ? c.media_list : "(unset)")
            << where;
        // The option does more than set the list: it switches the changer on and turns the job's
        // type, FIXED in this case, into WEEKDAY.
        if (c.option != nullptr) {
            EXPECT_EQ(value_of(the_nightly.job, "VJOB_USE_CHANGER"), "YES");
            EXPECT_EQ(value_of(the_nightly.job, "VJOB_JML_TYPE"), "WEEKDAY");
        }
    }
    // The option's list reaches the job through the command line.
    release_nightly_state(the_nightly);
    the_nightly = nightly_state();
    store_job("daily");
    ASSERT_EQ(parse({"-zMEDIA_LIST=3 4", "-J", "daily"}), PARSE_OK);
    apply_media_list(the_nightly);
    EXPECT_EQ(value_of(the_nightly.job, "VJOB_MEDIALIST"), "3 4");
}

TEST_F(Nightly, LegacyJobOptions)
{
    // The first resource has no CF_RESMACH1, so it gets the local host, while the second becomes
    // beta:cd0. The file given with -c replaces this one and is not merged with it: in that case
    // the second resource is unset.
    write_cfg_cron("CF_RESOURCE1=tape0\nCF_RESMACH2=beta\nCF_RESOURCE2=cd0\n");
    vorntest::write_file("/tmp/other.cfg", "CF_RESMACH1=gamma\nCF_RESOURCE1=vt1\n");
    const std::string local = host();
    // The bare forms build a domain of their own, which includes "." or the path given with -b.
    // With -S or -D the stored records are used and the state's domain stays null, so -b after -S
    // is refused. A usage error can still leave records behind: -q fails, but the domain is
    // already there, and the release at the start of the next round has to cope with that.
    struct {
        std::vector<std::string> words;
        int result;
        std::map<std::string, std::string> job;  // keys of the job
        std::string include;                     // VDOM_INCLUDE of the runner's domain; "" without one
        std::string err;                         // a part of standard error; "" for none at all
    } cases[] = {
        {{"-M", "-n", "root"}, PARSE_OK,
         {{"VJOB_BACKUP", "MASTER"}, {"VJOB_VERIFY", "LEVEL1"}, {"MAILTO", "root"}, {"VJOB_INDEX", "NO"},
          {"VJOB_RESOURCE1", local + ":tape0"}, {"VJOB_RESOURCE2", "beta:cd0"}},
         ".", ""},
        {{"-b", "/srv", "-IB", "-x", "-d", "/tmp/diag"}, PARSE_OK,
         {{"VJOB_BACKUP", "DIFFERENTIAL"}, {"VJOB_VERIFY", "BIT-LEVEL"}, {"VJOB_INDEX", "YES"}, {"MAILTO", ""}},
         "/srv", "vorn.nightly: ignoring diagnostics\n"},
        {{"-c", "/tmp/other.cfg", "-r"}, PARSE_OK,
         {{"VJOB_BACKUP", "MASTER"}, {"VJOB_VERIFY", "N"}, {"VJOB_RESOURCE1", "gamma:vt1"},
          {"VJOB_RESOURCE2", "(unset)"}},
         ".", ""},
        {{"-m"}, PARSE_OK, {{"VJOB_BACKUP", "MASTER"}, {"VJOB_VERIFY", "N"}}, ".", ""},
        {{"-q"}, PARSE_USAGE, {}, ".", "vorn.nightly: error: unknown option '-q'!\n"},
        {{"-S", "seq", "-b", "/x"}, PARSE_USAGE, {}, "", "vorn.nightly: error: can't modify domain!\n"},
        {{"-S", "seq", "-i"}, PARSE_OK,
         {{"PCONFIG_NAME", "nightly_seq"}, {"VJOB_BACKUP", "DIFFERENTIAL"}, {"VJOB_VSEQUENCE", "vsequence/seq"}},
         "", ""},
        {{"-D", "dom", "-I"}, PARSE_OK,
         {{"PCONFIG_NAME", "nightly_dom"}, {"VJOB_BACKUP", "DIFFERENTIAL"}, {"VJOB_VERIFY", "LEVEL1"}}, "", ""},
        {{"-zASK_MODE=NEVER"}, PARSE_USAGE, {}, "", "no job available"},
    };
    for (const auto& c : cases) {
        release_nightly_state(the_nightly);
        the_nightly = nightly_state();
        const std::string where = testing::PrintToString(c.words);
        testing::internal::CaptureStderr();
        EXPECT_EQ(parse(c.words), c.result) << where;
        const std::string err = testing::internal::GetCapturedStderr();
        if (c.err.empty())
            EXPECT_EQ(err, "") << where;
        else
            EXPECT_THAT(err, HasSubstr(c.err)) << where;
        // The failing cases list no keys, so nothing is claimed about a job they may have left.
        for (const auto& [key, value] : c.job)
            EXPECT_EQ(value_of(the_nightly.job, key.c_str()), value) << where << " " << key;
        if (!c.include.empty()) {
            ASSERT_NE(the_nightly.domain, nullptr) << where;
            EXPECT_EQ(value_of(the_nightly.domain, "VDOM_INCLUDE"), c.include) << where;
        } else {
            EXPECT_EQ(the_nightly.domain, nullptr) << where;
        }
    }
    // The bare form's job runs over the one legacy sequence, the -D form's
    // over a sequence of its own of that domain.
    release_nightly_state(the_nightly);
    the_nightly = nightly_state();
    // This relies on the cfg.cron written at the start of the test, which is still in place.
    ASSERT_EQ(parse({"-M"}), PARSE_OK);
    EXPECT_STREQ(the_nightly.job->get_vsequence()->get_id(), (local + ":vsequence/LegacySequence").c_str());
    // The sequence hands back the same domain object that the state holds, so what the options put
    // into the domain is what the job will run over.
    EXPECT_EQ(the_nightly.job->get_vsequence()->get_vdomain(), the_nightly.domain);
    release_nightly_state(the_nightly);
    the_nightly = nightly_state();
    ASSERT_EQ(parse({"-D", "dom", "-M"}), PARSE_OK);
    ASSERT_NE(the_nightly.sequence, nullptr);
    EXPECT_EQ(value_of(the_nightly.sequence, "PCONFIG_NAME"), "nightly_dom");
    // The generated sequence refers to the stored domain by its type and name. That is why the
    // state needs no domain object of its own in this form.
    EXPECT_EQ(value_of(the_nightly.sequence, "VSEQ_VDOMAIN"), "vdomain/dom");
}

TEST_F(Nightly, TheLegacyFormsNeedTheirConfigurationFile)
{
    // No cfg.cron is written here, so the test depends on none being left by another one. Naming a
    // stored sequence or domain does not lift the need for the file, and -D fails on it even
    // without a mode option.
    for (const std::vector<std::string>& words :
         std::vector<std::vector<std::string>>{{"-M"}, {"-S", "seq", "-M"}, {"-D", "dom"}}) {
        release_nightly_state(the_nightly);
        the_nightly = nightly_state();
        testing::internal::CaptureStderr();
        EXPECT_EQ(parse(words), PARSE_USAGE) << testing::PrintToString(words);
        EXPECT_EQ(testing::internal::GetCapturedStderr(), "convert_cmdline: no cfg.cron file found\n");
    }
}

}  // namespace
