// Multi-volume archives written and read with the built vorn, the volume
// changes made by SWITCH_VOL_CMD scripts of the test.
#include <gtest/gtest.h>
#include <sys/stat.h>
#include <unistd.h>

#include <string>

#include "../archiver/archive_reader.h"
#include "../archiver_read/read_fixture.h"
#include "../archiver_read/tree_snapshot.h"
#include "volume_scripts.h"

namespace {

using read_test::must;
using read_test::pseudo_random;
using read_test::snapshot;
using read_test::vorn;
using vorntest::run_result;
using namespace volume_test;

bool contains(const std::string& text, const std::string& part) { return text.find(part) != std::string::npos; }

archive_test::archive volume(const std::string& dir, int n) {
    return archive_test::read_archive(vorntest::read_file(dir + "/vol" + std::to_string(n) + ".tar"));
}

class VolumeTree : public read_test::ReadTree {
protected:
    void SetUp() override {
        ReadTree::SetUp();
        write_scripts(dir);
    }
    // Restores the volumes into out/ and expects the copy of src/.
    void restore_and_compare() {
        must("mkdir " + dir + "/out");
        ASSERT_EQ(chdir((dir + "/out").c_str()), 0);
        run_result r = read_volumes(dir, {"xf", dir + "/vol.tar"});
        ASSERT_EQ(chdir(dir.c_str()), 0);
        ASSERT_EQ(r.status, 0) << r.out;
        EXPECT_EQ(snapshot(dir + "/out/src"), snapshot(dir + "/src"));
    }
};

// Seeking (n, compressed members cut into extents with continuation
// headers), plain (C: data running on into the next volume) and pack mode
// (P: compressed members' headers corrected inside the pipe queue).
class VolumeModes : public VolumeTree, public ::testing::WithParamInterface<const char*> {};

TEST_P(VolumeModes, TreeOverManyVolumesListsVerifiesAndRestoresIdentical) {
    build_tree();
    int volumes = 0;
    run_result r = write_volumes(dir, {GetParam(), "vol.tar", "200", "src"}, &volumes);
    ASSERT_EQ(r.status, 0) << r.out;
    ASSERT_GE(volumes, 3);
    EXPECT_TRUE(contains(r.out, "\nRunning SWITCH_VOL_CMD: " + dir + "/store.sh 1\n")) << r.out;
    EXPECT_TRUE(contains(r.out, "\tTAPE VOLUMES: " + std::to_string(volumes) + "\n")) << r.out;
    // No volume holds more than its size.
    for (int v = 1; v <= volumes; ++v) {
        struct stat st {};
        ASSERT_EQ(stat((dir + "/vol" + std::to_string(v) + ".tar").c_str(), &st), 0);
        EXPECT_LE(st.st_size, 200 * 1024);
    }

    r = read_volumes(dir, {"tvf", "vol.tar"});
    ASSERT_EQ(r.status, 0) << r.out;
    EXPECT_TRUE(contains(r.out, "\nRunning SWITCH_VOL_CMD: " + dir + "/load.sh " + std::to_string(volumes - 1) + "\n"))
        << r.out;
    EXPECT_TRUE(contains(r.out, std::string(150, 'n'))) << r.out;

    r = read_volumes(dir, {"TTf", "vol.tar"});
    EXPECT_EQ(r.status, 0) << r.out;

    restore_and_compare();
}

INSTANTIATE_TEST_SUITE_P(Modes, VolumeModes, ::testing::Values("cvnfk", "cvCfk", "cvPfk"));

// Appending (r) to an archive whose first volume already holds members:
// the new members run on over further volumes, compressed (cut into
// extents) or plain, and everything restores byte for byte.
class AppendModes : public VolumeTree, public ::testing::WithParamInterface<const char*> {};

TEST_P(AppendModes, AppendOverSeveralVolumesRestoresIdentical) {
    build_tree();
    must("mkdir pre && echo earlier > pre/first");
    ASSERT_EQ(vorn({"cf", "vol.tar", "pre"}).status, 0);
    int volumes = 0;
    run_result r = write_volumes(dir, {GetParam(), "vol.tar", "200", "src"}, &volumes);
    ASSERT_EQ(r.status, 0) << r.out;
    ASSERT_GE(volumes, 3);
    archive_test::archive first = volume(dir, 1);
    ASSERT_FALSE(first.members.empty()) << first.error;
    EXPECT_EQ(first.members[0].name, "pre/first");
    for (int v = 2; v <= volumes; ++v) {
        archive_test::archive later = volume(dir, v);
        ASSERT_FALSE(later.members.empty()) << "volume " << v << " " << later.error;
        EXPECT_EQ(later.members[0].volume, static_cast<unsigned long long>(v));
    }
    restore_and_compare();
    EXPECT_EQ(vorntest::read_file(dir + "/out/pre/first"), "earlier\n");
}

INSTANTIATE_TEST_SUITE_P(Modes, AppendModes, ::testing::Values("rvnfk", "rvnCfk"));

TEST_F(VolumeTree, MemberStraddlingAVolumeAndLongNamesAcrossTheChange) {
    must("mkdir -p src");
    // A name of 300 characters (five-piece form) right after the change.
    std::string long_dir = "src/" + std::string(140, 'd') + "/" + std::string(80, 'e');
    must("mkdir -p " + long_dir);
    vorntest::write_file("src/a_first", pseudo_random(150000, 3));
    vorntest::write_file(long_dir + "/" + std::string(70, 'f'), pseudo_random(90000, 4));
    must("find src -exec touch -d @1600000000 {} +");
    int volumes = 0;
    run_result r =
        write_volumes(dir, {"cvnCfk", "vol.tar", "200", "src/a_first", "src/" + std::string(140, 'd')}, &volumes);
    ASSERT_EQ(r.status, 0) << r.out;
    ASSERT_EQ(volumes, 2);
    archive_test::archive second = volume(dir, 2);
    ASSERT_FALSE(second.members.empty()) << second.error;
    // The member cut at the end of volume 1 goes on as extent 2 of 2.
    const archive_test::member& rest = second.members[0];
    EXPECT_EQ(rest.extent_no, 2u);
    EXPECT_EQ(rest.extent_count, 2u);
    EXPECT_EQ(rest.volume, 2u);
    restore_and_compare();
}

TEST_F(VolumeTree, CompressedMemberAcrossTheChangeIsOneStream) {
    must("mkdir -p src");
    std::string text;
    unsigned seed = 17;
    while (text.size() < 600000) {
        seed = seed * 1103515245u + 12345u;
        text += "record " + std::to_string(seed >> 8) + " value " + std::to_string(seed % 977) + "\n";
    }
    vorntest::write_file("src/log", text);
    int volumes = 0;
    run_result r = write_volumes(dir, {"cvnfk", "vol.tar", "100", "src/log"}, &volumes);
    ASSERT_EQ(r.status, 0) << r.out;
    ASSERT_EQ(volumes, 2);
    archive_test::archive first = volume(dir, 1), second = volume(dir, 2);
    ASSERT_EQ(first.members.size(), 1u) << first.error;
    ASSERT_FALSE(second.members.empty()) << second.error;
    EXPECT_EQ(first.members[0].compress_mark, 219u);
    EXPECT_EQ(first.members[0].extent_no, 1u);
    EXPECT_EQ(second.members[0].extent_no, 2u);
    // The extents together are one .Z stream.
    vorntest::write_file("joined.Z", first.members[0].data + second.members[0].data);
    EXPECT_EQ(vorntest::sh("gzip -dc < joined.Z").out, text);

    must("mkdir out");
    ASSERT_EQ(chdir("out"), 0);
    r = read_volumes(dir, {"xvf", dir + "/vol.tar"});
    ASSERT_EQ(chdir(dir.c_str()), 0);
    ASSERT_EQ(r.status, 0) << r.out;
    EXPECT_TRUE(contains(r.out, "\nFile is split across volumes")) << r.out;
    EXPECT_EQ(vorntest::read_file("out/src/log"), text);
}

TEST_F(VolumeTree, PackModeAnnouncesTheExtentsOfAPlainMember) {
    must("mkdir -p src");
    vorntest::write_file("src/a", "small\n");
    std::string big = pseudo_random(300000, 14);
    vorntest::write_file("src/big", big);
    int volumes = 0;
    // 100 K is not a whole number of records: each volume takes six.
    run_result r = write_volumes(dir, {"cvPCfk", "vol.tar", "100", "src/a", "src/big"}, &volumes);
    ASSERT_EQ(r.status, 0) << r.out;
    ASSERT_EQ(volumes, 4);
    std::string joined;
    for (int v = 1; v <= volumes; ++v) {
        archive_test::archive a = volume(dir, v);
        ASSERT_FALSE(a.members.empty()) << "volume " << v << ": " << a.error;
        const archive_test::member& part = a.members.back().name == "src/big" ? a.members.back() : a.members[0];
        ASSERT_EQ(part.name, "src/big") << "volume " << v;
        // Every volume starts with a header; extent v of v + 1, the last of v.
        EXPECT_EQ(part.extent_no, static_cast<unsigned>(v));
        EXPECT_EQ(part.extent_count, static_cast<unsigned>(v == volumes ? v : v + 1));
        EXPECT_EQ(part.volume, static_cast<unsigned>(v));
        EXPECT_EQ(part.full_size, big.size());
        if (v > 1) {
            EXPECT_EQ(a.members[0].name, "src/big");
        }
        joined += part.data;
    }
    EXPECT_EQ(joined, big);
    restore_and_compare();
}

TEST_F(VolumeTree, VolumeGivenOutOfOrderIsRefusedUntilTheRightOneComes) {
    must("mkdir -p src");
    vorntest::write_file("src/one", pseudo_random(250000, 5));
    vorntest::write_file("src/two", pseudo_random(250000, 6));
    int volumes = 0;
    ASSERT_EQ(write_volumes(dir, {"cvnCfk", "vol.tar", "200", "src"}, &volumes).status, 0);
    ASSERT_GE(volumes, 3);
    // Volume 3 is offered first, then the right order.
    std::string order = "3\n";
    for (int v = 2; v <= volumes; ++v) order += std::to_string(v) + "\n";
    vorntest::write_file("order", order);
    must("mkdir out");
    ASSERT_EQ(chdir("out"), 0);
    run_result r = read_volumes(dir, {"xvf", dir + "/vol.tar"});
    ASSERT_EQ(chdir(dir.c_str()), 0);
    ASSERT_EQ(r.status, 0) << r.out;
    EXPECT_TRUE(contains(r.out, "Wrong volume==> 3 (Looking for 2)\a  Try again...")) << r.out;
    EXPECT_EQ(snapshot(dir + "/out/src"), snapshot(dir + "/src"));
}

TEST_F(VolumeTree, VolumeOfExactlyOneRecord) {
    must("mkdir -p src");
    vorntest::write_file("src/data", pseudo_random(70000, 8));
    vorntest::write_file("src/" + std::string(160, 'q'), "after\n");
    int volumes = 0;
    run_result r = write_volumes(dir, {"cvnCfk", "vol.tar", "15", "src"}, &volumes);
    ASSERT_EQ(r.status, 0) << r.out;
    ASSERT_GE(volumes, 5);
    // The volume change comes as soon as a volume is full, so the run may
    // end on a fresh, still empty volume.
    for (int v = 1; v <= volumes; ++v) {
        std::size_t size = vorntest::read_file(dir + "/vol" + std::to_string(v) + ".tar").size();
        if (v < volumes || size != 0) {
            EXPECT_EQ(size, 15360u) << "volume " << v;
        }
    }
    restore_and_compare();
}

// A next volume the archiver cannot use: the run asks the operator
// (answers from standard input here) and ends when told no.
struct bad_volume {
    const char* name;
    const char* make;          // shell line run in the test directory
    const char* expected;      // a line the run prints
    int status;
};

class BadNextVolume : public VolumeTree, public ::testing::WithParamInterface<bad_volume> {};

TEST_P(BadNextVolume, IsReportedAndTheRunEndsWhenTheOperatorDeclines) {
    must("mkdir -p src");
    vorntest::write_file("src/one", pseudo_random(250000, 9));
    int volumes = 0;
    ASSERT_EQ(write_volumes(dir, {"cvnCfk", "vol.tar", "200", "src"}, &volumes).status, 0);
    ASSERT_EQ(volumes, 2);
    must(std::string("cd ") + dir + " && " + GetParam().make);
    run_result r = read_volumes(dir, {"tvf", "vol.tar"}, "n\n");
    EXPECT_EQ(r.status, GetParam().status) << r.out;
    EXPECT_TRUE(contains(r.out, GetParam().expected)) << r.out;
}

INSTANTIATE_TEST_SUITE_P(
    Kinds, BadNextVolume,
    ::testing::Values(
        bad_volume{"Missing", "printf '#!/bin/sh\\nrm -f \"$(dirname \"$0\")/vol.tar\"\\n' > load.sh",
                   "\n\nTry again? (y/n): ", 1},
        bad_volume{"RandomBytes", "head -c 204800 /dev/urandom > vol2.tar",
                   "vorn: directory not in proper format\n", 10}),
    [](const ::testing::TestParamInfo<bad_volume>& info) { return std::string(info.param.name); });

// SWITCH_VOL_CMD outcomes other than "ready": the run stops with exit 2
// and the full volume is left as it was written.
struct refusing_command {
    const char* name;
    const char* command;
    const char* expected;
};

class RefusingSwitch : public VolumeTree, public ::testing::WithParamInterface<refusing_command> {};

TEST_P(RefusingSwitch, StopsTheRunAndOverwritesNoVolume) {
    must("mkdir -p src");
    vorntest::write_file("src/a", "first\n");
    vorntest::write_file("src/b", pseudo_random(300000, 10));
    run_result r = vorn({"cvnCfk", "vol.tar", "200", "src/a", "src/b"}, "y\n",
                        {std::string("SWITCH_VOL_CMD=") + GetParam().command});
    EXPECT_EQ(r.status, 2) << r.out;
    EXPECT_TRUE(contains(r.out, GetParam().expected)) << r.out;
    EXPECT_FALSE(contains(r.out, "Backup Summary")) << r.out;
    // Volume 1 is complete and untouched: its first member is still there.
    archive_test::archive first = archive_test::read_archive(vorntest::read_file("vol.tar"));
    ASSERT_GE(first.members.size(), 2u) << first.error;
    EXPECT_EQ(first.members[0].name, "src/a");
    EXPECT_EQ(first.members[0].data, "first\n");
    // 13 records of 30 blocks: the most that fit in 200 K.
    EXPECT_EQ(vorntest::read_file("vol.tar").size(), 13u * 15360);
}

INSTANTIATE_TEST_SUITE_P(
    Outcomes, RefusingSwitch,
    ::testing::Values(
        refusing_command{"Exit100", "exit 100", "\nvorn: SWITCH_VOL_CMD failed [Exit=100] - must quit!\n"},
        refusing_command{"Exit1", "exit 1", "\nvorn: SWITCH_VOL_CMD failed [Exit=1] - must quit!\n"},
        refusing_command{"CannotStart", "/no/such/switch %v", "\nvorn: SWITCH_VOL_CMD failed [Exit=127] - must quit!\n"},
        refusing_command{"Killed", "kill -9 $$", "\nvorn: SWITCH_VOL_CMD failed [Signal=9] - must quit!\n"}),
    [](const ::testing::TestParamInfo<refusing_command>& info) { return std::string(info.param.name); });

TEST_F(VolumeTree, EmptySwitchCommandLeavesTheQuestionToTheOperator) {
    must("mkdir -p src");
    vorntest::write_file("src/b", pseudo_random(300000, 13));
    run_result r = vorn({"cvnCfk", "vol.tar", "200", "src"}, "q\n", {"SWITCH_VOL_CMD="});
    EXPECT_EQ(r.status, 2) << r.out;
    EXPECT_FALSE(contains(r.out, "Running SWITCH_VOL_CMD")) << r.out;
    EXPECT_TRUE(contains(r.out, "INSERT VOLUME: 2 AND TYPE \"y\" WHEN READY!")) << r.out;
    EXPECT_EQ(vorntest::read_file("vol.tar").size(), 13u * 15360);
}

TEST_F(VolumeTree, TemplateGetsDeviceAndVolumeNumber) {
    must("mkdir -p src");
    vorntest::write_file("src/b", pseudo_random(500000, 12));
    vorntest::write_file("note.sh", "#!/bin/sh\necho \"$@\" >> calls\nmv vol.tar vol$2.tar\n", 0755);
    run_result r = vorn({"cvnCfk", "vol.tar", "200", "src"}, "", {"SWITCH_VOL_CMD=./note.sh %t %v %x"});
    ASSERT_EQ(r.status, 0) << r.out;
    EXPECT_EQ(vorntest::read_file("calls"), "vol.tar 1 %x\nvol.tar 2 %x\n");
}

}  // namespace
