// perform of an operation whose go() the test chooses: the exit code, the
// failed flag and the held error text, the summary's lines, the drives'
// settings given back, the domain's scripts, the environment script and
// the master-backup time stamp; locally and on test host beta.
#include <gtest/gtest.h>

#include <sys/stat.h>
#include <unistd.h>

#include <memory>

#include "archop_fixture.h"
#include "base/base.h"
#include "checklist/checklist.h"
#include "devstate/archutil.h"
#include "resource/resource.h"
#include "test_operation.h"

using namespace optest;
using namespace vorntest;

namespace {

// Runs perform with a callback or a fixed code in place of the real work, then compares the
// result, the error record, the summary entry and the files left behind. What go() does inside the
// callback, such as preparing a drive, writing the environment script or setting master_backup_,
// decides what perform has to finish afterwards. Drives are text files under
// /etc/vorntest/devices, and domain scripts leave their words in logs under /tmp. Such files
// outlive a test, so several tests remove old ones first. Inner blocks end the operation's life
// where its destruction is part of what is checked.
struct code_case {
    const char* name;
    int kind;
    int go_result;
    const char* message;  // what go() leaves in the error record, "" none
    const char* detail;
    int record_code;
    int result;
    bool failed;
    const char* summary;
};

class PerformCodes : public ::testing::TestWithParam<code_case> {};

}  // namespace

TEST_P(PerformCodes, GiveStatusFailedFlagAndSummaryLines) {
    const code_case& c = GetParam();
    vorn_summary summary;
    test_operation op(nullptr, &summary, c.kind);
    // Only what the case names is put into the record; an empty string or a zero code leaves that
    // field untouched.
    op.on_go = [&](test_operation& o) {
        if (*c.message) o.error().set_message(c.message);
        if (*c.detail) o.error().set_detail(c.detail);
        if (c.record_code) o.error().set_code(c.record_code);
        return c.go_result;
    };
    EXPECT_EQ(op.perform(nullptr), c.result);
    // held() follows the verdict of perform and not the presence of text: the listing case leaves
    // "Short Read" in the record and still is not held.
    EXPECT_EQ(op.error().held(), c.failed);
    EXPECT_EQ(details(summary), c.summary);
    EXPECT_EQ(summary.get_entry(0).status, c.result);
    EXPECT_EQ(summary.get_entry(0).operation, c.kind);
    // The status text puts both parts on one line, as in "Archiver Failed (No space left)", while
    // the summary gives each a line of its own.
    const std::string joined = *c.message && *c.detail ? std::string(c.message) + " (" + c.detail + ")"
                               : *c.message            ? c.message
                                                       : c.detail;
    EXPECT_EQ(op.get_status_text() ? op.get_status_text() : "", joined);
}

// The cases mark the border between passing and failing for each kind. Code 15 passes for a backup
// and a restore but fails a verify, and a listing is not marked failed even with 3. The result
// keeps the code in each case, whatever the flag says.
INSTANTIATE_TEST_SUITE_P(
    Kinds, PerformCodes,
    ::testing::Values(
        code_case{"backup_passes", OP_KIND_BACKUP, 0, "", "", 0, 0, false, "Exit Status Is 0\n"},
        code_case{"backup_warnings_pass", OP_KIND_BACKUP, 15, "", "", 0, 15, false, "Exit Status Is 15\n"},
        code_case{"backup_fails", OP_KIND_BACKUP, 3, "Archiver Failed", "No space left", 0, 3, true,
                  "Archiver Failed\nNo space left\nExit Status Is 3\n"},
        code_case{"backup_preparation", OP_KIND_BACKUP, 53, "Validation of Media Failed", "", 0, 53, true,
                  "Validation of Media Failed\nExit Status Is 53\n"},
        code_case{"restore_warnings_pass", OP_KIND_RESTORE, 15, "", "", 0, 15, false, "Exit Status Is 15\n"},
        code_case{"verify_warnings_fail", OP_KIND_VERIFY, 15, "", "", 0, 15, true, "Exit Status Is 15\n"},
        code_case{"verify_fails", OP_KIND_VERIFY, 5, "Compare Errors", "", 0, 5, true,
                  "Compare Errors\nExit Status Is 5\n"},
        code_case{"listing_never_fails", OP_KIND_LISTING, 3, "", "Short Read", 0, 3, false,
                  "Short Read\nExit Status Is 3\n"},
        // A code held in the record is the result, even when go() says 0.
        code_case{"record_code_wins", OP_KIND_BACKUP, 0, "Cannot Open Volume Pipe", "", 52, 52, false,
                  "Cannot Open Volume Pipe\nExit Status Is 52\n"}),
    [](const auto& info) { return std::string(info.param.name); });

