// vorn.cfgmgr import: an archive that is damaged or of another kind, or
// one whose files cannot all be put in place, changes nothing; a move that
// fails after others names exactly the files already replaced.
#include "hostconf_fixture.h"

namespace {

using hostconf_test::put_record;
using hostconf_test::tree_state;

const char CFGMGR[] = "/usr/lib/vorn/bin/vorn.cfgmgr";
const char ARCHIVER[] = "/usr/lib/vorn/bin/vorn";
// Everything an import may change.
const char WATCHED[] = "/usr/lib/vorn/pconfig /usr/lib/vorn/system/pconfig /usr/lib/vorn/tmp /etc/vorn";

class Import : public ::testing::Test {
protected:
    void SetUp() override
    {
        hostconf_test::set_up_machine();
        ASSERT_EQ(vorntest::sh("mkdir -p /usr/lib/vorn/tmp /etc/vorn").status, 0);
    }
    // An archive of this machine's configuration with the given records,
    // after which the records are put back as they were.
    static void exported_with(const std::vector<std::pair<std::string, std::string>>& records)
    {
        const std::string saved = vorntest::sh("tar cf /tmp/saved.tar -C / usr/lib/vorn/pconfig").out;
        for (const auto& [file, text] : records)
            put_record(file, text);
        const vorntest::run_result r = vorntest::run({CFGMGR, "export", "/tmp/conf.vorn"});
        ASSERT_EQ(r.status, 0) << r.err;
        ASSERT_EQ(vorntest::sh("rm -rf /usr/lib/vorn/pconfig && tar xf /tmp/saved.tar -C / && "
                               "rm -f /tmp/saved.tar /usr/lib/vorn/tmp/config.oldmach")
                      .status,
                  0);
    }
    static vorntest::run_result import(const std::string& archive)
    {
        return vorntest::run({CFGMGR, "import", archive});
    }
    static std::string state() { return tree_state(WATCHED) + vorntest::sh("crontab -l").out; }
    static std::string staging_left() { return vorntest::sh("ls -d /tmp/vorn.cfgimport* 2>/dev/null").out; }
};

TEST_F(Import, DamagedArchiveOrOneOfAnotherKindChangesNothing)
{
    put_record("vjob/weekly", "VJOB_VERIFY=NONE\n");
    put_record("schent/weekly", "SCHENT_ENABLED=NO\n");
    exported_with({{"vjob/weekly", "VJOB_VERIFY=BIT-LEVEL\n"}, {"vjob/added", "VJOB_VERIFY=LEVEL1\n"}});
    const std::string records = "/usr/lib/vorn/pconfig";
    struct {
        const char* what;
        std::string make;  // shell line making /tmp/in.vorn
        int status;
        const char* message;
    } cases[] = {
        {"cut short", "head -c 3000 /tmp/conf.vorn > /tmp/in.vorn", 2,
         "Error: extraction of old configuration failed!\nPlease review /tmp/config.err."},
        {"garbage", "head -c 20000 /dev/urandom > /tmp/in.vorn", 2, "Error: extraction of old configuration failed!"},
        {"empty", ": > /tmp/in.vorn", 2, "Error: extraction of old configuration failed!"},
        {"missing", "rm -f /tmp/in.vorn", 2, "Error: extraction of old configuration failed!"},
        {"a backup of the records", "cp -a " + records + " /tmp/keep && echo VJOB_VERIFY=LEVEL1 > " + records +
         "/vjob/weekly && echo " + records + " > /tmp/names && " + ARCHIVER +
         " cvbfF 2 /tmp/in.vorn /tmp/names -zBG >/dev/null 2>&1; rm -rf " + records + " && mv /tmp/keep " + records,
         3, "Error: configuration tarball corrupt!\n"},
        {"a tar of the records", "tar cf /tmp/in.vorn /etc/hostname " + records + " 2>/dev/null", 3,
         "Error: configuration tarball corrupt!\n"},
        {"empty machine name",
         "mkdir -p /tmp/x/usr/lib/vorn/tmp /tmp/x/usr/lib/vorn/pconfig/vjob && : > "
         "/tmp/x/usr/lib/vorn/tmp/config.oldmach && echo VJOB_VERIFY=LEVEL1 > /tmp/x/usr/lib/vorn/pconfig/vjob/weekly"
         " && tar cf /tmp/in.vorn -C /tmp/x usr && rm -r /tmp/x",
         4, "Error: configuration machine name missing\n"},
    };
    for (const auto& c : cases) {
        ASSERT_EQ(vorntest::sh(c.make).status, 0) << c.what;
        const std::string before = state();
        const vorntest::run_result r = import("/tmp/in.vorn");
        EXPECT_EQ(r.status, c.status) << c.what << "\n" << r.err;
        EXPECT_NE(r.err.find(c.message), std::string::npos) << c.what << "\n" << r.err;
        EXPECT_EQ(state(), before) << c.what;
        EXPECT_EQ(staging_left(), "") << c.what;
    }
}

TEST_F(Import, FileThatCannotBePutInPlaceChangesNothing)
{
    exported_with({{"vjob/weekly", "VJOB_VERIFY=BIT-LEVEL\n"}, {"vjob/zz", "VJOB_VERIFY=LEVEL1\n"},
                   {"action/weekly", "ACTION_EXE=true\n"}});
    // Where the archive has a file, a directory stands; the files before it
    // in the walk (action/weekly) must not be replaced either.
    put_record("action/weekly", "ACTION_EXE=false\n");
    ASSERT_EQ(vorntest::sh("mkdir -p /usr/lib/vorn/pconfig/vjob/weekly/inside").status, 0);
    const std::string before = state();
    const vorntest::run_result r = import("/tmp/conf.vorn");
    EXPECT_EQ(r.status, 2) << r.err;
    EXPECT_NE(r.err.find("Error: '/usr/lib/vorn/pconfig/vjob/weekly' of the archive cannot be put in place (a "
                         "directory stands there); nothing was changed\n"),
              std::string::npos)
        << r.err;
    EXPECT_EQ(state(), before);
    EXPECT_EQ(vorntest::sh("find /usr/lib/vorn /etc/vorn -name '.*'").out, "");  // no temporary left
    EXPECT_EQ(staging_left(), "");
}

TEST_F(Import, MoveThatFailsPartWayNamesEveryFileReplaced)
{
    exported_with({{"action/weekly", "ACTION_EXE=true\n"}, {"vjob/aa", "VJOB_VERIFY=LEVEL1\n"},
                   {"vjob/mm", "VJOB_VERIFY=LEVEL1\n"}, {"vjob/zz", "VJOB_VERIFY=LEVEL1\n"}});
    put_record("action/weekly", "ACTION_EXE=false\n");
    put_record("vjob/aa", "VJOB_VERIFY=NONE\n");
    put_record("vjob/mm", "VJOB_VERIFY=NONE\n");
    put_record("vjob/zz", "VJOB_VERIFY=NONE\n");
    // A file mounted over vjob/mm cannot be replaced by a rename (EBUSY).
    vorntest::write_file("/tmp/over", "VJOB_VERIFY=NONE\n");
    ASSERT_EQ(vorntest::sh("mount --bind /tmp/over /usr/lib/vorn/pconfig/vjob/mm").status, 0);
    const vorntest::run_result r = import("/tmp/conf.vorn");
    vorntest::sh("umount /usr/lib/vorn/pconfig/vjob/mm");
    EXPECT_EQ(r.status, 2) << r.err;
    const std::string head = "Error: '/usr/lib/vorn/pconfig/vjob/mm' could not be put in place (";
    const size_t at = r.err.find(head);
    ASSERT_NE(at, std::string::npos) << r.err;
    const std::string replaced = r.err.substr(r.err.find("These files were replaced or added before that:\n", at));
    for (const auto& [done, text] : std::vector<std::pair<std::string, std::string>>{
             {"/usr/lib/vorn/pconfig/action/weekly", "ACTION_EXE=true\n"},
             {"/usr/lib/vorn/pconfig/vjob/aa", "VJOB_VERIFY=LEVEL1\n"}}) {
        EXPECT_NE(replaced.find("\n  " + done + "\n"), std::string::npos) << done << "\n" << replaced;
        EXPECT_EQ(vorntest::read_file(done), text) << done;
    }
    // Nothing after the failed move is named or replaced.
    EXPECT_EQ(replaced.find("vjob/zz"), std::string::npos) << replaced;
    EXPECT_EQ(replaced.find("config.oldmach"), std::string::npos) << replaced;
    EXPECT_EQ(vorntest::read_file("/usr/lib/vorn/pconfig/vjob/zz"), "VJOB_VERIFY=NONE\n");
    EXPECT_EQ(vorntest::read_file("/usr/lib/vorn/pconfig/vjob/mm"), "VJOB_VERIFY=NONE\n");
    EXPECT_EQ(vorntest::sh("find /usr/lib/vorn /etc/vorn -name '.*'").out, "");
    EXPECT_EQ(staging_left(), "");
}

}  // namespace
