// The pieces of the archiver's command line: list options with their
// machine check, every value one shell word; the device option; resource
// checks; TapeAlert reports; the label file made afresh.
#include <gtest/gtest.h>

#include <sys/stat.h>
#include <unistd.h>

#include "backup_fixture.h"
#include "base/base.h"
#include "label/label.h"

using namespace bkptest;
using namespace vorntest;

namespace {

// The words a shell makes of a command text.
std::vector<std::string> shell_words(const std::string& command) {
    // The command text goes unquoted into the for list, so the shell removes quotes and runs
    // expansions as it would on a real command line. An empty text prints nothing and gives no
    // words.
    const run_result r = sh("for w in " + command + "; do printf '%s\\n' \"$w\"; done");
    std::vector<std::string> words;
    // Relies on printf ending each word with a newline: find then hits every time, and at reaches
    // out.size() after the last word. A word that itself held a newline would come back as two.
    for (size_t at = 0; at < r.out.size();) {
        const size_t end = r.out.find('\n', at);
        words.push_back(r.out.substr(at, end - at));
        at = end + 1;
    }
    return words;
}

// The callback is handed nothing but the event, so the count lives outside it and the test sets it
// back to 0 for each case.
int tapealert_events = 0;
int count_tapealert(op_event* e) {
    tapealert_events += e->code == EVENT_TAPEALERT;
    return 0;
}

}  // namespace

TEST(CommandLine, ListOptionsAreShellWordsOnTheRightMachine) {
    // Taken at run time because the host name is part of both the list entries and the expected
    // error text.
    const std::string here = get_local_host_name();
    struct list_case {
        const char* name;
        int index;
        std::vector<std::string> words;
        const char* letters;
        int machine_mode;
        bool joined;
        int result;
        std::vector<std::string> want;  // the shell's words, or the error text
    } cases[] = {
        {"include files on this machine", WORDS_INCLUDE_FILES, {here + ":/tmp/a b.lst", "/tmp/plain.lst"}, "F", 1,
         false, 0, {"-F", "/tmp/a b.lst", "-F", "/tmp/plain.lst"}},
        {"the admin machine is this one", WORDS_EXCLUDE_FILES, {"admin:/tmp/x.lst"}, "X", 1, false, 0,
         {"-X", "/tmp/x.lst"}},
        {"a list file of another machine", WORDS_INCLUDE_FILES, {"beta:/tmp/x.lst"}, "F", 1, false, 1,
         {"Filelist beta Not On Machine " + here + "!"}},
        {"exclusion words are data", WORDS_EXCLUSIONS, {"$(touch /tmp/ran)", "it's"}, "E", 0, false, 0,
         {"-E", "$(touch /tmp/ran)", "-E", "it's"}},
        {"raw devices joined", WORDS_RAW_DEVICES, {"a", "b"}, "zDEV=", 0, true, 0, {"-zDEV=a,b"}},
        {"no raw devices", WORDS_RAW_DEVICES, {}, "zDEV=", 0, true, 0, {}},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        probe_bkp op;
        // The words go into the list that append_list reads below through the same index; the
        // fresh operation of each case starts without words of the case before.
        for (const std::string& w : c.words) op.add_flist(w.c_str(), c.index);
        std::string command;
        // With machine mode 1 the host prefix is checked and dropped, so "admin:/tmp/x.lst"
        // becomes -X /tmp/x.lst. Joined puts one option before the whole list: a and b give
        // -zDEV=a,b, and an empty list adds nothing.
        EXPECT_EQ(op.append_list(command, c.letters, c.index, c.machine_mode, false, c.joined), c.result);
        if (c.result != 0)
            EXPECT_EQ(op.error_text(), c.want[0]);
        else
            EXPECT_EQ(shell_words(command), c.want) << command;
    }
    // shell_words really ran the exclusion $(touch /tmp/ran), so this file would exist had
    // append_list left the word open to expansion.
    EXPECT_NE(access("/tmp/ran", F_OK), 0);
}

TEST(CommandLine, DeviceOptionAndResourceChecks) {
    sh("mkdir -p /usr/lib/vorn/lists");
    probe_bkp op;
    std::string command;
    // Slot 1 has no resource yet: the call reports 1 and must leave the command text as it was.
    EXPECT_EQ(op.append_device(command, 1, false), 1);
    EXPECT_EQ(command, "");
    EXPECT_EQ(op.check_resource(1), 0) << "an overflow resource is not required";
    EXPECT_EQ(op.check_resource(0), 1);
    // Compares the whole error text, so it also shows that the two calls for the empty slot 1
    // recorded no message of their own.
    EXPECT_EQ(op.error_text(), "Must Provide A Primary Resource");

    ASSERT_EQ(op.set_resource(file_drive(), 0), 0);
    EXPECT_EQ(op.check_resource(0), 0);
    EXPECT_EQ(op.append_device(command, 0, false), 0);
    // The trailing blank belongs to the result, so that the next option can be appended directly.
    EXPECT_EQ(command, "-kf 0 " + DRIVE + " ");

    struct refused_case {
        const char* id;
        const char* text;
    } refused[] = {
        {"other!nowhere", "Resource nowhere Cannot Be Accessed"},
        {"changer!c9", "Resource Type Must Be A Data-Transfer Resource!"},
    };
    // Registered before the loop looks it up; "nowhere" stays unregistered on purpose.
    // set_resource takes both, and the refusal comes from check_resource.
    devtest::register_resource("changer", "c9", {"-dnode", "/dev/c9"});
    for (const auto& c : refused) {
        probe_bkp other;
        ASSERT_EQ(other.set_resource(resource::get_resource(c.id), 0), 0);
        EXPECT_EQ(other.check_resource(0), 1) << c.id;
        EXPECT_EQ(other.error_text(), c.text);
    }
}