TEST(PerformCodes, TheErrorTextFileOfTheCodeJoinsTheSummary) {
    sh("mkdir -p /usr/lib/vorn/cfg/text");
    // The file is picked by a letter for the kind and by the exit code: a backup ending with 3
    // reads berror.3, a listing ending with 3 reads lerror.3.
    write_file("/usr/lib/vorn/cfg/text/berror.3", "The archiver could not write to the medium.\n");
    write_file("/usr/lib/vorn/cfg/text/lerror.3", "The listing stopped early.\n");
    vorn_summary summary;
    test_operation backup(nullptr, &summary, OP_KIND_BACKUP);
    backup.go_result = 3;
    EXPECT_EQ(backup.perform(nullptr), 3);
    EXPECT_EQ(details(summary), "The archiver could not write to the medium.\nExit Status Is 3\n");
    test_operation listing(nullptr, &summary, OP_KIND_LISTING);
    listing.go_result = 3;
    EXPECT_EQ(listing.perform(nullptr), 3);
    // Both operations write to the same summary, and each perform opens its own entry, so the
    // listing's lines are in entry 1.
    EXPECT_EQ(details(summary, 1), "The listing stopped early.\nExit Status Is 3\n");
}

TEST(PerformCodes, WithoutSummaryNothingIsWrittenThere) {
    test_operation op(nullptr, nullptr, OP_KIND_BACKUP);
    op.on_go = [](test_operation& o) {
        o.error().set_message("Archiver Failed");
        return 3;
    };
    EXPECT_EQ(op.perform(nullptr), 3);
    // The status text belongs to the operation and can be read even when no summary was given.
    EXPECT_STREQ(op.get_status_text(), "Archiver Failed");
}

namespace {

// Sets the drive's present state and records a resource that wants block size 1024 and no
// compression. The state is written anew on each call, so nothing a former run did to the drive
// carries over. A failing vorn.resmgr throws, which ends the test before a drive is used.
resource* fixture_tape(const std::string& name, const std::string& fixture) {
    sh("mkdir -p /etc/vorntest/devices");
    write_file("/etc/vorntest/devices/" + name, fixture);
    run_result r = run({BIN + "vorn.resmgr", "-update", "tape", name, "-tblk", "1024", "-compr", "0"});
    if (r.status != 0) throw std::runtime_error(r.err);
    resource* res = resource::get_resource("tape!" + name);
    res->recache_resource();
    return res;
}

// The block size 0 differs from the 1024 of the resource, so preparing the drive makes a visible
// change and giving it back makes another. The text is compared as a whole later, so names, order
// and newlines have to match what the tape utility writes.
const char DRIVE[] = "VT_BLOCKSIZE=0\nVT_COMPRESSION=0\nVT_MEDIA=1\nVT_WPROT=0\n";

}  // namespace

TEST(PerformDrive, SettingsAreGivenBackAfterPassingAndFailingRuns) {
    for (int code : {0, 3}) {
        resource* r = fixture_tape("t" + std::to_string(code), DRIVE);
        vorn_summary summary;
        test_operation op(nullptr, &summary, OP_KIND_BACKUP);
        ASSERT_EQ(op.set_resource(r, 0), 0);
        op.on_go = [&](test_operation& o) {
            // prep_access notes the drive's settings before it applies those of the resource. The
            // file goes from block size 0 to 1024 here, and perform must bring it back to 0 after
            // go() returns, whether the code is 0 or 3.
            EXPECT_EQ(o.get_util(0)->prep_access(o.error()), 0);
            EXPECT_NE(read_file("/etc/vorntest/devices/t" + std::to_string(code)).find("VT_BLOCKSIZE=1024"),
                      std::string::npos);
            return code;
        };
        EXPECT_EQ(op.perform(nullptr), code);
        EXPECT_EQ(read_file("/etc/vorntest/devices/t" + std::to_string(code)), DRIVE) << code;
    }
}

