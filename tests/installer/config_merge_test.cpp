// The three-way merge of a new release's records, the clean-up of the
// incoming records and the list-file helper.
#include <gtest/gtest.h>
#include <sys/stat.h>

#include "config/pconfig.h"
#include "config_merge.h"
#include "installer_fixture.h"
#include "testsupport.h"

namespace {

using installer_test::in_child;
using installer_test::record_value;

// Record directories whose path holds a blank and shell syntax: the merge
// must treat them as plain names.
const std::string RECORDS = "/tmp/records $(touch /tmp/ran);x";

// Takes "group/file" with the file name as it is on disk: the record named "std set" is the file
// std%20set.
std::string record_file(const std::string& group_name)
{
    return RECORDS + "/" + group_name;
}

bool exists(const std::string& path)
{
    struct stat st;
    return stat(path.c_str(), &st) == 0;
}

class ConfigMerge : public ::testing::Test {
protected:
    void SetUp() override
    {
        // Single quotes keep the shell from running the command in the directory name while the
        // test itself sets things up; otherwise /tmp/ran would exist before the merge.
        ASSERT_EQ(vorntest::sh("mkdir -p /etc/default '" + RECORDS + "'/incoming '" + RECORDS + "'/original '" +
                               RECORDS + "'/vdomain '" + RECORDS + "'/defaults")
                      .status,
                  0);
        // The merge learns the record directory from this setting. The backslash stands before the
        // dollar sign so that the value read back holds it as a plain character.
        vorntest::write_file("/etc/default/vorn.cfg", "VORN_SYS_PCONF=\"/tmp/records \\$(touch /tmp/ran);x\"\n");
    }
    static int merge_all()
    {
        return in_child([] { return pcmerge(); });
    }
};

// A live value equal to the original one takes the incoming value, and a differing one stays.
// VDOM_KEPT is "mine" against "old" and stays "mine"; VDOM_REPLACED is "old" in both and becomes
// "new". The original record then takes the new release's values in either case, so that the next
// merge compares against what was delivered last.
TEST_F(ConfigMerge, ChangedValuesStayAndUntouchedOnesTakeTheNewRelease)
{
    vorntest::write_file(record_file("vdomain/std%20set"),
                         "# the administrator's file\nVDOM_KEPT=mine\nVDOM_REPLACED=old\nVDOM_LOCAL=only-here\n");
    // INCOMING_ORIGNAME names this file, which need not be called like the live record or the
    // incoming one.
    vorntest::write_file(record_file("original/std_orig"), "VDOM_KEPT=old\nVDOM_REPLACED=old\nVDOM_REMOVED=old\n");
    vorntest::write_file(record_file("incoming/std"),
                         "# Standard domain of release 01.02.04\n"
                         "INCOMING_GROUP=vdomain\nINCOMING_NAME=\"std set\"\nINCOMING_ORIGNAME=std_orig\n"
                         "# comment of the new release\n"
                         "VDOM_KEPT=new\nVDOM_REPLACED=new\nVDOM_REMOVED=new\nVDOM_ADDED=new\n");
    ASSERT_EQ(merge_all(), 0);

    const std::string live = record_file("vdomain/std%20set");
    // A local key is not copied into the original record, and the INCOMING_ keys, which only
    // direct the merge, reach neither record.
    struct {
        const char* key;
        const char* live;
        const char* original;
    } expected[] = {
        {"VDOM_KEPT", "mine", "new"},          // the administrator changed it
        {"VDOM_REPLACED", "new", "new"},       // left at the delivered value
        {"VDOM_ADDED", "new", "new"},          // in neither: both missing counts as the same
        {"VDOM_REMOVED", "(unset)", "new"},    // the administrator removed it
        {"VDOM_LOCAL", "only-here", "(unset)"},
        {"INCOMING_GROUP", "(unset)", "(unset)"},
    };
    for (const auto& e : expected) {
        EXPECT_EQ(record_value(live, e.key), e.live) << e.key;
        EXPECT_EQ(record_value(record_file("original/std_orig"), e.key), e.original) << e.key;
    }
    const std::string text = vorntest::read_file(live);
    EXPECT_NE(text.find("# comment of the new release\n"), std::string::npos) << "the new release's comments stay\n"
                                                                             << text;
    // Comments are not merged like values: those of the live file are replaced by the incoming
    // ones.
    EXPECT_EQ(text.find("the administrator's file"), std::string::npos) << text;
    EXPECT_TRUE(exists(record_file("incoming/std"))) << "incoming records stay until they are deleted";
    EXPECT_FALSE(exists("/tmp/ran")) << "a record path ran as a command";
}

TEST_F(ConfigMerge, NewRecordIsMadeFromTheIncomingOne)
{
    // Neither a live nor an original record exists, so each key is missing on both sides, counts
    // as unchanged and is taken over.
    vorntest::write_file(record_file("incoming/mail"),
                         "INCOMING_GROUP=defaults\nINCOMING_NAME=email\nINCOMING_ORIGNAME=email\n"
                         "NF_TYPE=email\nNF_PROGRAM=\"|/usr/bin/mail -s %S %n\"\n");
    ASSERT_EQ(merge_all(), 0);
    EXPECT_EQ(record_value(record_file("defaults/email"), "NF_PROGRAM"), "|/usr/bin/mail -s %S %n");
    EXPECT_EQ(record_value(record_file("original/email"), "NF_TYPE"), "email");
}

TEST_F(ConfigMerge, ProcLeavesTheExcludesOfEveryIncomingRecord)
{
    // Just the whole words /proc and ./proc go; /proc/x and /procfs stay. The rest is joined by
    // single blanks. A list of nothing but /proc becomes an empty value, not a missing one, which
    // the null check below tells apart.
    struct {
        const char* excludes;
        const char* after;
    } cases[] = {
        {"/proc /tmp ./proc", "/tmp"},
        {"/proc", ""},
        {"  /var/tmp\t/proc/x   /procfs ", "/var/tmp /proc/x /procfs"},
    };
    for (const auto& c : cases) {
        // The record is built in memory and never saved, so this tests the function apart from the
        // merge.
        const int status = in_child([&] {
            pconfig record;
            record.set_value("VDOM_EXCLUDE", c.excludes);
            fix_domain_excludes(&record);
            const char* after = record.get_value("VDOM_EXCLUDE");
            return after != nullptr && std::string(after) == c.after ? 0 : 1;
        });
        EXPECT_EQ(status, 0) << c.excludes;
    }
}

// No merge runs first, and b has no live record, yet both incoming records go. Deleting before
// merging would therefore lose the new release's values.
TEST_F(ConfigMerge, IncomingRecordsAreDeletedAfterwards)
{
    vorntest::write_file(record_file("incoming/a"), "INCOMING_GROUP=vdomain\nINCOMING_NAME=a\nINCOMING_ORIGNAME=a\n");
    vorntest::write_file(record_file("incoming/b"), "INCOMING_GROUP=vdomain\nINCOMING_NAME=b\nINCOMING_ORIGNAME=b\n");
    vorntest::write_file(record_file("vdomain/a"), "VDOM_INCLUDE=/\n");
    ASSERT_EQ(in_child([] { return dip(); }), 0);
    EXPECT_FALSE(exists(record_file("incoming/a")));
    EXPECT_FALSE(exists(record_file("incoming/b")));
    EXPECT_TRUE(exists(record_file("vdomain/a")));
}

// Missing and empty are different values, and the merge depends on it: a key missing in the live
// record but "old" in the original one is a removal to be respected, while missing in both means a
// key that is new.
TEST(SameValue, MissingAndPresent)
{
    EXPECT_TRUE(same_value(nullptr, nullptr));
    EXPECT_TRUE(same_value("", ""));
    EXPECT_TRUE(same_value("a", "a"));
    EXPECT_FALSE(same_value("", nullptr));
    EXPECT_FALSE(same_value(nullptr, "a"));
    EXPECT_FALSE(same_value("a", "A"));
}

TEST(AppendLine, OnceOnly)
{
    // The text is compared with whole lines, so /var/imap/db/x does not count as /var/imap/db. A
    // last line without a newline gets one before the new line is added, but when it already is
    // the wanted line the file stays untouched.
    struct {
        const char* before;  // nullptr: no file
        const char* after;
    } cases[] = {
        {nullptr, "/var/imap/db\n"},
        {"", "/var/imap/db\n"},
        {"/tmp\n", "/tmp\n/var/imap/db\n"},
        {"/tmp\n/var/imap/db\n/home\n", "/tmp\n/var/imap/db\n/home\n"},
        {"/tmp", "/tmp\n/var/imap/db\n"},
        {"/var/imap/db", "/var/imap/db"},
        {"/var/imap/db/x\n", "/var/imap/db/x\n/var/imap/db\n"},
    };
    const std::string path = vorntest::make_temp_dir() + "/exclude";
    for (const auto& c : cases) {
        // The rows share one path, so the file of the row before must go for the null row to start
        // without one.
        unlink(path.c_str());
        if (c.before != nullptr)
            vorntest::write_file(path, c.before);
        append_line_if_absent(path, "/var/imap/db");
        // The second call finds the line that the first one added or found, and must leave the
        // file as it is.
        append_line_if_absent(path, "/var/imap/db");
        EXPECT_EQ(vorntest::read_file(path), c.after) << (c.before ? c.before : "(no file)");
    }
}

}  // namespace
