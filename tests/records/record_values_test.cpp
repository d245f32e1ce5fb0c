// Values of a record: display names, references to other records and
// their machines, merging, clean-up and the environment script.
#include <sys/stat.h>

#include "config/pcid_mgr.h"
#include "config/pconfig.h"
#include "record_fixture.h"

using namespace vorntest;
using namespace records_test;

TEST_F(LocalRecords, DisplayNames)
{
    // This puts the local machine in domain d1. A machine in that domain is shown by its short
    // name, so alpha.d1 becomes alpha.
    write_file("/etc/default/vorn.cfg", std::string(BASE_CFG) + "VORNFQHN=alpha.d1\n");
    pconfig unnamed(nullptr, "vjob");
    unnamed.set_value(pconfig::KEY_DESC, "Nightly");
    unnamed.set_value(pconfig::KEY_MACH, "alpha.d1");
    EXPECT_STREQ(unnamed.get_dispname(), "Nightly (alpha:unnamed)");

    // Without a description the display name is just the part in parentheses.
    pconfig other("beta.d2:vjob/Daily");
    EXPECT_STREQ(other.get_dispname(), "(beta.d2:Daily)") << "another domain keeps its full name";
    // An explicit display name replaces the whole text, machine and name included.
    other.set_value(pconfig::KEY_DISPNAME, "The daily one");
    EXPECT_STREQ(other.get_dispname(), "The daily one");
}

TEST_F(LocalRecords, ReferencesToOtherRecords)
{
    pconfig record("alpha:vjob/Daily");
    // The machine is compared without regard to case, so ALPHA counts as the record's own machine
    // and is not stored. Reading the reference puts the machine back.
    ASSERT_EQ(record.set_ref_value("VJOB_DOMAIN", "ALPHA:vdom/Home"), 0);
    EXPECT_STREQ(record.get_value("VJOB_DOMAIN"), "vdom/Home") << "no machine part for the record's own machine";
    // The fallback text turns a missing reference into a failed comparison.
    EXPECT_EQ(record.get_ref_value("VJOB_DOMAIN").value_or("none"), "alpha:vdom/Home");
    ASSERT_EQ(record.set_ref_value("VJOB_SEQ", "beta:vseq/Week"), 0);
    EXPECT_STREQ(record.get_value("VJOB_SEQ"), "beta:vseq/Week");
    EXPECT_EQ(record.get_ref_value("VJOB_SEQ").value_or("none"), "beta:vseq/Week");
    // A reference set to an empty text reads the same as one never set: no value.
    record.set_ref_value("VJOB_RES", "");
    EXPECT_FALSE(record.get_ref_value("VJOB_RES").has_value());
    EXPECT_FALSE(record.get_ref_value("UNSET").has_value());

    // Each row is a list of references parted by blanks. Only words naming the old machine change,
    // in any case, and a null new machine drops the prefix. "localhost" stands for alpha here, a
    // word without a machine stays as it is, and double blanks are kept.
    const struct {
        const char* value;
        const char* old_machine;
        const char* new_machine;
        const char* result;
    } refs[] = {
        {"a:x b:y", "a", "c", "c:x b:y"},
        {"a:x b:y", "a", nullptr, "x b:y"},
        {"localhost:x plain a:y", "alpha", "gamma", "gamma:x plain a:y"},
        {"A:x  b:y", "a", "c", "c:x  b:y"},
    };
    for (const auto& r : refs) {
        record.set_value("REFS", r.value);
        ASSERT_EQ(record.replace_machine_ref("REFS", r.old_machine, r.new_machine), 0);
        EXPECT_STREQ(record.get_value("REFS"), r.result) << r.value;
    }
}