TEST(PerformDrive, AStateThatCannotBeGivenBackFailsAPassingRun) {
    resource* r = fixture_tape("tr", DRIVE);
    vorn_summary summary;
    test_operation op(nullptr, &summary, OP_KIND_BACKUP);
    ASSERT_EQ(op.set_resource(r, 0), 0);
    op.on_go = [&](test_operation& o) {
        EXPECT_EQ(o.get_util(0)->prep_access(o.error()), 0);
        // The drive stops taking block sizes while the archiver runs.
        write_file("/etc/vorntest/devices/tr", "VT_BLOCKSIZE=1024\nVT_COMPRESSION=0\nREFUSE=B\n");
        return 0;
    };
    // go() said 0, yet the result is 39, because giving the settings back is part of the run. With
    // no earlier error in the record, the texts of the failed restore fill both message and
    // detail.
    EXPECT_EQ(op.perform(nullptr), 39);
    EXPECT_STREQ(op.get_status_text(), "Primary Restore State Failed:  (Restore Blocksize Failed)");
    EXPECT_EQ(details(summary), "Primary Restore State Failed: \nRestore Blocksize Failed\nExit Status Is 39\n");
}

TEST(PerformDrive, AFailedRunKeepsItsOwnTextWhenTheStateCannotBeGivenBack) {
    resource* r = fixture_tape("tf", DRIVE);
    vorn_summary summary;
    test_operation op(nullptr, &summary, OP_KIND_BACKUP);
    ASSERT_EQ(op.set_resource(r, 0), 0);
    op.on_go = [&](test_operation& o) {
        EXPECT_EQ(o.get_util(0)->prep_access(o.error()), 0);
        write_file("/etc/vorntest/devices/tf", "VT_BLOCKSIZE=1024\nVT_COMPRESSION=0\nREFUSE=B\n");
        o.error().set_message("Archiver Failed");
        return 3;
    };
    // The drive fails in the same way as in the test before, but go() has already failed: its code
    // 3 and its text stay, and 39 appears nowhere.
    EXPECT_EQ(op.perform(nullptr), 3);
    EXPECT_STREQ(op.get_status_text(), "Archiver Failed");
    EXPECT_EQ(details(summary), "Archiver Failed\nExit Status Is 3\n");
}

TEST(PerformDrive, APrimaryResourceMustBeGiven) {
    vorn_summary summary;
    test_operation op(nullptr, &summary, OP_KIND_BACKUP);
    // Slot 0 is the primary resource and refuses null with 1 and an error text. Slot 1 is the
    // overflow resource, which may be left out, so null gives 0.
    EXPECT_EQ(op.set_resource(nullptr, 0), 1);
    EXPECT_STREQ(op.get_error().get_message(), "Primary Resource Must Be Specified");
    EXPECT_EQ(op.set_resource(nullptr, 1), 0);
}

TEST(DomainScripts, BeginAndEndGetTheirWords) {
    script("/tmp/domscript", "/tmp/domscript.log", 0);
    vdomain* d = domain_on(get_local_host_name(), "Home", {{"VDOM_DOMAIN_SCRIPT", "/tmp/domscript"}});
    vorn_summary summary;
    test_operation op(d, &summary, OP_KIND_BACKUP);
    op.domain_name_ = "Home";
    op.go_result = 3;
    EXPECT_EQ(op.perform(nullptr), 3);
    // The words are the phase, the domain's name, the kind and a status. The begin call comes
    // before go() and has 0; the end call gets the result, here 3.
    EXPECT_EQ(read_file("/tmp/domscript.log"), "-begin Home backup 0\n-end Home backup 3\n");

    // What the operation adds reaches the script as words, whatever they hold.
    test_operation odd(d, &summary, OP_KIND_RESTORE);
    odd.domain_name_ = "My Home; touch /tmp/ran";
    EXPECT_EQ(odd.perform(nullptr), 0);
    EXPECT_NE(access("/tmp/ran", F_OK), 0);
    // The script appends, so the two lines of the first operation are still ahead of the new ones.
    // The name with blanks and a semicolon arrives as plain text.
    EXPECT_EQ(read_file("/tmp/domscript.log"), "-begin Home backup 0\n-end Home backup 3\n"
                                               "-begin My Home; touch /tmp/ran restore 0\n"
                                               "-end My Home; touch /tmp/ran restore 0\n");
    // The next check compares the whole log, so it has to start from none.
    sh("rm -f /tmp/domscript.log");

    // domain_name_ is left unset here, and the script is given the word "unnamed" in its place,
    // which keeps the number of words the same.
    test_operation unnamed(d, &summary, OP_KIND_VERIFY);
    EXPECT_EQ(unnamed.perform(nullptr), 0);
    EXPECT_EQ(read_file("/tmp/domscript.log"), "-begin unnamed verify 0\n-end unnamed verify 0\n");
}

