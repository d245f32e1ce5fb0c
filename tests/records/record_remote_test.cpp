// Records of test host beta, listed through the registry's remote scan
// (`vorn.uci -pcidmgr` there) and written, moved and removed through the
// command runner.
#include "config/pcid_mgr.h"
#include "config/pconfig.h"
#include "record_fixture.h"

using namespace vorntest;
using namespace records_test;

namespace {

// beta keeps its suite in a bin directory of its own whose vorn.uci notes
// every call, so the test sees which machine's VORNBIN the runner took.
const char BETA_BIN[] = "/usr/lib/vorn/betabin";

// Two machines take part: alpha runs the test and beta holds the records. Both need the
// directories and a BETA_BIN, but only beta's has the vorn.uci that notes its calls.
class BetaRecords : public LocalRecords {
protected:
    void SetUp() override
    {
        // GoogleTest calls only the most derived SetUp(), so the one for alpha's directories is
        // called by hand.
        LocalRecords::SetUp();
        start_host("beta");
        // Doubled backslashes leave \n for printf on beta to turn into line ends. The copy of bin
        // comes before the script, or it would overwrite it. The script hands over to the program
        // in the usual bin, not to itself.
        const std::string setup =
            std::string("mkdir -p /etc/default ") + SYS_DIR + "/vjob " + USER_DIR + "/vjob && printf '" + BASE_CFG +
            "VORNBIN=" + BETA_BIN + "\\n' > /etc/default/vorn.cfg && cp -a /usr/lib/vorn/bin " + BETA_BIN +
            " && printf '#!/bin/sh\\necho \"$*\" >> /tmp/uci.calls\\nexec /usr/lib/vorn/bin/vorn.uci \"$@\"\\n' > " +
            BETA_BIN + "/vorn.uci";
        ASSERT_EQ(on_host("beta", setup).status, 0);
        // The runner starts vorn.remote from the remote machine's VORNBIN.
        ASSERT_EQ(sh(std::string("cp -a /usr/lib/vorn/bin ") + BETA_BIN).status, 0);
    }
    // Gives only the output and drops the status, so a command that fails may just look empty.
    static std::string beta(const std::string& line) { return on_host("beta", line).out; }
    static std::string beta_user_file(const std::string& group_name) { return std::string(USER_DIR) + "/" + group_name; }
};

}  // namespace

TEST_F(BetaRecords, SavedReloadedChangedAndListedOnBeta)
{
    // A system record beside the user one, so that the listing below has both kinds.
    ASSERT_EQ(on_host("beta", std::string("echo A=1 > ") + SYS_DIR + "/vjob/Sys").status, 0);
    pconfig* record = pconfig::get_pconfig("BETA:vjob/Daily");
    // The apostrophe and $( ) would break or run if any shell on the way to beta took them as
    // code. The text must arrive as typed, with the $ escaped in the file.
    ASSERT_EQ(record->set_value("VJOB_DESC", "it's $(hostname)"), 0);
    ASSERT_EQ(record->save(), 0);
    EXPECT_EQ(beta("cat " + beta_user_file("vjob/Daily")),
              "\nPCONFIG_GROUP=vjob\n\nPCONFIG_NAME=Daily\n\nVJOB_DESC=\"it's \\$(hostname)\"\n");
    EXPECT_EQ(read_file(beta_user_file("vjob/Daily")), "") << "nothing written on alpha";

    run_result listed = record_tool("-list beta:vjob");
    ASSERT_EQ(listed.status, 0) << listed.err;
    EXPECT_NE(listed.out.find("count=2\n"), std::string::npos) << listed.out;
    // Each line holds the id, the file with its machine, and 1 for a system record or 0 for a user
    // one.
    EXPECT_NE(listed.out.find("beta:vjob/Sys beta:" + std::string(SYS_DIR) + "/vjob/Sys 1\n"), std::string::npos);
    EXPECT_NE(listed.out.find("beta:vjob/Daily beta:" + beta_user_file("vjob/Daily") + " 0\n"), std::string::npos);

    run_result changed = record_tool("beta:vjob/Daily show set VJOB_TYPE 1 save");
    EXPECT_NE(changed.out.find("VJOB_DESC=it's $(hostname)\n"), std::string::npos) << changed.out << changed.err;
    EXPECT_NE(changed.out.find("PCONFIG_MACH=beta\n"), std::string::npos);
    // Another process has changed the file since; this object shows the new key after refresh().
    record->refresh();
    EXPECT_STREQ(record->get_value("VJOB_TYPE"), "1");
    pconfig::free_pconfig(record);
}

