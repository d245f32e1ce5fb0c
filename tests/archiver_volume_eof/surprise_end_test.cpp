// An unexpected end of the medium met by the built vorn: the archive goes
// to a small tmpfs that fills up long before the volume size given, and
// SWITCH_VOL_CMD scripts save the full volume and make room for the next.
#include <gtest/gtest.h>
#include <sys/mount.h>
#include <sys/stat.h>
#include <unistd.h>

#include <string>

#include "../archiver_read/read_fixture.h"
#include "../archiver_read/tree_snapshot.h"
#include "testsupport.h"

namespace {

using read_test::must;
using read_test::pseudo_random;
using read_test::snapshot;
using read_test::vorn;
using vorntest::run_result;

int count(const std::string& text, const std::string& part) {
    int n = 0;
    for (auto at = text.find(part); at != std::string::npos; at = text.find(part, at + 1)) ++n;
    return n;
}

bool exists(const std::string& path) {
    struct stat st {};
    return stat(path.c_str(), &st) == 0;
}

// 64 KiB of medium: sixteen 4 KiB records (blocking factor 8) fit, the
// seventeenth write fails with ENOSPC; the volume size of 1000 KiB given
// is never reached.
class SurpriseEnd : public ::testing::Test {
protected:
    void SetUp() override {
        dir = vorntest::make_temp_dir();
        ASSERT_EQ(chdir(dir.c_str()), 0);
        must("mkdir m src");
        ASSERT_EQ(mount("tmpfs", (dir + "/m").c_str(), "tmpfs", 0, "size=64k"), 0);
        for (int i = 0; i < 4; ++i) vorntest::write_file("src/f" + std::to_string(i), pseudo_random(40000, i));
        // Reading: volume N+1 is put in place of the device when N is done.
        vorntest::write_file("load.sh", "#!/bin/sh\ncd \"$(dirname \"$0\")\" && cp vol$(( $1 + 1 )).tar vol.tar\n", 0755);
    }
    void TearDown() override {
        if (chdir("/") == 0) umount((dir + "/m").c_str());
    }
    std::string device() const { return dir + "/m/vol.tar"; }
    run_result write(const std::string& script, bool surprise, const std::string& to = "", const std::string& z = "") {
        // Notes whether vorn still holds the device open during the change.
        vorntest::write_file("switch.sh",
                             "#!/bin/sh\ncd \"$(dirname \"$0\")\" || exit 1\n"
                             "if ls -l /proc/[0-9]*/fd 2>/dev/null | grep -q m/vol.tar; then echo held; "
                             "else echo closed; fi >> device_state\n" + script + "\n",
                             0755);
        std::vector<std::string> env = {"SWITCH_VOL_CMD=" + dir + "/switch.sh %v"};
        if (surprise) env.push_back("SURPRISE_EOF_BEHAVIOR=1");
        std::vector<std::string> words = {"cvfbk", to.empty() ? device() : to, "8", "1000", "src"};
        if (!z.empty()) words.insert(words.begin() + 4, z);
        return vorn(words, "", env);
    }
    // Moves the last volume out of the tmpfs; returns the number of volumes.
    int keep_last_volume() {
        int n = 1;
        while (exists(dir + "/vol" + std::to_string(n) + ".tar")) ++n;
        must("cp " + device() + " vol" + std::to_string(n) + ".tar");
        return n;
    }
    void expect_lists_and_restores(int volumes, const std::string& z = "") {
        must("cp vol1.tar vol.tar");
        std::vector<std::string> words = {"tvfb", "vol.tar", "8"};
        if (!z.empty()) words.push_back(z);
        run_result r = vorn(words, "", {"SWITCH_VOL_CMD=" + dir + "/load.sh %v"});
        ASSERT_EQ(r.status, 0) << r.out;
        EXPECT_EQ(count(r.out, "Running SWITCH_VOL_CMD: " + dir + "/load.sh"), volumes - 1) << r.out;
        for (int i = 0; i < 4; ++i) EXPECT_EQ(count(r.out, "src/f" + std::to_string(i)), 1) << r.out;
        must("mkdir out && cp vol1.tar vol.tar");
        ASSERT_EQ(chdir("out"), 0);
        words = {"xfb", dir + "/vol.tar", "8"};
        if (!z.empty()) words.push_back(z);
        r = vorn(words, "", {"SWITCH_VOL_CMD=" + dir + "/load.sh %v"});
        ASSERT_EQ(chdir(dir.c_str()), 0);
        ASSERT_EQ(r.status, 0) << r.out;
        EXPECT_EQ(snapshot(dir + "/out/src"), snapshot(dir + "/src"));
    }
    std::string dir;
};

const char unexpected_end[] = "vorn: UNEXPECTED... NO MORE SPACE on ";
const char full_volume[] = " [System error 28]\nExpected 1000 Kilobytes, but ran out of room unexpectedly.\n"
                           "Please change 'k' option to 64  next time!!\nRecoverable...\n";

struct recovery_case {
    const char* name;
    const char* script;     // SWITCH_VOL_CMD's work at each change
    bool surprise;          // SURPRISE_EOF_BEHAVIOR set
    const char* device;     // what the script saw: "closed" or "held"
    const char* z = "";     // a -z word for every run
};

void PrintTo(const recovery_case& c, std::ostream* os) { *os << c.name; }

class SurpriseRecovery : public SurpriseEnd, public ::testing::WithParamInterface<recovery_case> {};

TEST_P(SurpriseRecovery, EveryFullVolumeHoldsWhatFitAndTheArchiveReadsAcrossThem) {
    const recovery_case& c = GetParam();
    run_result r = write(c.script, c.surprise, "", c.z);
    ASSERT_EQ(r.status, 0) << r.out;
    EXPECT_NE(r.out.find(unexpected_end + device() + full_volume), std::string::npos) << r.out;
    int volumes = keep_last_volume();
    ASSERT_GE(volumes, 3);
    EXPECT_EQ(count(r.out, "UNEXPECTED..."), volumes - 1) << r.out;
    EXPECT_EQ(count(vorntest::read_file("device_state"), c.device), volumes - 1);
    for (int v = 1; v < volumes; ++v) {
        struct stat st {};
        ASSERT_EQ(stat(("vol" + std::to_string(v) + ".tar").c_str(), &st), 0);
        EXPECT_EQ(st.st_size, 64 * 1024) << v;
    }
    expect_lists_and_restores(volumes, c.z);
}

INSTANTIATE_TEST_SUITE_P(
    Changes, SurpriseRecovery,
    ::testing::Values(
        // Without the setting the device is closed at the change: moving the
        // full file away frees the medium and the reopened device is a new,
        // empty file.
        recovery_case{"Reopened", "mv m/vol.tar vol$1.tar", false, "closed"},
        // With it the device stays open: the script saves the full volume and
        // empties the same file, and the change writes the interrupted record
        // at its start.
        recovery_case{"KeptOpen", "cp m/vol.tar vol$1.tar && : > m/vol.tar", true, "held"},
        // Byte-swapped records: the record written again in the change is
        // swapped once, like every other.
        recovery_case{"KeptOpenSwapped", "cp m/vol.tar vol$1.tar && : > m/vol.tar", true, "held", "-zSWAB"}),
    [](const ::testing::TestParamInfo<recovery_case>& info) { return std::string(info.param.name); });

TEST_F(SurpriseEnd, ThirdNestedChangeForOneRecordEndsWithFour) {
    // A medium that is always full: every retry of the first record meets
    // the same end inside the change that retried it.
    ASSERT_TRUE(exists("/dev/full"));
    run_result r = write("echo $1 >> changes", true, "/dev/full");
    EXPECT_EQ(r.status, 4) << r.out;
    EXPECT_EQ(count(r.out, "UNEXPECTED... NO MORE SPACE on /dev/full [System error 28]"), 3) << r.out;
    EXPECT_EQ(vorntest::read_file("changes"), "1\n2\n");
    EXPECT_EQ(r.out.find("FILES:"), std::string::npos) << r.out;
}

}  // namespace

namespace {

TEST_F(SurpriseEnd, PackModeCannotRecoverAndEndsWithFour) {
    // Queued records cannot be written again on a new volume: an unexpected
    // end in pack mode ends the run instead of changing the volume.
    vorntest::write_file("switch.sh", "#!/bin/sh\necho $1 >> changes\n", 0755);
    run_result r = vorn({"cvPfbk", device(), "8", "1000", "src"}, "", {"SWITCH_VOL_CMD=" + dir + "/switch.sh %v"});
    EXPECT_EQ(r.status, 4) << r.out;
    EXPECT_NE(r.out.find(unexpected_end + device()), std::string::npos) << r.out;
    EXPECT_EQ(r.out.find("Recoverable..."), std::string::npos) << r.out;
    EXPECT_EQ(vorntest::read_file("changes"), "");
}

}  // namespace