TEST(DomainScripts, AStartScriptThatFailsOrIsMissingStopsTheRun) {
    // One command exists and exits with 2, the other cannot be found. Both give 54 and the same
    // summary text; the script's own status does not show.
    for (const char* command : {"/tmp/failing", "/tmp/no such script"}) {
        script("/tmp/failing", "/tmp/failing.log", 2);
        vdomain* d = domain_on(get_local_host_name(), "Home", {{"VDOM_DOMAIN_SCRIPT", command}});
        vorn_summary summary;
        test_operation op(d, &summary, OP_KIND_BACKUP);
        EXPECT_EQ(op.perform(nullptr), 54) << command;
        EXPECT_EQ(op.slots.size(), 0u) << "go() ran";
        EXPECT_EQ(details(summary), "Domain Start Script Failed!\nExit Status Is 54\n") << command;
    }
}

TEST(DomainScripts, AFailingStopScriptIsNotedAndChangesNothing) {
    // The script fails only when its first word is -end, so the start passes and go() runs before
    // the failure comes.
    write_file("/tmp/endfails", "#!/bin/sh\n[ \"$1\" = -end ] && exit 4\nexit 0\n", 0755);
    vdomain* d = domain_on(get_local_host_name(), "Home", {{"VDOM_DOMAIN_SCRIPT", "/tmp/endfails"}});
    vorn_summary summary;
    test_operation op(d, &summary, OP_KIND_BACKUP);
    EXPECT_EQ(op.perform(nullptr), 0);
    // The note stands ahead of the exit status line, and the status stays 0.
    EXPECT_EQ(details(summary), "Domain Stop Script Exited With Nonzero Value!\nExit Status Is 0\n");
}

TEST(DomainScripts, AreToldToTheCallbackAsStatusTexts) {
    script("/tmp/domscript", "/tmp/domscript.log", 0);
    vdomain* d = domain_on(get_local_host_name(), "Home", {{"VDOM_DOMAIN_SCRIPT", "/tmp/domscript"}});
    // The callback below captures nothing, so the list it fills must be static. It is cleared
    // because a static keeps its contents when the test runs again in the same process.
    static std::vector<std::string> texts;
    texts.clear();
    test_operation op(d, nullptr, OP_KIND_BACKUP);
    EXPECT_EQ(op.perform([](op_event* e) {
        // An event may come without a message, so the pointer is tested before the text is read.
        if (e->code == EVENT_STATUS && e->message != nullptr) texts.push_back(e->message->text);
        return 0;
    }),
              0);
    EXPECT_EQ(texts, (std::vector<std::string>{"Running Domain Script (begin)", "Running Domain Script (end)"}));
}

namespace {

// Values that a shell would act on if they stood unquoted. The first needs just its blank kept;
// each of the others would create /tmp/ran through a substitution, a separator or a redirection,
// so one look at that file covers them together.
const std::pair<std::string, std::string> AWKWARD[] = {
    {"VDOM_SUFFIXES", ".gz .Z"},
    {"VDOM_LAST_FILE", "$(touch /tmp/ran)"},
    {"VDOM_VIRTUAL_LIST", "/etc/vorn.virtual;touch /tmp/ran"},
    {"VDOM_RAW_SCRIPT", "`touch /tmp/ran`"},
    {"VDOM_COMP_EXCL", "a&touch${IFS}/tmp/ran"},
    {"VDOM_BENOCHECK", "it's \"quoted\" \\ ~root #x >/tmp/ran"},
};

}  // namespace

