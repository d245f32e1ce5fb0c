// Double buffering (S) end to end: the archive written through the writer
// process is byte for byte the archive written without it, and no shared
// memory segment or semaphore set is left after any run — a clean one, a
// failing device, a writer or an archiver killed by a signal. Each run is
// done in an IPC namespace of its own so that ipcs sees only its objects.
#include <gtest/gtest.h>
#include <unistd.h>

#include <string>
#include <vector>

#include "testsupport.h"

namespace {

const std::string vorn = "/usr/lib/vorn/bin/vorn";

struct ns_run {
    int status;          // the script's exit status
    std::string out;
    int ipc_left;        // IPC objects in the namespace after the script
};

// Runs the shell script in a fresh IPC namespace; ipc_left counts the
// segments and semaphore sets ipcs shows after it.
ns_run in_ipc_namespace(const std::string& script) {
    vorntest::write_file("script.sh", script + "\n", 0755);
    vorntest::run_result r = vorntest::run(
        {"unshare", "--ipc", "/bin/sh", "-c", "./script.sh; s=$?; echo \"IPC_LEFT=$(ipcs -s -m | grep -c '^0x')\"; exit $s"});
    ns_run out{r.status, r.out + r.err, -1};
    std::string::size_type at = r.out.rfind("IPC_LEFT=");
    if (at != std::string::npos) out.ipc_left = std::stoi(r.out.substr(at + 9));
    return out;
}

class DoubleBuffering : public ::testing::Test {
protected:
    void SetUp() override {
        dir_ = vorntest::make_temp_dir();
        ASSERT_EQ(chdir(dir_.c_str()), 0);
        // Files of several sizes, one of them many records long.
        vorntest::sh("mkdir -p src/d && head -c 1500000 /dev/urandom > src/big && echo small > src/a"
                     " && head -c 70001 /dev/urandom > src/d/odd && : > src/d/empty");
    }
    std::string dir_;
};

struct same_case {
    const char* name;
    std::string plain;      // shell line writing plain.tar without S
    std::string buffered;   // the same with S, writing s.tar
    const char* buffers;    // the buffer count the run announces
};

class SameArchive : public DoubleBuffering, public ::testing::WithParamInterface<same_case> {};

TEST_P(SameArchive, IsByteForByteTheArchiveWithoutIt) {
    const same_case& c = GetParam();
    ASSERT_EQ(vorntest::sh(c.plain + " > plain.out 2>&1").status, 0) << vorntest::read_file("plain.out");
    ns_run r = in_ipc_namespace(c.buffered + " > s.out 2>&1");
    std::string out = vorntest::read_file("s.out");
    ASSERT_EQ(r.status, 0) << out;
    EXPECT_NE(out.find(std::string("Speed option for Double buffering in effect [Buffers=") + c.buffers + "]"),
              std::string::npos) << out;
    std::string plain = vorntest::read_file("plain.tar");
    ASSERT_GT(plain.size(), 1500000u);
    EXPECT_TRUE(plain == vorntest::read_file("s.tar")) << "the archives differ";
    EXPECT_EQ(r.ipc_left, 0);
}

INSTANTIATE_TEST_SUITE_P(
    Runs, SameArchive,
    ::testing::Values(
        same_case{"three_buffers", vorn + " cbf 20 plain.tar src", vorn + " cSbf 20 s.tar -zBUFFERS=3 src", "3"},
        same_case{"one_buffer", vorn + " cbf 64 plain.tar src", vorn + " cSbf 64 s.tar -zBUFFERS=1 src", "1"},
        same_case{"count_from_environment", vorn + " cbf 20 plain.tar src",
                  "ZBUFFERS=2 " + vorn + " cSbf 20 s.tar src", "2"},
        same_case{"default_count_to_a_pipe", "{ " + vorn + " cf - src | cat > plain.tar; }",
                  "{ " + vorn + " cSf - src | cat > s.tar; }", "5"},
        same_case{"byte_swapped", vorn + " cbf 20 plain.tar -zSWAB src",
                  vorn + " cSbf 20 s.tar -zSWAB -zBUFFERS=4 src", "4"},
        // A FIFO cuts the records to 10 blocks after the buffers were made
        // for the default size, and a reader faster than the archiver keeps
        // the writer waiting, so that it gets buffers that are not full.
        same_case{"fifo_read_at_once", "{ mkfifo q; cat q > plain.tar & " + vorn + " cf q src; wait; }",
                  "{ mkfifo p; cat p > s.tar & " + vorn + " cSf p src; wait; }", "5"}),
    [](const auto& info) { return std::string(info.param.name); });

// A volume change finishes the writer, closes the device and starts a new
// writer on the next volume: every volume is the one written without S.
// On a seeking device (n, no compression) the member cut at a volume's end
// has its header rewritten in place, which the writer must not disturb.
struct volume_case {
    const char* name;
    const char* plain_keys;
    const char* buffered_keys;
};

class VolumeChanges : public DoubleBuffering, public ::testing::WithParamInterface<volume_case> {};

TEST_P(VolumeChanges, EveryVolumeIsTheSameAsWithoutS) {
    const volume_case& c = GetParam();
    vorntest::sh("mkdir plain buffered");
    ASSERT_EQ(vorntest::sh("cd plain && SWITCH_VOL_CMD='mv arch arch.%v' " + vorn + " " + c.plain_keys +
                           " 20 arch 200 ../src > run.out 2>&1").status, 0)
        << vorntest::read_file("plain/run.out");
    ns_run r = in_ipc_namespace("cd buffered && SWITCH_VOL_CMD='mv arch arch.%v' " + vorn + " " + c.buffered_keys +
                                " 20 arch 200 -zBUFFERS=3 ../src > run.out 2>&1");
    ASSERT_EQ(r.status, 0) << vorntest::read_file("buffered/run.out");
    EXPECT_EQ(r.ipc_left, 0);
    std::string plain_list = vorntest::sh("cd plain && ls arch*").out;
    EXPECT_EQ(plain_list, vorntest::sh("cd buffered && ls arch*").out);
    int volumes = 0;
    for (std::size_t at = 0; (at = plain_list.find("arch", at)) != std::string::npos; at += 4) {
        std::string name = plain_list.substr(at, plain_list.find('\n', at) - at);
        EXPECT_TRUE(vorntest::read_file("plain/" + name) == vorntest::read_file("buffered/" + name)) << name;
        ++volumes;
    }
    EXPECT_GE(volumes, 5);
}

INSTANTIATE_TEST_SUITE_P(Devices, VolumeChanges,
                         ::testing::Values(volume_case{"plain_file", "cbfk", "cSbfk"},
                                           volume_case{"seeking_file", "cnCbfk", "cnCSbfk"}),
                         [](const auto& info) { return std::string(info.param.name); });

// A device that refuses every write: the writer reports the error and the
// run ends with the write-error status.
TEST_F(DoubleBuffering, AFullDeviceEndsWithTheWriteError) {
    ns_run r = in_ipc_namespace(vorn + " cSbf 20 /dev/full src");
    EXPECT_EQ(r.status, 4) << r.out;
    EXPECT_NE(r.out.find("vorn: Tape Write ERROR 28 occurred because..."), std::string::npos) << r.out;
    EXPECT_NE(r.out.find("Offset is 0 bytes"), std::string::npos) << r.out;
    EXPECT_EQ(r.ipc_left, 0);
}

// A device that fails after five records (the file-size limit of 100
// blocks): the offset
// names the records written before the failing one.
TEST_F(DoubleBuffering, AWriteFailureLaterReportsItsOffset) {
    ns_run r = in_ipc_namespace("trap '' XFSZ; ulimit -f 100; " + vorn + " cSbf 20 limited.tar src");
    EXPECT_EQ(r.status, 4) << r.out;
    EXPECT_NE(r.out.find("vorn: Tape Write ERROR 27 occurred"), std::string::npos) << r.out;
    EXPECT_NE(r.out.find("Offset is 50.0K"), std::string::npos) << r.out;
    EXPECT_EQ(r.ipc_left, 0);
}

struct signal_case {
    const char* name;
    const char* target;    // "$V" the archiver, "$W" the writer
    const char* signal;
    int status;            // the archiver's exit status
    const char* line;      // a line it prints, or empty
    const char* words;     // further words for the archiver
};

class KilledRun : public DoubleBuffering, public ::testing::WithParamInterface<signal_case> {};

// The archive goes into a FIFO nobody reads yet, so the writer blocks on the
// device and the archiver waits: for the writer to end (the ring holds the
// whole archive), or for a free buffer (one buffer, far smaller than an
// archive of some 14 MB); then one of them gets a signal.
TEST_P(KilledRun, EndsWithItsStatusAndLeavesNothing) {
    const signal_case& c = GetParam();
    ns_run r = in_ipc_namespace(
        std::string("mkfifo p\n") + (*c.words ? "head -c 12000000 /dev/zero > src/large\n" : "") +
        vorn + " cSbf 10 p src" + c.words + " > run.out 2>&1 &\n"
        "V=$!\n"
        "( sleep 240; kill -KILL $V ) >/dev/null 2>&1 & guard=$!\n"
        "exec 3<p\n"
        "until W=$(pgrep -P $V); do sleep 0.05; done\n"
        // The signal comes once the writer blocks on the full FIFO and the
        // archiver sleeps, however long the machine takes to get there.
        "i=0; until grep -q pipe_write /proc/$W/wchan && [ \"$(cut -d' ' -f3 /proc/$V/stat)\" = S ]; do\n"
        "  i=$((i+1)); [ $i -gt 2400 ] && break; sleep 0.05; done\n"
        "kill -" + c.signal + " " + c.target + "\n"
        "wait $V; s=$?\n"
        "exec 3<&-\n"
        "kill $guard\n"
        // The writer of an archiver killed outright notices on its own.
        "i=0; while [ -n \"$(ipcs -s | grep '^0x')\" ] && [ $i -lt 1200 ]; do i=$((i+1)); sleep 0.05; done\n"
        "echo status=$s\n"
        "exit 0");
    ASSERT_EQ(r.status, 0) << r.out;
    EXPECT_NE(r.out.find("status=" + std::to_string(c.status)), std::string::npos) << r.out;
    std::string out = vorntest::read_file("run.out");
    if (*c.line) {
        EXPECT_NE(out.find(c.line), std::string::npos) << out;
    }
    EXPECT_EQ(r.ipc_left, 0) << out;
}

INSTANTIATE_TEST_SUITE_P(
    Signals, KilledRun,
    ::testing::Values(
        signal_case{"writer_terminated", "$W", "TERM", 4,
                    "vorn: Aborting because the child Double Buffering process was terminated", ""},
        signal_case{"writer_killed", "$W", "KILL", 4,
                    "vorn: Aborting because the child Double Buffering process was terminated", ""},
        signal_case{"archiver_terminated", "$V", "TERM", 11, "", ""},
        signal_case{"archiver_terminated_on_a_full_ring", "$V", "TERM", 11, "", " -zBUFFERS=1"},
        signal_case{"writer_terminated_on_a_full_ring", "$W", "TERM", 4,
                    "vorn: Aborting because the child Double Buffering process was terminated", " -zBUFFERS=1"},
        signal_case{"archiver_killed", "$V", "KILL", 137, "", ""}),
    [](const auto& info) { return std::string(info.param.name); });

// More buffers than the system allows semaphores in a set.
TEST_F(DoubleBuffering, TooFewSemaphoresEndWithStatus16AndTheHint) {
    ns_run r = in_ipc_namespace("echo '5 32000 32 128' > /proc/sys/kernel/sem && " + vorn +
                                " cSbf 20 s.tar -zBUFFERS=8 src");
    EXPECT_EQ(r.status, 16) << r.out;
    EXPECT_NE(r.out.find("Semaphore initialization failed  because..."), std::string::npos) << r.out;
    EXPECT_NE(r.out.find("increase the \"semmsl\" semaphore kernel variable to 8."), std::string::npos) << r.out;
    EXPECT_EQ(r.ipc_left, 0);
}

// Shared memory smaller than one buffer.
TEST_F(DoubleBuffering, NoSharedMemoryEndsWithStatus17AndLeavesNothing) {
    ns_run r = in_ipc_namespace("echo 4096 > /proc/sys/kernel/shmmax && " + vorn + " cSbf 20 s.tar src");
    EXPECT_EQ(r.status, 17) << r.out;
    EXPECT_NE(r.out.find("Shminit: Failed to obtain segment: 0  because..."), std::string::npos) << r.out;
    EXPECT_EQ(r.ipc_left, 0);
}

// No writer can be started (a user allowed no further process): the run
// ends with the write error instead of waiting for a writer.
TEST_F(DoubleBuffering, AFailedForkEndsTheRunInsteadOfWaiting) {
    vorntest::sh("chmod -R a+rwX " + dir_);
    // (The leak checker of a sanitizer build needs a process of its own.)
    ns_run r = in_ipc_namespace("ASAN_OPTIONS=detect_leaks=0 prlimit --nproc=1 setpriv --reuid=65534 --regid=65534 --clear-groups " + vorn +
                                " cSbf 20 " + dir_ + "/s.tar src");
    EXPECT_EQ(r.status, 4) << r.out;
    EXPECT_NE(r.out.find("vorn: cannot start the Double Buffering process because..."), std::string::npos) << r.out;
    EXPECT_EQ(r.ipc_left, 0);
}

}  // namespace
