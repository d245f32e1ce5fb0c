// Multi-volume runs of the real archiver through the operation: every
// volume request goes from the archiver through vorn.switchvol and the
// pipes to the operation, which puts the finished medium back through the
// changer stand-in, loads the next one from the media list and answers.
// Archives go to plain files and to the virtual tape; each is verified and
// restored, and the restored tree equals the original. Then the faults: a
// medium refused, a verify that asks for more volumes than the backup
// wrote, and an archiver that ends or is killed around a request.
#include <gtest/gtest.h>

#include <dirent.h>
#include <signal.h>
#include <sys/stat.h>
#include <unistd.h>

#include <fstream>
#include <memory>

#include "base/base.h"
#include "base/strutil.h"
#include "config/pconfig.h"
#include "run/run.h"
#include "verify/reading_run.h"
#include "virtual_tape.h"
#include "volume_fixture.h"

using namespace runtest;
using namespace voltest;
using namespace vorntest;

namespace {

const std::string TREE = "/tmp/tree";
const std::string RESTORED = "/tmp/restored";
const std::string VORN = "/usr/lib/vorn/bin/vorn";
const std::string SWITCH_ERRORS = "/usr/lib/vorn/tmp/sv.err";
const std::string SLOTS = "1,2,3,4";

// About 700 KB in files of several sizes, links, an empty directory: three
// volumes of 300 KB.
void make_tree() {
    ASSERT_EQ(sh("rm -rf " + TREE + " && mkdir -p " + TREE + "/d/e " + TREE + "/empty && cd " + TREE +
                 " && head -c 400000 /dev/urandom > a && head -c 300000 /dev/urandom > d/b && echo small > d/e/c"
                 " && ln -s d/e/c sl && ln a hl && chmod 640 d/b && touch -d 2001-02-03 d/e/c")
                  .status,
              0);
}

// What a leaf's go does before it runs the archiver in these runs; 0 when
// the archiver may run.
int prepare_go(test_leaf& op) {
    op.notify(EVENT_RUN_BEGINS, nullptr);
    pconfig* env = op.get_env();
    op.set_switch_vol_cmd(env);
    if (op.write_env_script(env) != 0) return OP_PREPARATION_FAILED;
    if (op.validate_media() != 0) return OP_PREPARATION_FAILED;
    if (op.prepare_media() != 0) return OP_PREPARATION_FAILED;
    return 0;
}

// What a leaf's go does around the archiver in these runs.
int archiver_go(test_leaf& op, const std::string& arguments, const std::string& archiver = VORN) {
    if (int failed = prepare_go(op)) return failed;
    const std::string command = ". " + op.env_script_path() + "; exec " + archiver + " " + arguments;
    int code = run_operation(&op, command.c_str());
    if (op.release_media() != 0 && code == 0) code = OP_STATE_NOT_RESTORED;
    return code;
}

int volume_requests() {
    int n = 0;
    for (const std::string& e : the_recorder().events) n += e == "8 volume";
    return n;
}

// Programs of a volume change still running in this sandbox.
std::vector<std::string> leftovers() {
    std::vector<std::string> found;
    DIR* proc = opendir("/proc");
    while (dirent* d = proc != nullptr ? readdir(proc) : nullptr) {
        if (d->d_name[0] < '0' || d->d_name[0] > '9') continue;
        std::string comm = read_file(std::string("/proc/") + d->d_name + "/comm");
        if (!comm.empty() && comm.back() == '\n') comm.pop_back();
        if (comm == "vorn.switchvol" || comm == "vorn.uci" || comm == "vorn" || comm.rfind("vorn-fake", 0) == 0)
            found.push_back(comm);
    }
    if (proc != nullptr) closedir(proc);
    return found;
}

class MultiVolume : public ::testing::Test {
protected:
    void SetUp() override {
        sh("mkdir -p /usr/lib/vorn/system/pipes /usr/lib/vorn/system/tmp /usr/lib/vorn/lists /usr/lib/vorn/tmp");
        the_recorder() = recorder{};
        the_recorder().answer = [](op_event* e) { return loading_operator(e, 0); };
        make_tree();
    }

