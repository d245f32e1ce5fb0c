// The record rewrite of the host rename: each record renamed by its own
// class (a checklist keeps what a job would rename), saved, and a second
// rewrite from the same name changes nothing more.
#include <sys/stat.h>
#include <utime.h>

#include "hostconf_fixture.h"
#include "machupd/machupd.h"

namespace {

using hostconf_test::holds;
using hostconf_test::put_record;
using hostconf_test::record;

// The tests call the rewrite in this process on the machine that set_up_machine prepares, and
// host() supplies the name that renamed records must carry, since rewrite_records is told the old
// name alone.
class Rewrite : public ::testing::Test {
protected:
    void SetUp() override { hostconf_test::set_up_machine(); }
    static std::string host() { return get_local_host_name(); }
};

// Gives 0 when the path cannot be examined. The caller checks that the time differs from
// 1000000000, so the content check ahead of it is what proves that the record is there.
time_t mtime_of(const std::string& path)
{
    struct stat st;
    return stat(path.c_str(), &st) == 0 ? st.st_mtime : 0;
}

TEST_F(Rewrite, EveryRecordIsRenamedByItsOwnClassAndSaved)
{
    // Each row holds the text put in the file and the lines expected after the rewrite. The
    // defaults, vdomain, asyncn and notifier rows name oldhost and must keep it. OLDHOST in
    // vjob/daily is renamed too, so the match ignores case, and "elsewhere" in VJOB_RESOURCE2
    // stays because it is another host.
    struct {
        const char* file;
        const char* text;
        std::vector<std::string> after;  // lines the file holds afterwards ("@" = this host)
    } records[] = {
        {"defaults/email", "NF_PROGRAM=\"|/usr/bin/mail -s %S %n\"\nNF_RELAY=oldhost:relay\n",
         {"NF_RELAY=oldhost:relay"}},
        {"vdomain/dom", "VDOM_INCLUDE=/etc\nVDOM_RAW_SCRIPT=oldhost:/usr/lib/raw\n",
         {"VDOM_RAW_SCRIPT=oldhost:/usr/lib/raw"}},
        {"vsequence/seq", "VSEQ_VDOMAIN=oldhost:vdomain/dom\n", {"VSEQ_VDOMAIN=@:vdomain/dom"}},
        {"schent/lone",
         "SCHENT_MINUTE=10\nSCHENT_HOUR=2\nSCHENT_MDAY=*\nSCHENT_MONTH=*\nSCHENT_WDAY=*\nSCHENT_ENABLED=YES\n"
         "SCHENT_ACTION=oldhost:action/lone\n",
         {"SCHENT_ACTION=@:action/lone"}},
        {"action/lone", "ACTION_EXE=\"/usr/lib/vorn/bin/vorn.nightly -H oldhost:schj/lone\"\n",
         {"ACTION_EXE=\"/usr/lib/vorn/bin/vorn.nightly -H @:schj/lone\""}},
        {"asyncn/channel", "ASYNCN_STATUS=oldhost:idle\n", {"ASYNCN_STATUS=oldhost:idle"}},
        {"notifier/ops", "NF_TYPE=email\nNF_NAME=oldhost:ops\n", {"NF_NAME=oldhost:ops"}},
        {"vjob/weekly",
         "VJOB_VSEQUENCE=oldhost:vsequence/seq\nVJOB_RESOURCE1=oldhost:tape!st0\n"
         "VJOB_RESOURCE2=elsewhere:tape!st1\nMAILTO=\"root oldhost:ops\"\n",
         {"VJOB_VSEQUENCE=@:vsequence/seq", "VJOB_RESOURCE1=\"@:tape!st0\"", "VJOB_RESOURCE2=\"elsewhere:tape!st1\"",
          "MAILTO=\"root @:ops\""}},
        {"vjob/daily", "VJOB_VDOMAIN=OLDHOST:vdomain/dom\n", {"VJOB_VDOMAIN=@:vdomain/dom"}},
        // Keys a job would rename mean nothing to a checklist.
        {"checklist/files",
         "CKLIST_NUM_ENTRIES=1\nCKLIST_VERSION=1\nCKLIST_ENTRY1=TSF:1700000000:/etc/passwd\n"
         "VJOB_VSEQUENCE=oldhost:vsequence/seq\n",
         {"CKLIST_ENTRY1=TSF:1700000000:/etc/passwd", "VJOB_VSEQUENCE=oldhost:vsequence/seq"}},
    };
    // A time far in the past makes a later save visible even when the text comes out unchanged or
    // the test runs within one second.
    const time_t long_ago = 1000000000;
    for (const auto& r : records) {
        put_record(r.file, r.text);
        const utimbuf times{long_ago, long_ago};
        ASSERT_EQ(utime(vorntest::user_record_file(r.file).c_str(), &times), 0);
    }

    testing::internal::CaptureStderr();
    ASSERT_EQ(rewrite_records("oldhost"), 0);
    const std::string said = testing::internal::GetCapturedStderr();
    for (const auto& r : records) {
        const std::string text = record(r.file);
        for (std::string line : r.after) {
            // The search starts again at the front after each replacement, so the loop ends only
            // because a host name holds no "@".
            for (size_t at; (at = line.find('@')) != std::string::npos;)
                line.replace(at, 1, host());
            EXPECT_TRUE(holds(text, line)) << r.file << ": " << line << "\n" << text;
        }
        // This holds for the rows whose host names stay as well: a record is saved again whether
        // or not its class renamed anything.
        EXPECT_NE(mtime_of(vorntest::user_record_file(r.file)), long_ago) << r.file << " was not saved again";
        const std::string id = host() + ":" + r.file;
        EXPECT_NE(said.find("notice: updating pconfig '" + id + "'\n"), std::string::npos) << id << "\n" << said;
    }
    // The position carries over from one search to the next, so a group announced too early is not
    // found. No row belongs to incoming, original or schj, yet their notices must come too.
    size_t at = 0;
    for (const char* group : {"defaults", "incoming", "original", "vdomain", "vsequence", "schj", "schent", "action",
                              "asyncn", "notifier", "vjob", "checklist"}) {
        at = said.find(std::string("notice: updating group '") + group + "'\n", at);
        EXPECT_NE(at, std::string::npos) << group << " not in order:\n" << said;
    }
    // The entry's line names this host.
    EXPECT_NE(vorntest::sh("crontab -l").out.find(host() + ":schent/lone " + host() + ":action/lone\n"),
              std::string::npos);

    // From the same name again: nothing left to rename.
    std::vector<std::string> before;
    for (const auto& r : records)
        before.push_back(record(r.file));
    testing::internal::CaptureStderr();
    // The result is kept first and asserted after the capture has ended, so that a failure can
    // show what was said.
    const int again = rewrite_records("oldhost");
    const std::string said_again = testing::internal::GetCapturedStderr();
    ASSERT_EQ(again, 0) << said_again;
    for (size_t i = 0; i < before.size(); ++i)
        EXPECT_EQ(record(records[i].file), before[i]) << records[i].file;
}

}  // namespace