TEST(EnvironmentScript, HoldsEveryVariableQuotedAndGoesWithTheOperation) {
    std::vector<std::pair<std::string, std::string>> values(std::begin(AWKWARD), std::end(AWKWARD));
    vdomain* d = domain_on(get_local_host_name(), "Home", values);
    sh("mkdir -p /usr/lib/vorn/system/tmp");
    std::string path;
    {
        test_operation op(d, nullptr, OP_KIND_BACKUP);
        op.on_go = [&](test_operation& o) {
            // The script is written from inside go(), as its path is known only after writing. The
            // path is copied out because it is needed once the operation is gone.
            if (o.write_env_script(o.get_env()) != 0) return 53;
            path = o.env_script_path();
            return 0;
        };
        ASSERT_EQ(op.perform(nullptr), 0);
        ASSERT_EQ(path.rfind("/usr/lib/vorn/system/tmp/_vcmd.", 0), 0u) << path;
        struct stat st;
        ASSERT_EQ(stat(path.c_str(), &st), 0);
        // The mask 077 covers the bits of group and others: mode 0600 gives 0, while 0644 would
        // give 044.
        EXPECT_EQ(st.st_mode & 077, 0u) << "readable by others";
        const struct {
            const char* archiver_key;
            const char* domain_key;
        } derived[] = {{"SUFFIXES", "VDOM_SUFFIXES"}, {"LAST_FILE", "VDOM_LAST_FILE"},
                       {"VIRTUAL_LIST", "VDOM_VIRTUAL_LIST"}, {"RAW_SCRIPT", "VDOM_RAW_SCRIPT"},
                       {"COMP_EXCL", "VDOM_COMP_EXCL"}, {"BENOCHECK", "VDOM_BENOCHECK"}};
        for (const auto& k : derived) {
            // The script is sourced, and a second shell prints the variable. That shell sees it
            // only if it was exported, so a plain assignment would not pass. printf %s adds no
            // newline, which lets the output be compared with the domain's value exactly.
            run_result r = sh(". " + path + " && sh -c 'printf %s \"$" + k.archiver_key + "\"'");
            EXPECT_EQ(r.out, d->get_value(k.domain_key)) << k.archiver_key;
        }
        EXPECT_NE(access("/tmp/ran", F_OK), 0) << "sourcing the script ran a command";
    }
    // The operation's destructor takes the script away; inside the block, after perform, it was
    // still there.
    EXPECT_NE(access(path.c_str(), F_OK), 0) << "the script was left behind";
}

TEST(EnvironmentScript, AStaleFileOfTheSameNameIsReplacedAndAFailingRunRemovesIt) {
    vdomain* d = domain_on(get_local_host_name(), "Home", {{"VDOM_SUFFIXES", ".gz"}});
    // The name is built from the process id, so the test can work out the path before the
    // operation writes it.
    const std::string path = "/usr/lib/vorn/system/tmp/_vcmd." + std::to_string(getpid()) + ".tmp";
    // The link points to a file that does not exist. Writing through it would create
    // /tmp/elsewhere, which is how the check below would notice.
    sh("mkdir -p /usr/lib/vorn/system/tmp && ln -s /tmp/elsewhere " + path);
    {
        test_operation op(d, nullptr, OP_KIND_BACKUP);
        // 3 stands for a written script and 53 for one that could not be written, so the expected
        // 3 proves both the writing and the failing run.
        op.on_go = [](test_operation& o) { return o.write_env_script(o.get_env()) == 0 ? 3 : 53; };
        EXPECT_EQ(op.perform(nullptr), 3);
        EXPECT_NE(read_file(path).find("SUFFIXES=.gz\nexport SUFFIXES\n"), std::string::npos);
        EXPECT_NE(access("/tmp/elsewhere", F_OK), 0) << "written through the planted link";
    }
    EXPECT_NE(access(path.c_str(), F_OK), 0);
}

TEST(MasterStamp, IsWrittenOnlyWhenTheIncludeListCoversTheRoot) {
    // Two conditions must hold together: the list covers the root and the code passes, where 15
    // counts as passing. The third case breaks the second condition, the last one breaks the
    // first.
    struct stamp_case {
        const char* include;
        int result;
        bool written;
    } cases[] = {{"/", 0, true}, {"/", 15, true}, {"/", 3, false}, {"/home /etc", 0, false}};
    for (const auto& c : cases) {
        sh("rm -f /etc/Master_backup");
        // Each case gets a domain of its own. For "/" the second character is the terminating
        // null, which ends the name when it is handed on as a C string, giving D0, D15 and D3;
        // "/home /etc" gives D0h.
        vdomain* d = domain_on(get_local_host_name(), std::string("D") + std::to_string(c.result) + c.include[1],
                               {{"VDOM_ROOTDIR", "/"}, {"VDOM_INCLUDE", c.include}});
        vorn_summary summary;
        test_operation op(d, &summary, OP_KIND_BACKUP);
        op.set_include_list(d->get_include_list());
        op.on_go = [&](test_operation& o) {
            // The flag is set during go(), and perform looks at it afterwards, together with the
            // result.
            o.master_backup_ = o.include_list_covers_root();
            return c.result;
        };
        const time_t before = time(nullptr);
        EXPECT_EQ(op.perform(nullptr), c.result);
        struct stat st;
        const bool written = stat("/etc/Master_backup", &st) == 0;
        EXPECT_EQ(written, c.written) << c.include << " " << c.result;
        if (written) {
            EXPECT_EQ(read_file("/etc/Master_backup").rfind("Master Backup\t", 0), 0u);
            // The file system may take its times from a coarser clock than time(), so the lower
            // bound allows a second.
            EXPECT_GE(st.st_mtime, before - 1);
            EXPECT_LE(st.st_mtime, time(nullptr));
        }
    }
}