    // One operation of kind through the changer's slots list, its go()
    // running the archiver with arguments; the result of perform.
    int run(int kind, const std::string& arguments, int expected_volumes = 0, const std::string& list = SLOTS) {
        the_recorder().events.clear();
        test_leaf op(kind, &summary_);
        EXPECT_EQ(op.set_resource(drive_, 0), 0);
        op.set_use_changer();
        op.set_media_list(list.c_str());
        op.set_expected_volumes(expected_volumes);
        if (refuse_from_volume_ > 0)
            op.on_validate = [this](test_leaf& o, int) {
                if (o.volume_count_ + 1 < refuse_from_volume_) return 0;
                o.error().set_message("Medium Refused By Test");
                return 1;
            };
        op.on_go = [&](test_leaf& o) { return archiver_go(o, arguments); };
        const int result = op.perform(record_event);
        volumes_ = op.get_volume_count();
        error_ = op.error_text();
        pipes_ = {op.rpipe_path_, op.wpipe_path_};
        return result;
    }

    void check_restored() {
        EXPECT_EQ(sh("diff -r " + TREE + " " + RESTORED + TREE).status, 0);
        // Times to the second: what the archive keeps.
        const std::string stat_line = "cd %s && find . | sort | xargs stat -c '%%n %%a %%u %%g %%s %%Y %%F %%N'";
        const run_result before = sh(format_text(stat_line.c_str(), TREE.c_str()));
        const run_result after = sh(format_text(stat_line.c_str(), (RESTORED + TREE).c_str()));
        EXPECT_EQ(before.out, after.out);
        EXPECT_EQ(sh("[ $(stat -c %i " + RESTORED + TREE + "/a) = $(stat -c %i " + RESTORED + TREE + "/hl) ]").status,
                  0);
    }

    // The whole road: back up, verify, restore.
    void back_up_verify_restore(const std::string& device) {
        EXPECT_EQ(run(OP_KIND_BACKUP, "-CvkfzBG 300 " + device + " " + TREE), 0) << error_;
        EXPECT_EQ(volumes_, 3);
        EXPECT_EQ(volume_requests(), 2);
        EXPECT_NE(read_file(SWITCH_ERRORS).find("Switchvol: got back '83'"), std::string::npos)
            << read_file(SWITCH_ERRORS);
        EXPECT_EQ(run(OP_KIND_VERIFY, "-TvkfzBG 300 " + device, 3), 0) << error_;
        EXPECT_EQ(volumes_, 3);
        EXPECT_EQ(volume_requests(), 2);
        sh("rm -rf " + RESTORED + " && mkdir " + RESTORED);
        EXPECT_EQ(run(OP_KIND_RESTORE, "-xvkfzBG 300 " + device + " -zWHERE=" + RESTORED), 0) << error_;
        check_restored();
        EXPECT_TRUE(leftovers().empty());
        for (const std::string& p : pipes_) EXPECT_NE(access(p.c_str(), F_OK), 0) << p;
    }

    resource* drive_ = nullptr;
    vorn_summary summary_;
    int refuse_from_volume_ = 0;
    int volumes_ = 0;
    std::string error_;
    std::vector<std::string> pipes_;
};

}  // namespace

TEST_F(MultiVolume, ToFilesThroughTheChanger) {
    drive_ = changer_drive({{1, "V1"}, {2, "V2"}, {3, "V3"}, {4, "V4"}}, "/tmp/drive.vorn");
    back_up_verify_restore("/tmp/drive.vorn");
    for (const char* v : {"V1", "V2", "V3"}) EXPECT_EQ(access((MEDIA + "/" + v).c_str(), F_OK), 0) << v;
    EXPECT_NE(access((MEDIA + "/V4").c_str(), F_OK), 0);
}

