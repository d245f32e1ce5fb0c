// vorn.machupd as the administrator runs it: the interactive rename
// answered on standard input (refusals touch nothing), the host-name file
// kept or replaced, and the rescheduling in a fresh process.
#include "hostconf_fixture.h"

namespace {

using hostconf_test::ends_with;
using hostconf_test::holds;
using hostconf_test::put_record;
using hostconf_test::record;

const char MACHUPD[] = "/usr/lib/vorn/bin/vorn.machupd";
const char HOST_FILE[] = "/usr/lib/vorn/config/vorn.fqhn";

// Each test starts from three records that tie a schedule entry to an action under the name
// oldhost, and from a crontab without entries of the suite, so any oldhost left or any new crontab
// line comes from the program's run.
class Machupd : public ::testing::Test {
protected:
    void SetUp() override
    {
        hostconf_test::set_up_machine();
        // The old name stands here once at the start of an unquoted value and once as the second
        // word of a quoted list, so the rename must find it in both positions.
        put_record("vjob/weekly", "VJOB_RESOURCE1=oldhost:tape!st0\nMAILTO=\"root oldhost:ops\"\n");
        put_record("schent/weekly", "SCHENT_MINUTE=30\nSCHENT_HOUR=4\nSCHENT_MDAY=*\nSCHENT_MONTH=*\nSCHENT_WDAY=6\n"
                                    "SCHENT_ENABLED=YES\nSCHENT_ACTION=oldhost:action/weekly\n");
        put_record("action/weekly", "ACTION_EXE=\"/usr/lib/vorn/bin/vorn.nightly -H schj/weekly\"\n");
        ASSERT_EQ(vorntest::sh("mkdir -p /usr/lib/vorn/config").status, 0);
    }
    static std::string state()
    {
        // The listing holds modification times and checksums, so even a file rewritten with the
        // same bytes makes two states differ.
        return hostconf_test::tree_state("/usr/lib/vorn/pconfig /usr/lib/vorn/config") + vorntest::sh("crontab -l").out;
    }
    static std::string entry_line(const std::string& host)
    {
        // Compared byte for byte: tabs between the five time fields and the command, then single
        // spaces. Minute 30, hour 4 and weekday 6 of the schent record become "30 4 * * 6".
        return "30\t4\t*\t*\t6\t/usr/lib/vorn/bin/vorn.action " + host + ":schent/weekly " + host + ":action/weekly\n";
    }
};

TEST_F(Machupd, RefusedRenamesTouchNothing)
{
    // With a host-name file the replies are consent, new name (empty keeps the present one) and
    // old name; without it the second question drops out. The rejected names are followed by a
    // valid old name, so only the new name can cause the refusal. The long one has 128 characters,
    // one more than the 127 its text speaks of.
    struct {
        const char* replies;
        bool host_file;
        const char* last_words;
    } cases[] = {
        {"Q\n", false, "Exiting with no action taken....\n"},
        {"", false, "Exiting with no action taken....\n"},
        {"yes please\n", true, "Terminating with no action taken....\n"},  // no reply to the host-name question
        {"Y\n\n", true, "Exiting with no action taken....\n"},            // no old name
        {"Y\n\n\n", true, "Exiting with no action taken....\n"},
        {"y\n", false, "Exiting with no action taken....\n"},
        {"Y\nnew host\noldhost\n", true, "Terminating with no action taken....\n"},
        {"Y\nnew:host\noldhost\n", true, "Terminating with no action taken....\n"},
        {"Y\n-new\noldhost\n", true, "Terminating with no action taken....\n"},
        {"Y\nnew.host.with.a.very.long.name.that.does.not.fit.into.the.base.configuration.field.which.holds.only"
         ".one.hundred.and.twenty.seven\noldhost\n",
         true, "Terminating with no action taken....\n"},
    };
    for (const auto& c : cases) {
        // Set up anew for each case and before the state is taken, so the comparison also shows
        // that a rejected name never reached the file.
        if (c.host_file)
            vorntest::write_file(HOST_FILE, "alpha.vorntest\n");
        else
            vorntest::sh(std::string("rm -f ") + HOST_FILE);
        const std::string before = state();
        const vorntest::run_result r = vorntest::run({MACHUPD}, c.replies);
        EXPECT_EQ(r.status, 1) << c.replies << "\n" << r.err;
        EXPECT_TRUE(ends_with(r.err, c.last_words)) << c.replies << "\n" << r.err;
        EXPECT_EQ(r.out, "");
        EXPECT_EQ(state(), before) << c.replies;
    }
}

TEST_F(Machupd, KeptHostNameIsTheOldOneShownAndTheRenameEndsRescheduled)
{
    vorntest::write_file(HOST_FILE, "alpha.vorntest\n");
    const std::string host = get_local_host_name();
    // The empty second line keeps the host name. The old name typed, oldhost, is the one replaced
    // in the records, although the program displays alpha.vorntest as the old one.
    const vorntest::run_result r = vorntest::run({MACHUPD}, "Y\n\noldhost\n");
    EXPECT_EQ(r.status, 0) << r.err;
    for (const std::string& line :
         {std::string("Current Vornsafe host name is hardcoded as: \"alpha.vorntest\"\n"),
          std::string("Leaving hostname unchanged.\n"), "New host name seems to be: " + host + "\n",
          std::string("Old host name seems to be alpha.vorntest\n"),
          std::string("notice: successfully updated all configuration files\n"),
          "notice: rescheduling '" + host + ":schent/weekly'\n"})
        EXPECT_NE(r.err.find(line), std::string::npos) << line << r.err;
    EXPECT_TRUE(ends_with(r.err, "notice: done rescheduling, success\n")) << r.err;
    EXPECT_EQ(vorntest::read_file(HOST_FILE), "alpha.vorntest\n");
    // The value was written without quotes and comes back quoted, so the expected line differs
    // from the input in more than the host.
    EXPECT_TRUE(holds(record("vjob/weekly"), "VJOB_RESOURCE1=\"" + host + ":tape!st0\"")) << record("vjob/weekly");
    EXPECT_TRUE(holds(record("vjob/weekly"), "MAILTO=\"root " + host + ":ops\"")) << record("vjob/weekly");
    // Equality of the whole crontab shows that the foreign lines stay first and unaltered and that
    // exactly one entry follows them.
    EXPECT_EQ(vorntest::sh("crontab -l").out, hostconf_test::FOREIGN + entry_line(host));
}

TEST_F(Machupd, NewHostNameTypedIsWrittenAndUsed)
{
    vorntest::write_file(HOST_FILE, "alpha.vorntest\n");
    const vorntest::run_result r = vorntest::run({MACHUPD}, "Y\ndelta.vorntest\noldhost\n");
    EXPECT_EQ(r.status, 0) << r.err;
    // One search over three joined lines also checks their order: the old name shown is still
    // alpha.vorntest after the file has been updated.
    EXPECT_NE(r.err.find("Hostname updated in /usr/lib/vorn/config/vorn.fqhn\n"
                         "New host name seems to be: delta.vorntest\n"
                         "Old host name seems to be alpha.vorntest\n"),
              std::string::npos)
        << r.err;
    EXPECT_EQ(vorntest::read_file(HOST_FILE), "delta.vorntest\n");
    EXPECT_TRUE(holds(record("schent/weekly"), "SCHENT_ACTION=delta.vorntest:action/weekly"))
        << record("schent/weekly");
    EXPECT_EQ(vorntest::sh("crontab -l").out, hostconf_test::FOREIGN + entry_line("delta.vorntest"));
}

TEST_F(Machupd, OldNameOnTheCommandLineAsksNothing)
{
    const std::string host = get_local_host_name();
    // A Q at the first question would end the run with status 1, as in the refusal cases, so
    // status 0 shows that no reply was taken. OldHost differs in case from the records' oldhost,
    // yet must match it.
    const vorntest::run_result r = vorntest::run({MACHUPD, "OldHost"}, "Q\nQ\nQ\n");
    EXPECT_EQ(r.status, 0) << r.err;
    // This notice depends on vorn.fqhn being absent or empty, so the test writes none.
    EXPECT_NE(r.err.find("(Automatic Installation Proceeding)\nnotice: vorn.fqhn not found or is empty\n"),
              std::string::npos)
        << r.err;
    EXPECT_NE(r.err.find("(Using name 'OldHost')\n"), std::string::npos) << r.err;
    EXPECT_TRUE(holds(record("schent/weekly"), "SCHENT_ACTION=" + host + ":action/weekly")) << record("schent/weekly");
    EXPECT_EQ(vorntest::sh("crontab -l").out, hostconf_test::FOREIGN + entry_line(host));
}

}  // namespace