TEST(PerformChecks, PreserveAtimeOnALevelTwoDomainRefusesAllButRestores) {
    for (int kind : {OP_KIND_BACKUP, OP_KIND_VERIFY, OP_KIND_RESTORE}) {
        // A domain without VDOM_INCREM1 counts as level 2. The kind is part of the name, so the
        // YES set further down for one kind does not reach the domain of the next.
        vdomain* d = domain_on(get_local_host_name(), "L2_" + std::to_string(kind), {});
        vorn_summary summary;
        test_operation op(d, &summary, kind);
        op.set_preserve_atime(1);
        const int expected = kind == OP_KIND_RESTORE ? 0 : 53;
        EXPECT_EQ(op.perform(nullptr), expected) << kind;
        if (expected) {
            EXPECT_EQ(details(summary), "Preserve atime Set On A Level-2 Domain!\nExit Status Is 53\n");
        }
        // The same domain becomes level 1 by this value alone, and a new operation with the same
        // atime setting then runs for each of the three kinds.
        d->set_value("VDOM_INCREM1", "YES");
        test_operation level1(d, &summary, kind);
        level1.set_preserve_atime(1);
        EXPECT_EQ(level1.perform(nullptr), 0) << kind;
    }
}

TEST(PerformChecks, AMachineThatCannotBeUsedStopsTheRun) {
    vdomain* d = domain_on("no-such-host.invalid", "Home", {});
    vorn_summary summary;
    test_operation op(d, &summary, OP_KIND_BACKUP);
    // Names under .invalid are reserved and do not resolve, so the machine cannot be reached on
    // any network.
    op.set_machine("no-such-host.invalid");
    EXPECT_EQ(op.perform(nullptr), 56);
    EXPECT_EQ(op.slots.size(), 0u);
    // Only the start is compared, as the reason after the colon depends on the system.
    EXPECT_EQ(details(summary).rfind("FS Machine no-such-host.invalid Not Available: ", 0), 0u) << details(summary);
}

TEST(PerformChecks, RescueMediaAndUpdateNotices) {
    sh("mkdir -p " + DEFAULTS);
    write_file(DEFAULTS + "default", "CDR_SUPPORT=YES\nWARN_RECOVERY=YES\n");
    const long now = static_cast<long>(time(nullptr));
    // The first failure is put 10 * 86400 seconds back, which together with the count of 3 gives
    // "failed 3 times in 10 days" in the details.
    write_file(DEFAULTS + "update_check", "AUCHK_ENABLED=YES\nAUCHK_NUM_FAIL=3\nAUCHK_FIRST_FAIL=" +
                                              std::to_string(now - 10 * 86400) +
                                              "\nUPDATE_NUM_FAIL=2\nUPDATE_TIME_FAIL=7\nAUCHK_UPD_FOUND=YES\n");
    // Without a mark the notice asks for media to be made. The goodmedia mark alone gives no
    // rescue notice, and newmedia beside it asks for a test.
    struct notice_case {
        const char* marks;
        int notice;
    } cases[] = {{"", vorn_summary::NOTICE_MAKE_RESCUE},
                 {"/.vrs2.goodmedia", 0},
                 {"/.vrs2.newmedia /.vrs2.goodmedia", vorn_summary::NOTICE_TEST_RESCUE}};
    for (const auto& c : cases) {
        // The marks of the case before are removed first. With an empty list the loop has no words
        // and touches nothing.
        sh(std::string("rm -f /.vrs2.newmedia /.vrs2.goodmedia; for m in ") + c.marks + "; do touch $m; done");
        vorn_summary summary;
        test_operation op(nullptr, &summary, OP_KIND_BACKUP);
        EXPECT_EQ(op.perform(nullptr), 0);
        EXPECT_EQ(summary.has_notice(vorn_summary::NOTICE_MAKE_RESCUE), c.notice == vorn_summary::NOTICE_MAKE_RESCUE);
        EXPECT_EQ(summary.has_notice(vorn_summary::NOTICE_TEST_RESCUE), c.notice == vorn_summary::NOTICE_TEST_RESCUE);
        EXPECT_TRUE(summary.has_notice(vorn_summary::NOTICE_UPDATE_AVAILABLE));
        EXPECT_TRUE(summary.has_notice(vorn_summary::NOTICE_UPDATE_CHECK_FAILED));
        // The failed update check shows twice, as a notice and as a line of text; the rescue
        // notices leave no line here. The result stays 0.
        EXPECT_EQ(details(summary), "WARNING: Automatic update failed 3 times in 10 days.\nExit Status Is 0\n");
    }
}

