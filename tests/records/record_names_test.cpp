// Bad input to the record store: unsafe ids, damaged record files, and a
// user other than root at a system record.
#include <sys/stat.h>
#include <unistd.h>

#include "config/pcid_mgr.h"
#include "config/pconfig.h"
#include "config/record_names.h"
#include "record_fixture.h"

using namespace vorntest;
using namespace records_test;

TEST(RecordNames, SafeSetAndPathParts)
{
    const std::string too_long(256, 'a');
    struct {
        const char* name;
        bool ok;
    } const names[] = {
        {"Daily", true},   {"user_default", true}, {"a.b-c+d@e,f", true}, {"2a", true},
        {"", false},       {"..", false},          {".hidden", false},    {"-rf", false},
        {"a/b", false},    {"a b", false},         {"a\\b", false},       {"a;b", false},
        {"$(id)", false},  {"a\nb", false},        {"é", false},          {too_long.c_str(), false},
    };
    for (const auto& c : names)
        EXPECT_EQ(valid_record_name(c.name), c.ok) << "'" << c.name << "'";
    EXPECT_TRUE(valid_record_group(""));
    EXPECT_TRUE(valid_record_group("vjob/sub"));
    EXPECT_FALSE(valid_record_group("vjob/../etc"));
    EXPECT_FALSE(valid_record_group("../vjob"));
    EXPECT_FALSE(valid_record_group("vjob//x"));
}

TEST(RecordIds, ParsedWithFoldedSlashes)
{
    const pcid group_only("Mach:vjob/");
    EXPECT_EQ(group_only.machine, "mach");
    EXPECT_EQ(group_only.group, "vjob");
    EXPECT_EQ(group_only.name, "");
    const pcid added("Mach:vjob", true);
    EXPECT_EQ(added.group, "vjob");
    EXPECT_EQ(added.name, "");
    const pcid folded("m:///a//b///");
    EXPECT_EQ(folded.group, "a/b");
    EXPECT_EQ(folded.name, "");
    EXPECT_FALSE(pcid("m:vjob/../../etc/passwd").is_safe());
    EXPECT_TRUE(pcid("m:vjob/Daily").is_safe());
}

TEST_F(LocalRecords, IdLeavingTheRecordDirectoriesNamesNoFile)
{
    write_file("/etc/passwd.vorn", "SECRET=1\n");
    for (const char* id : {"alpha:vjob/../../../../../etc/passwd.vorn", "alpha:../../../../etc/passwd.vorn",
                           "alpha:vjob/a b"}) {
        testing::internal::CaptureStderr();
        pconfig* record = pconfig::get_pconfig(id);
        const std::string err = testing::internal::GetCapturedStderr();
        EXPECT_NE(err.find("is not a valid record id"), std::string::npos) << id << ": " << err;
        EXPECT_EQ(record->get_value("SECRET"), nullptr) << id << ": a file outside was read";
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
    EXPECT_EQ(record->set_value(pconfig::KEY_NAME, "../../../etc/x"), 1);
    EXPECT_EQ(record->set_value(pconfig::KEY_GROUP, "vjob/.."), 1);
    testing::internal::GetCapturedStderr();
    EXPECT_STREQ(record->get_value(pconfig::KEY_NAME), "Daily");
    EXPECT_STREQ(record->get_value(pconfig::KEY_GROUP), "vjob");
    pconfig::free_pconfig(record);
}

TEST_F(LocalRecords, NameFromTheFileCannotMoveTheRecordOutside)
{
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
    EXPECT_STREQ(record->get_value("A"), "1");
    EXPECT_STREQ(record->get_value("C"), "3");
    record->set_value("C", "4");
    ASSERT_EQ(record->save(), 0);
    EXPECT_EQ(read_file(user_file("vjob/Damaged")).find("A=1\nthis is ( not [ shell\nB=\"unterminated\nC=4\n"), 0u)
        << "the damaged lines are still there";
    pconfig::free_pconfig(record);
}

TEST_F(LocalRecords, UserOtherThanRootCannotSaveASystemRecord)
{
    ASSERT_EQ(sh("useradd -M -U vornuser").status, 0);
    ASSERT_EQ(sh(std::string("mkdir -p ") + SYS_DIR + "/defaults " + USER_DIR + "/defaults && chmod 1777 " +
                 USER_DIR + "/vjob " + USER_DIR + "/defaults")
                  .status,
              0);
    write_file(sys_file("vjob/Sys"), "A=1\n");
    write_file(sys_file("defaults/Sys"), "A=1\n");
    ASSERT_EQ(chmod(sys_file("vjob/Sys").c_str(), 0666), 0) << "refused by the suite, not by the file system";

    run_result refused = record_tool("alpha:vjob/Sys set A 2 save", "vornuser");
    ASSERT_EQ(refused.status, 0) << refused.err;
    EXPECT_NE(refused.out.find("save=1"), std::string::npos) << refused.out;
    EXPECT_EQ(read_file(sys_file("vjob/Sys")), "A=1\n");
    EXPECT_NE(access(user_file("vjob/Sys").c_str(), F_OK), 0);

    run_result moved = record_tool("alpha:defaults/Sys set A 2 save", "vornuser");
    EXPECT_NE(moved.out.find("save=0"), std::string::npos) << moved.out << moved.err;
    EXPECT_NE(read_file(user_file("defaults/Sys")).find("A=2\n"), std::string::npos)
        << "a defaults record of the system goes to the user's directory";

    run_result as_root = record_tool("alpha:vjob/Sys set A 3 save");
    EXPECT_NE(as_root.out.find("save=0"), std::string::npos);
    EXPECT_EQ(read_file(sys_file("vjob/Sys")), "A=3\n\nPCONFIG_GROUP=vjob\n\nPCONFIG_NAME=Sys\n");
}
