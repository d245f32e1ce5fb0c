// Bad input to the record store: unsafe ids, damaged record files, and a
// user other than root at a system record.
#include <sys/stat.h>
#include <unistd.h>

#include "base/base.h"
#include "config/pcid_mgr.h"
#include "config/pconfig.h"
#include "config/record_names.h"
#include "record_fixture.h"

using namespace vorntest;
using namespace records_test;

// Each accepted name is turned into its file name and back again; each refused one has nullptr as
// its file.
TEST(RecordNames, WhatUsersTypeAndTheFileNameItGets)
{
    // The limit of 255 bytes applies to the file name after escaping: 85 blanks make 85 * 3 = 255
    // and pass, 86 make 258 and do not.
    const std::string longest_safe(255, 'a'), too_long(256, 'a');
    // A blank takes 3 bytes in the file name.
    const std::string longest_escaped(85, ' '), escaped_too_long(86, ' ');
    // The table keeps c_str() pointers into this string and longest_safe, so both must outlive it
    // and stay unchanged.
    std::string longest_escaped_file;
    for (int i = 0; i < 85; ++i)
        longest_escaped_file += "%20";
    // A dot is escaped at the start and in a closing ".tmp" but kept elsewhere, so ".." becomes
    // "%2E.". A leading dash and '%' itself are escaped as well, the latter so that each file name
    // has one reading.
    struct {
        std::string name;
        const char* file;  // nullptr: not a record name
    } const names[] = {
        {"Daily", "Daily"},
        {"a.b-c+d@e,f_2", "a.b-c+d@e,f_2"},
        {"Weekly Backup", "Weekly%20Backup"},
        {"Sauvegarde d\u2019\u00e9t\u00e9", "Sauvegarde%20d%E2%80%99%C3%A9t%C3%A9"},
        {"\u65e5\u6b21", "%E6%97%A5%E6%AC%A1"},
        {"50% off", "50%25%20off"},
        {"..", "%2E."},
        {".hidden", "%2Ehidden"},
        {"-rf", "%2Drf"},
        {"$(id);rm", "%24%28id%29%3Brm"},
        {"back.tmp", "back%2Etmp"},
        {"a\\b", "a%5Cb"},
        {longest_safe, longest_safe.c_str()},
        {"", nullptr},
        {"a/b", nullptr},
        {"m:x", nullptr},
        {"tab\there", nullptr},
        {"a\nb", nullptr},
        {"del\x7f", nullptr},
        {"\xc2\x85", nullptr},          // a control character of the second range
        {"\xff", nullptr},               // not UTF-8
        {"\xc3", nullptr},               // cut sequence
        {"\xc0\xaf", nullptr},          // overlong '/'
        {"\xed\xa0\x80", nullptr},      // surrogate
        {longest_escaped, longest_escaped_file.c_str()},
        {too_long, nullptr},
        {escaped_too_long, nullptr},      // the name fits, its file name does not
    };
    for (const auto& c : names) {
        SCOPED_TRACE("'" + c.name + "'");
        // ASSERT, because the conversions below make sense only for a name judged as expected.
        ASSERT_EQ(valid_record_name(c.name), c.file != nullptr);
        if (c.file == nullptr)
            continue;
        EXPECT_EQ(record_file_name(c.name), c.file);
        std::string back;
        ASSERT_TRUE(record_name_of_file(c.file, back));
        EXPECT_EQ(back, c.name);
    }
    // Only the one spelling of each name is a record's file.
    std::string ignored;
    // In turn: a cut escape, small hex digits, an escaped letter that needs no escape, an escaped
    // slash, then a leading dot, a ".tmp" ending, a blank and a '%' that should have been escaped.
    // Accepting them would give one record several files.
    for (const char* file : {"Weekly%20backup%2", "a%2fb", "%41", "a%2Fb", ".hidden", "x.tmp", "a b", "%"})
        EXPECT_FALSE(record_name_of_file(file, ignored)) << file;

    // The empty group is allowed. Groups are stricter than names: a blank is refused here though
    // "Weekly Backup" is a good record name.
    EXPECT_TRUE(valid_record_group(""));
    EXPECT_TRUE(valid_record_group("vjob/sub"));
    EXPECT_FALSE(valid_record_group("vjob/../etc"));
    EXPECT_FALSE(valid_record_group("../vjob"));
    EXPECT_FALSE(valid_record_group("vjob//x"));
    EXPECT_FALSE(valid_record_group("v job"));
}