// The rescue media were made from the files of the checklist "vrs2": one
// changed since, or gone, makes them out of date, a failure notice with
// the file named in the details.
TEST(PerformChecks, RescueMediaOfChangedFilesAreOutOfDate) {
    // The record directory is the rescue-media tool's, which made the list.
    sh("mkdir -p " + DEFAULTS + " " + DEFAULTS + "../checklist && rm -rf /tmp/rescued && mkdir /tmp/rescued && "
       "touch /.vrs2.goodmedia && "
       "rm -f /.vrs2.newmedia " + DEFAULTS + "update_check");
    write_file(DEFAULTS + "default", "CDR_SUPPORT=YES\nWARN_RECOVERY=YES\n");
    // The list and the files carry the same time, 100 seconds back. An untouched file therefore
    // matches, while one appended to now is clearly newer.
    const time_t made = time(nullptr) - 100;
    struct rescue_case {
        const char* name;
        const char* after;     // shell line run after the media were made
        const char* detail;    // "" when up to date
    } cases[] = {
        {"UpToDate", "", ""},
        {"Changed", "echo new >> /tmp/rescued/inittab", "File '/tmp/rescued/inittab' Has Changed\n"},
        {"Missing", "rm /tmp/rescued/fstab", "File '/tmp/rescued/fstab' Is Missing\n"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        // Both files are written again for each case, since the one before may have changed or
        // removed one of them.
        sh("cd /tmp/rescued && echo one > inittab && echo two > fstab && touch -d @" + std::to_string(made) +
           " inittab fstab");
        checklist* list = checklist::get_checklist_for("vrs2", nullptr);
        list->clear();
        for (const char* file : {"/tmp/rescued/inittab", "/tmp/rescued/fstab"}) EXPECT_EQ(list->add_file(file, made), 0);
        // perform is given no pointer to the list and has to find it by name, so it must be saved
        // before the object is freed and before the files are changed.
        ASSERT_EQ(list->save(), 0);
        pconfig::free_pconfig(list);
        sh(c.after);
        vorn_summary summary;
        test_operation op(nullptr, &summary, OP_KIND_BACKUP);
        EXPECT_EQ(op.perform(nullptr), 0);
        // Media out of date raise a notice and name the file, but do not fail the backup. The
        // goodmedia mark is present throughout, so the notice to make media must stay away.
        EXPECT_EQ(summary.has_notice(vorn_summary::NOTICE_RESCUE_OUT_OF_DATE), *c.detail != '\0');
        EXPECT_FALSE(summary.has_notice(vorn_summary::NOTICE_MAKE_RESCUE));
        EXPECT_EQ(details(summary), std::string(c.detail) + "Exit Status Is 0\n");
    }
    // An empty list is saved under the same name, so that later runs do not check the files in
    // /tmp/rescued.
    checklist* list = checklist::get_checklist_for("vrs2", nullptr);
    list->clear();
    EXPECT_EQ(list->save(), 0);
    pconfig::free_pconfig(list);
}

TEST(PerformRemote, TheSameOperationOnBeta) {
    start_host("beta");
    // The script, its log and the directory for the environment script are set up on beta, because
    // perform has to use them there.
    ASSERT_EQ(on_host("beta", "mkdir -p /usr/lib/vorn/system/tmp && "
                              "printf '#!/bin/sh\\necho \"$*\" >> /tmp/domscript.log\\n' > /tmp/domscript && "
                              "chmod 755 /tmp/domscript && rm -f /etc/Master_backup")
                  .status,
              0);
    // The stamp is removed on this machine too; otherwise an old one would spoil the last check.
    sh("rm -f /etc/Master_backup");
    vdomain* d = domain_on("beta", "Home", {{"VDOM_DOMAIN_SCRIPT", "/tmp/domscript"}, {"VDOM_ROOTDIR", "/"},
                                            {"VDOM_INCLUDE", "/"}, {"VDOM_LAST_FILE", "$(touch /tmp/ran)"}});
    std::string path, on_beta;
    {
        vorn_summary summary;
        test_operation op(d, &summary, OP_KIND_BACKUP);
        // load takes the machine from the domain, which is how the operation comes to work on beta
        // without a call to set_machine.
        ASSERT_EQ(op.load(d, nullptr, nullptr), 0);
        EXPECT_STREQ(op.get_machine(), "beta");
        op.domain_name_ = "Home";
        op.set_include_list(d->get_include_list());
        op.on_go = [&](test_operation& o) {
            o.master_backup_ = o.include_list_covers_root();
            if (o.write_env_script(o.get_env()) != 0) return 53;
            path = o.env_script_path();
            // The script lasts only as long as the operation, so it is sourced on beta while go()
            // runs and the output is kept for the check after the block.
            on_beta = on_host("beta", ". " + path + " && printf %s \"$LAST_FILE\"").out;
            return 0;
        };
        EXPECT_EQ(op.perform(nullptr), 0) << details(summary);
        EXPECT_EQ(details(summary), "Exit Status Is 0\n");
    }
    EXPECT_EQ(on_beta, "$(touch /tmp/ran)");
    EXPECT_EQ(on_host("beta", "cat /tmp/domscript.log").out, "-begin Home backup 0\n-end Home backup 0\n");
    // The operation has ended here, so its script must be gone from the machine where it was
    // written.
    EXPECT_EQ(on_host("beta", "test -e " + path + " || echo gone").out, "gone\n");
    EXPECT_EQ(on_host("beta", "test -e /tmp/ran || echo clean").out, "clean\n");
    // "Master Backup" has 13 characters and the tab makes 14, so the time after it is left out of
    // the comparison.
    EXPECT_EQ(on_host("beta", "head -c 14 /etc/Master_backup").out, "Master Backup\t");
    EXPECT_NE(access("/etc/Master_backup", F_OK), 0) << "the stamp went to the wrong machine";
}

TEST(PerformDrive, AMisbehavingTapeUtilityLeavesAClearTextInTheSummary) {
    // The utility prints nothing, prints a block size that is no number, or prints good values and
    // exits with 9. The last case shows that the exit status counts even when the output could be
    // used.
    struct utility_case {
        const char* script;
        const char* reason;
    } cases[] = {
        {"exit 0", "Save State Failed: , Read Blocksize Failed"},
        {"echo 'VT_BLOCKSIZE=\"a lot\"'; echo 'VT_COMPRESSION=\"0\"'", "Save State Failed: , Read Blocksize Failed"},
        {"echo 'VT_BLOCKSIZE=\"0\"'; echo 'VT_COMPRESSION=\"0\"'; exit 9", "Save State Failed: , vorn.tape Failed"},
    };
    resource* r = fixture_tape("bad", DRIVE);
    // The replacement utility only sources /tmp/utility, so each case changes its behaviour by
    // rewriting that one file.
    write_file(BIN + "vorn.tape", "#!/bin/sh\n. /tmp/utility\n", 0755);
    for (const auto& c : cases) {
        write_file("/tmp/utility", std::string(c.script) + "\n");
        vorn_summary summary;
        test_operation op(nullptr, &summary, OP_KIND_BACKUP);
        ASSERT_EQ(op.set_resource(r, 0), 0);
        // What preparing the primary medium does when the device object fails.
        op.on_go = [](test_operation& o) {
            if (o.get_util(0)->prep_access(o.error()) == 0) return 0;
            o.error().prefix("Unable To Prepare Primary Resource: ");
            return 53;
        };
        EXPECT_EQ(op.perform(nullptr), 53) << c.script;
        // The prefix takes the message line, and the texts already held move to the detail line,
        // joined by a comma: "Save State Failed: " and "Read Blocksize Failed" become one reason.
        EXPECT_EQ(details(summary), std::string("Unable To Prepare Primary Resource: \n") + c.reason +
                                        "\nExit Status Is 53\n")
            << c.script;
    }
}