TEST(CommandLine, TapeAlertFlagsAndMessages) {
    struct alert_case {
        const char* reply;
        bool cleaning;
        const char* message;  // nullptr: none
    } cases[] = {
        {"VT_TAPEALERT_FLAGS=3\n", false, nullptr},
        {"VT_TAPEALERT_FLAGS=3,20\n", true, nullptr},
        {"VT_TAPEALERT_FLAGS=21\nVT_TAPEALERT_TEXT=Clean the drive\\nsoon\n", true,
         "TapeAlert(tm) Message From alpha.vorntest:t0:\nClean the drive \nsoon"},
        {"VT_TAPEALERT_FLAGS=120\n", false, nullptr},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.reply);
        devtest::device_fixture("t0", std::string("VT_MEDIA=1\n") + c.reply);
        resource* tape = devtest::register_resource("tape", "t0", {"-dnode", "/dev/nst-t0", "-iface", "0"});
        vorn_summary summary;
        probe_bkp op(&summary);
        ASSERT_EQ(op.set_resource(tape, 0), 0);
        tapealert_events = 0;
        // The first call runs before a callback is installed and must leave the cleaning notice
        // unset; the same call after with_callback may set it. Swapping the two would lose the
        // first check.
        EXPECT_EQ(op.check_tapealert(0, "Before Backup"), 0);
        EXPECT_FALSE(summary.has_notice(vorn_summary::NOTICE_CLEANING)) << "asked without a callback";
        op.with_callback(count_tapealert);
        EXPECT_EQ(op.check_tapealert(0, "Before Backup"), 0);
        EXPECT_EQ(summary.has_notice(vorn_summary::NOTICE_CLEANING), c.cleaning);
        // The event depends on a message text, not on the flags: flags 3,20 set the cleaning
        // notice yet send no event, while flag 21 with a text does both.
        EXPECT_EQ(tapealert_events, c.message != nullptr ? 1 : 0);
        // The reply carries a backslash and an n as two characters; in the details they come out
        // as a blank and a real line break, under a heading that ends with the caller's "Before
        // Backup".
        const std::string details = summary.get_entry(0).details;
        if (c.message != nullptr)
            EXPECT_EQ(details, std::string("Found TapeAlert (tm) Message Before Backup\n") + c.message + "\n");
        else
            EXPECT_EQ(details, "");
    }
}

TEST(CommandLine, TheLabelFileIsMadeAfreshAndRemoved) {
    sh("mkdir -p /usr/lib/vorn/lists && rm -f /tmp/victim && echo keep > /tmp/victim");
    const std::string path_expected = "/usr/lib/vorn/lists/Vornsafe.lbl";
    // symlink fails if the path already exists, so this test needs a lists directory without a
    // left-over label file.
    ASSERT_EQ(symlink("/tmp/victim", path_expected.c_str()), 0);
    probe_bkp op;
    archive_label label = label_of(LABEL_MASTER, "N20200102030405", 42);
    label.directory = "/srv/data";
    std::string path;
    ASSERT_EQ(op.write_label_file(0, label, path, nullptr), 0) << op.error_text();
    EXPECT_EQ(path, path_expected);
    // Writing through the link would have put the label block into this file.
    EXPECT_EQ(read_file("/tmp/victim"), "keep\n");
    struct stat st;
    // lstat looks at the path itself; stat would follow a surviving link and report the regular
    // file behind it.
    ASSERT_EQ(lstat(path.c_str(), &st), 0);
    EXPECT_TRUE(S_ISREG(st.st_mode));
    const std::string block = read_file(path);
    // decode_label_record gets a bare pointer without a length, so the size must be settled before
    // the call.
    ASSERT_EQ(block.size(), 512u);
    archive_label back;
    ASSERT_EQ(decode_label_record(back, reinterpret_cast<const uint8_t*>(block.data())), 0);
    EXPECT_EQ(back.media_id, 42u);
    EXPECT_EQ(back.directory, "/srv/data");
    EXPECT_EQ(op.remove_label_file(path, nullptr), 0);
    EXPECT_NE(access(path.c_str(), F_OK), 0);
    // The file is gone after the first removal, so the second has to fail and record its error.
    EXPECT_NE(op.remove_label_file(path, nullptr), 0);
    EXPECT_EQ(op.error_text(), "Error Removing Label");
}