TEST(RecordIds, ParsedWithFoldedSlashes)
{
    // The closing slash makes the last word a group and leaves the name empty. The machine name is
    // put in small letters.
    const pcid group_only("Mach:vjob/");
    EXPECT_EQ(group_only.machine, "mach");
    EXPECT_EQ(group_only.group, "vjob");
    EXPECT_EQ(group_only.name, "");
    // The second argument has the same effect as that closing slash.
    const pcid added("Mach:vjob", true);
    EXPECT_EQ(added.group, "vjob");
    EXPECT_EQ(added.name, "");
    // Runs of slashes count as one and those at the start vanish.
    const pcid folded("m:///a//b///");
    EXPECT_EQ(folded.group, "a/b");
    EXPECT_EQ(folded.name, "");
    // Parsing itself refuses nothing; a caller has to ask is_safe() before making a path from the
    // id.
    EXPECT_FALSE(pcid("m:vjob/../../etc/passwd").is_safe());
    EXPECT_TRUE(pcid("m:vjob/Daily").is_safe());
}

TEST_F(LocalRecords, IdLeavingTheRecordDirectoriesNamesNoFile)
{
    // The target really exists, so a path that got through would find it. From
    // /usr/lib/vorn/pconfig/vjob five steps up reach the root, from pconfig itself four, which is
    // why the first two ids differ in length.
    write_file("/etc/passwd.vorn", "SECRET=1\n");
    for (const char* id : {"alpha:vjob/../../../../../etc/passwd.vorn", "alpha:../../../../etc/passwd.vorn",
                           "alpha:v job/a"}) {
        testing::internal::CaptureStderr();
        // A bad id still yields a record object, not nullptr. It stays empty, has no file and
        // cannot be saved, but must be freed like others.
        pconfig* record = pconfig::get_pconfig(id);
        const std::string err = testing::internal::GetCapturedStderr();
        EXPECT_NE(err.find("is not a valid record id"), std::string::npos) << id << ": " << err;
        EXPECT_EQ(record->get_value("SECRET"), nullptr) << id << ": a file outside was read";
        // Gives the record something to save, so that the 1 from save() is a refusal and not an
        // empty record.
        record->set_value("X", "1");
        EXPECT_EQ(record->save(), 1) << id;
        EXPECT_EQ(record->get_registry()->get_file(record), "") << id;
        pconfig::free_pconfig(record);
    }
    EXPECT_EQ(read_file("/etc/passwd.vorn"), "SECRET=1\n");
    EXPECT_EQ(the_pcid_mgr().count_group("alpha:../../../../etc"), 0) << "no directory outside is listed";
    EXPECT_EQ(the_pcid_mgr().count_group("alpha:vjob/../../../../../etc"), 0);

    pconfig* record = pconfig::get_pconfig("alpha:vjob/Daily");
    testing::internal::CaptureStderr();
    // The second way out would be to rename a good record. set_value() refuses this at once and
    // the old name and group stay.
    EXPECT_EQ(record->set_value(pconfig::KEY_NAME, "../../../etc/x"), 1);
    EXPECT_EQ(record->set_value(pconfig::KEY_GROUP, "vjob/.."), 1);
    // Called to end the capture; the text itself is not needed.
    testing::internal::GetCapturedStderr();
    EXPECT_STREQ(record->get_value(pconfig::KEY_NAME), "Daily");
    EXPECT_STREQ(record->get_value(pconfig::KEY_GROUP), "vjob");
    pconfig::free_pconfig(record);
}

TEST_F(LocalRecords, NamesUsersTypeAreSavedListedAndLoaded)
{
    const std::string names[] = {"Weekly Backup", "Sauvegarde \u00e9t\u00e9", "..", "50% off", "x.tmp"};
    for (const std::string& name : names) {
        // Starts with a group and no name, as for a new record; the name is set below and must be
        // there before save().
        pconfig* record = new pconfig(nullptr, "vjob");
        ASSERT_EQ(record->set_value(pconfig::KEY_NAME, name.c_str()), 0) << name;
        // The same text as a value checks that blanks and '%' survive in the file's content too.
        ASSERT_EQ(record->set_value("A", name.c_str()), 0);
        ASSERT_EQ(record->save(), 0) << name;
        EXPECT_EQ(record->get_registry()->get_file(record),
                  get_local_host_name() + ":" + user_file("vjob/" + record_file_name(name)));
        EXPECT_EQ(access(user_file("vjob/" + record_file_name(name)).c_str(), F_OK), 0) << name;
        pconfig::free_pconfig(record);
    }
    // Another process finds them by the names typed.
    run_result listed = record_tool("-list alpha:vjob");
    // The count covers the whole group, so it must hold nothing but these five.
    EXPECT_NE(listed.out.find("count=5\n"), std::string::npos) << listed.out << listed.err;
    for (const std::string& name : names) {
        // record_tool() adds no quotes of its own. Single quotes hold the blanks together, which
        // works as long as no name contains one.
        run_result shown = record_tool("'alpha:vjob/" + name + "' show");
        EXPECT_NE(shown.out.find("PCONFIG_NAME=" + name + "\n"), std::string::npos) << shown.out << shown.err;
        EXPECT_NE(shown.out.find("A=" + name + "\n"), std::string::npos) << shown.out;
    }
}