TEST_F(MultiVolume, ToTheVirtualTapeThroughTheChanger) {
    vtape::virtual_tape tape;
    sh("rm -rf " + MEDIA + " && mkdir -p " + MEDIA);
    devtest::device_fixture("c1", "MEDIA_DIR=" + MEDIA + "\ndt0=\ndt0_VTAPE=" + tape.control_file() +
                                      "\nst1=T1\nst2=T2\nst3=T3\nst4=T4\n");
    devtest::register_resource("changer", "c1", {"-dnode", "/dev/c1"});
    drive_ = devtest::register_resource("tape", "vt0", {"-dnode", tape.device(), "-nrnode", tape.norewind_device(),
                                                        "-assoc", "changer!c1", "dt0"});
    back_up_verify_restore(tape.device());
    for (const char* v : {"T1", "T2", "T3"}) EXPECT_EQ(access((MEDIA + "/" + v).c_str(), F_OK), 0) << v;
}

// A medium refused (and the operator choosing Abort) answers 'F': the
// switch program exits 100, the archiver stops, the run is cancelled and
// ends with 53, the code of media that could not be had.
TEST_F(MultiVolume, ARefusedMediumStopsTheRun) {
    drive_ = changer_drive({{1, "V1"}, {2, "V2"}, {3, "V3"}}, "/tmp/drive.vorn");
    refuse_from_volume_ = 2;
    the_recorder().answer = [](op_event* e) {
        const int result = loading_operator(e, 0);
        if (e->question != nullptr) e->question->answer = 1;
        return result;
    };
    EXPECT_EQ(run(OP_KIND_BACKUP, "-CvkfzBG 300 /tmp/drive.vorn " + TREE), OP_PREPARATION_FAILED);
    EXPECT_EQ(error_, "Backup Cancelled By User: Medium Refused By Test") << error_;
    EXPECT_EQ(volume_requests(), 1);
    EXPECT_TRUE(leftovers().empty());
}

// A verify of a backup that wrote 3 volumes, told to expect 2, fails on the
// request for the third.
TEST_F(MultiVolume, AVerifyDoesNotReadMoreVolumesThanExpected) {
    drive_ = changer_drive({{1, "V1"}, {2, "V2"}, {3, "V3"}}, "/tmp/drive.vorn");
    ASSERT_EQ(run(OP_KIND_BACKUP, "-CkfzBG 300 /tmp/drive.vorn " + TREE), 0) << error_;
    EXPECT_EQ(run(OP_KIND_VERIFY, "-TvkfzBG 300 /tmp/drive.vorn", 2), OP_CANCELLED);
    EXPECT_NE(error_.find("Too Many Volumes Loaded (3 > 2)"), std::string::npos) << error_;
    EXPECT_TRUE(leftovers().empty());
}