TEST_F(BetaRecords, RenamedAndDestroyedOnBeta)
{
    // The comment line shows later that renaming carries the old content along and does not write
    // a new file from the known keys.
    ASSERT_EQ(on_host("beta", "printf '# keep this\\nA=1\\n' > " + beta_user_file("vjob/Daily")).status, 0);
    pconfig* record = pconfig::get_pconfig("beta:vjob/Daily");
    EXPECT_STREQ(record->get_value("A"), "1");
    ASSERT_EQ(record->set_value(pconfig::KEY_NAME, "Weekly"), 0);
    // The rename happens here and not in set_value(): the new file is written and the old one
    // removed.
    ASSERT_EQ(record->save(), 0);
    EXPECT_NE(on_host("beta", "test -e " + beta_user_file("vjob/Daily")).status, 0) << "the old file is gone";
    EXPECT_EQ(beta("cat " + beta_user_file("vjob/Weekly")).find("# keep this\nA=1\n"), 0u);

    ASSERT_EQ(record->destroy(), 0);
    EXPECT_NE(on_host("beta", "test -e " + beta_user_file("vjob/Weekly")).status, 0);
    // Only the script in BETA_BIN writes this file, so an entry proves which vorn.uci was started.
    EXPECT_NE(beta("cat /tmp/uci.calls").find("-dpipe " + beta_user_file("vjob/Weekly")), std::string::npos)
        << "removed by vorn.uci from beta's own VORNBIN";
    pconfig::free_pconfig(record);
    EXPECT_EQ(record_tool("-list beta:vjob").out, "count=0\n");
}

TEST_F(BetaRecords, TypedNameOnBetaIsListedAndLoadedByThatName)
{
    // No such file exists yet; the id alone gives a record that save() can create.
    pconfig* record = pconfig::get_pconfig("beta:vjob/Weekly Backup");
    ASSERT_EQ(record->set_value("A", "1"), 0);
    ASSERT_EQ(record->save(), 0);
    pconfig::free_pconfig(record);
    EXPECT_EQ(on_host("beta", "test -f '" + beta_user_file("vjob/Weekly%20Backup") + "'").status, 0);
    run_result listed = record_tool("-list beta:vjob");
    // The id shows the name as typed, while the path keeps the escaped file name.
    EXPECT_NE(listed.out.find("beta:vjob/Weekly Backup beta:" + beta_user_file("vjob/Weekly%20Backup") + " 0\n"),
              std::string::npos)
        << listed.out << listed.err;
    run_result shown = record_tool("'beta:vjob/Weekly Backup' show");
    EXPECT_NE(shown.out.find("A=1\n"), std::string::npos) << shown.out << shown.err;
}

TEST_F(BetaRecords, ScanReplyIsCheckedLineByLine)
{
    // A stand-in that answers with a planted line, a good one and a line
    // cut short, after which the reading ends.
    const std::string reply = std::string("#!/bin/sh\\necho \"beta:vjob/../../etc/shadow beta:/etc/shadow 1\"\\n") +
                              "echo \"beta:vjob/Good beta:" + USER_DIR + "/vjob/Good 0\"\\necho \"beta:vjob/Cut " +
                              "beta:/x\"\\necho \"beta:vjob/After beta:" + USER_DIR + "/vjob/After 0\"\\necho //EOF\\n";
    ASSERT_EQ(on_host("beta", "printf '" + reply + "' > /usr/lib/vorn/bin/vorn.uci.scan && chmod 755 "
                              "/usr/lib/vorn/bin/vorn.uci.scan && cp /usr/lib/vorn/bin/vorn.uci /usr/lib/vorn/bin/vorn.uci.real"
                              " && printf '#!/bin/sh\\ncase \"$1\" in -pcidmgr) exec /usr/lib/vorn/bin/vorn.uci.scan;; "
                              "esac\\nexec /usr/lib/vorn/bin/vorn.uci.real \"$@\"\\n' > /usr/lib/vorn/bin/vorn.uci")
                  .status,
              0);
    run_result listed = record_tool("-list beta:vjob");
    // The planted line is skipped and reading goes on to Good. Cut lacks its third field and ends
    // the reading, so After is not listed though its line is well formed.
    EXPECT_EQ(listed.out, "count=1\nbeta:vjob/Good beta:" + beta_user_file("vjob/Good") + " 0\n") << listed.err;
}