TEST_F(LocalRecords, NameFromTheFileCannotMoveTheRecordOutside)
{
    // This name comes in with the file and not through set_value(), so save() has to check it
    // again.
    write_file(user_file("vjob/Daily"), "PCONFIG_NAME=../../../../tmp/escaped\nA=1\n");
    pconfig* record = pconfig::get_pconfig("alpha:vjob/Daily");
    EXPECT_EQ(record->save(), 1);
    EXPECT_NE(access("/tmp/escaped", F_OK), 0);
    EXPECT_EQ(read_file(user_file("vjob/Daily")), "PCONFIG_NAME=../../../../tmp/escaped\nA=1\n");
    pconfig::free_pconfig(record);
}

TEST_F(LocalRecords, GarbageLinesAreReportedAndKept)
{
    const std::string damaged = "A=1\nthis is ( not [ shell\nB=\"unterminated\nC=3\n";
    write_file(user_file("vjob/Damaged"), damaged);
    testing::internal::CaptureStderr();
    pconfig* record = pconfig::get_pconfig("alpha:vjob/Damaged");
    const std::string err = testing::internal::GetCapturedStderr();
    EXPECT_NE(err.find("not assignments"), std::string::npos) << err;
    // The open quote on the line for B must not swallow what follows: C is read although it comes
    // after it.
    EXPECT_STREQ(record->get_value("A"), "1");
    EXPECT_STREQ(record->get_value("C"), "3");
    record->set_value("C", "4");
    ASSERT_EQ(record->save(), 0);
    // Position 0 means the file begins with these lines: C is changed in its place, and what
    // save() adds may only follow.
    EXPECT_EQ(read_file(user_file("vjob/Damaged")).find("A=1\nthis is ( not [ shell\nB=\"unterminated\nC=4\n"), 0u)
        << "the damaged lines are still there";
    pconfig::free_pconfig(record);
}

TEST_F(LocalRecords, UserOtherThanRootCannotSaveASystemRecord)
{
    // record_tool() uses the same word as user and group, so -U is needed to make a group of that
    // name.
    ASSERT_EQ(sh("useradd -M -U vornuser").status, 0);
    // Everyone may create files in the user directories, so a missing copy there later is not due
    // to their permissions.
    ASSERT_EQ(sh(std::string("mkdir -p ") + SYS_DIR + "/defaults " + USER_DIR + "/defaults && chmod 1777 " +
                 USER_DIR + "/vjob " + USER_DIR + "/defaults")
                  .status,
              0);
    write_file(sys_file("vjob/Sys"), "A=1\n");
    write_file(sys_file("defaults/Sys"), "A=1\n");
    ASSERT_EQ(chmod(sys_file("vjob/Sys").c_str(), 0666), 0) << "refused by the suite, not by the file system";

    run_result refused = record_tool("alpha:vjob/Sys set A 2 save", "vornuser");
    // The tool itself ends with 0 even when saving fails; the result of save() is in its output.
    ASSERT_EQ(refused.status, 0) << refused.err;
    EXPECT_NE(refused.out.find("save=1"), std::string::npos) << refused.out;
    EXPECT_EQ(read_file(sys_file("vjob/Sys")), "A=1\n");
    // The refused change must not turn up as a user record either.
    EXPECT_NE(access(user_file("vjob/Sys").c_str(), F_OK), 0);

    run_result moved = record_tool("alpha:defaults/Sys set A 2 save", "vornuser");
    EXPECT_NE(moved.out.find("save=0"), std::string::npos) << moved.out << moved.err;
    EXPECT_NE(read_file(user_file("defaults/Sys")).find("A=2\n"), std::string::npos)
        << "a defaults record of the system goes to the user's directory";

    run_result as_root = record_tool("alpha:vjob/Sys set A 3 save");
    EXPECT_NE(as_root.out.find("save=0"), std::string::npos);
    // A is changed in place; the missing group and name are added at the end, each after a blank
    // line.
    EXPECT_EQ(read_file(sys_file("vjob/Sys")), "A=3\n\nPCONFIG_GROUP=vjob\n\nPCONFIG_NAME=Sys\n");
}