// The archiver ends, or is killed, after its volume line: the wait for the
// request byte ends with a clear error; nothing is left running and the
// pipes go with the operation.
TEST_F(MultiVolume, AnArchiverGoneAroundARequestLeavesNothing) {
    struct gone_case {
        const char* name;
        const char* script;
        int result;
        bool requested;
    } cases[] = {
        {"exits_without_request", "out a t/a, 1 blocks\\n\\rINSERT VOLUME: 2 AND TYPE\\n\nexit 2\n", 2, false},
        {"killed_before_request", "out a t/a, 1 blocks\\n\\rINSERT VOLUME: 2 AND TYPE\\n\ndie\n", UNICMD_SIGNALLED,
         false},
        {"killed_while_switching", "pid /tmp/archiver.pid\nout a t/a, 1 blocks\\n\\rINSERT VOLUME: 2 AND TYPE\\n\n"
                                   "switch\nexit 0\n",
         UNICMD_SIGNALLED, true},
    };
    drive_ = changer_drive({{1, "V1"}, {2, "V2"}}, "/tmp/drive.vorn");
    for (const auto& c : cases) {
        the_recorder() = recorder{};
        the_recorder().answer = [](op_event* e) {
            // The archiver dies while its switch program waits for the answer.
            if (e->volume_request && access("/tmp/archiver.pid", F_OK) == 0)
                kill(std::stoi(read_file("/tmp/archiver.pid")), SIGKILL);
            return loading_operator(e, 0);
        };
        sh("rm -f /tmp/archiver.pid");
        write_file("/tmp/archiver.script", c.script);
        std::vector<std::string> pipes;
        {
            test_leaf op(OP_KIND_BACKUP, &summary_);
            ASSERT_EQ(op.set_resource(drive_, 0), 0);
            op.set_use_changer();
            op.set_media_list("1,2");
            op.on_go = [](test_leaf& o) { return archiver_go(o, "/tmp/archiver.script", FAKE_ARCHIVER); };
            EXPECT_EQ(op.perform(record_event), c.result) << c.name;
            const std::string error = op.error_text();
            EXPECT_EQ(error.find("Volume Request Not Received (Archiver Ended)") != std::string::npos, !c.requested)
                << c.name << ": " << error;
            EXPECT_EQ(op.get_volume_count(), c.requested ? 2 : 1) << c.name;
            pipes = {op.rpipe_path_, op.wpipe_path_};
        }
        EXPECT_TRUE(leftovers().empty()) << c.name;
        for (const std::string& p : pipes) EXPECT_NE(access(p.c_str(), F_OK), 0) << c.name << p;
    }
}

// A reading run told to expect two volumes, whose archiver ends with each:
// one pass per volume, each pass's log and changed-files report kept under
// the volume's name. A log that cannot be kept (its name is taken by a
// directory) fails the run with 34 once both volumes were read.
TEST_F(MultiVolume, EachPassKeepsItsLogsAndAFailedRotationIsReported) {
    const std::string log = "/tmp/reading.log", changed = "/tmp/changed.log";
    const struct {
        const char* name;
        const char* taken;   // a kept name made a directory beforehand ("" for none)
        int result;
    } cases[] = {
        {"Kept", "", 0},
        {"LogOfTheFirstVolumeTaken", "/tmp/reading.log.1", OP_LOG_NOT_KEPT},
        {"ReportOfTheLastVolumeTaken", "/tmp/changed.log.2", OP_LOG_NOT_KEPT},
    };
    drive_ = changer_drive({{1, "V1"}, {2, "V2"}}, "/tmp/drive.vorn");
    write_file("/tmp/archiver.script", "out SUMMARY: read\\n\nexit 0\n");
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        sh("rm -rf " + log + "* " + changed + "*");
        if (*c.taken != '\0') sh(std::string("mkdir ") + c.taken);
        test_leaf op(OP_KIND_VERIFY, &summary_);
        ASSERT_EQ(op.set_resource(drive_, 0), 0);
        op.set_use_changer();
        op.set_media_list("1,2");
        op.set_expected_volumes(2);
        op.on_go = [&](test_leaf& o) {
            if (int failed = prepare_go(o)) return failed;
            pass_rules rules;
            rules.media_event = OP_KIND_VERIFY;
            rules.log_path = log;
            rules.changed_path = changed;
            bool succeeded_once = false;
            return run_passes(o, "echo read > " + log + "; echo none > " + changed + "; exec " + FAKE_ARCHIVER +
                                     " /tmp/archiver.script",
                              rules, succeeded_once);
        };
        EXPECT_EQ(op.perform(record_event), c.result) << op.error_text();
        EXPECT_EQ(op.get_volume_count(), 2);
        for (const std::string& kept : {log + ".1", log + ".2", changed + ".1", changed + ".2"}) {
            if (kept == c.taken) continue;
            EXPECT_EQ(read_file(kept), kept.rfind(log, 0) == 0 ? "read\n" : "none\n") << kept;
        }
    }
    EXPECT_TRUE(leftovers().empty());
}