TEST_F(LocalRecords, MergeAndSqueeze)
{
    pconfig record("alpha:vjob/Daily");
    pconfig other("alpha:vjob/Other");
    record.set_value("KEEP", "mine");
    other.set_value("KEEP", "theirs");
    other.set_value("NEW", "added");
    other.set_value(pconfig::KEY_DESC, "not copied");
    // In default mode merging only fills gaps: KEEP stays "mine" and NEW is added. The other
    // record's name and description are not taken over.
    record.merge(other, get_vars::MODE_DEFAULT);
    EXPECT_STREQ(record.get_value("KEEP"), "mine");
    EXPECT_STREQ(record.get_value("NEW"), "added");
    EXPECT_STREQ(record.get_value(pconfig::KEY_NAME), "Daily");
    EXPECT_EQ(record.get_value(pconfig::KEY_DESC), nullptr);
    ASSERT_EQ(record.save(), 0);
    EXPECT_EQ(read_file(user_file("vjob/Daily")).find("NEW"), std::string::npos) << "merged defaults are not written";
    // Replace mode overwrites values the record already has.
    record.merge(other, pconfig::MERGE_REPLACE);
    EXPECT_STREQ(record.get_value("KEEP"), "theirs");

    record.set_value("SPACED", "  a   b \t c  ");
    // Runs of blanks and tabs shrink to one blank, and those at both ends go.
    record.squeeze_value("SPACED");
    EXPECT_STREQ(record.get_value("SPACED"), "a b c");
}

TEST_F(LocalRecords, EnvironmentScriptGivesBackEveryValue)
{
    pconfig record("alpha:vjob/Daily");
    // Each value has something a shell would act on if it were not quoted: blanks, substitutions,
    // quotes, a backslash, a variable, separators, redirection, a tilde or a comment sign. The
    // empty value must survive too.
    const char* const values[] = {"plain", "two words", "$(touch /tmp/ran)", "`touch /tmp/ran`", "it's \"q\" \\ $HOME",
                                  "", "a&touch${IFS}/tmp/ran", "x>/tmp/ran", "~root", "#c"};
    for (size_t i = 0; i < sizeof values / sizeof *values; ++i)
        record.set_value(("V" + std::to_string(i)).c_str(), values[i]);
    // The new directory guarantees that the path is free, as write_exports refuses one that
    // exists.
    const std::string script = make_temp_dir() + "/env.sh";
    ASSERT_EQ(record.write_exports(script.c_str()), 0);
    struct stat st;
    ASSERT_EQ(stat(script.c_str(), &st), 0);
    // The mask clears write permission for group and others, which 0700 does not grant anyway, so
    // the mode must be exactly 0700: the values are for the owner alone.
    EXPECT_EQ(st.st_mode & 0777, 0700u & ~0022u);
    EXPECT_NE(read_file(script).find("V1=\"two words\"\nexport V1\n"), std::string::npos);

    for (size_t i = 0; i < sizeof values / sizeof *values; ++i) {
        const std::string name = "V" + std::to_string(i);
        // The script is read into one shell and the value printed by a second one, so a variable
        // that was set but not exported would come out empty. The single quotes leave "$V1" for
        // the inner shell to expand, and printf adds no newline that would upset the comparison.
        run_result r = sh(". " + script + " && sh -c 'printf %s \"$" + name + "\"'");
        EXPECT_EQ(r.out, values[i]) << name;
    }
    EXPECT_NE(access("/tmp/ran", F_OK), 0) << "a value was run";
    EXPECT_EQ(record.write_exports("/nonexistent/dir/env.sh"), 1);
    // An existing file (or a link planted at the path) is never written through.
    const std::string planted = make_temp_dir() + "/env.sh";
    ASSERT_EQ(symlink("/tmp/target", planted.c_str()), 0);
    EXPECT_EQ(record.write_exports(planted.c_str()), 1);
    // The link's target did not exist, so writing through the link would have created it.
    EXPECT_NE(access("/tmp/target", F_OK), 0);
    EXPECT_EQ(record.write_exports(script.c_str()), 1);
}

TEST_F(LocalRecords, RegistryInternalErrorsAndListEnd)
{
    pconfig record("alpha:vjob/Daily");
    // An unknown action ends the process with 44. This happens in a child process, so the record
    // can still be used below.
    EXPECT_EXIT(the_pcid_mgr().notify(&record, 7), ::testing::ExitedWithCode(44), "pcid_mgr::notify: ixerr: act == 7");
    ASSERT_EQ(record.save(), 0);
    const int count = the_pcid_mgr().count_group("alpha:vjob");
    EXPECT_EQ(count, 1);
    const char* id = nullptr;
    EXPECT_EQ(the_pcid_mgr().get_nth("alpha:vjob", 0, &id), 0);
    EXPECT_STREQ(id, "alpha:vjob/Daily");
    // Valid positions run from 0 to count - 1. At count the call returns 1 and resets id to null,
    // and that return value is what ends a loop over the group.
    EXPECT_EQ(the_pcid_mgr().get_nth("alpha:vjob", count, &id), 1);
    EXPECT_EQ(id, nullptr);
}
