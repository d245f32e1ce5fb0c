// Fast seek on the virtual tape: by position (checked against the label's
// block size on a tape of variable blocks, computed from the drive's block
// size on one of fixed blocks) and by a member's name in a catalog.
#include <gtest/gtest.h>
#include <unistd.h>

#include <algorithm>
#include <string>
#include <vector>

#include "testsupport.h"
#include "virtual_tape.h"

namespace {

const std::string vorn = "/usr/lib/vorn/bin/vorn";

bool has_command(const vtape::medium_state& m, const std::string& cdb) {
    return std::find(m.commands.begin(), m.commands.end(), cdb) != m.commands.end();
}

std::string commands_of(const vtape::medium_state& m) {
    std::string s;
    for (const std::string& c : m.commands) s += c + "\n";
    return s;
}

// Writes a file of the given size whose blocks can never pass for a header
// (text without a digit), so a reader that seeks into the middle of it finds
// the next member at the same place on every run: random data would, now
// and then, hold a block whose checksum field matches its sum.
void write_data(const std::string& path, unsigned long bytes) {
    vorntest::sh("yes 'member data' | head -c " + std::to_string(bytes) + " > " + path);
}

class FastSeek : public ::testing::Test {
protected:
    void SetUp() override {
        dir_ = vorntest::make_temp_dir();
        ASSERT_EQ(chdir(dir_.c_str()), 0);
        // a: a header and exactly 100 data blocks, so b's header is block 101.
        vorntest::sh("mkdir src && echo bee > src/b");
        write_data("src/a", 51200);
        write_data("src/c", 20000);
    }
    std::string dir_;
};

// Blocks 80 to 99 (record 4 of factor 20) are a's data: the reader skips
// them and the first member found is b.
TEST_F(FastSeek, ByPositionOnVariableBlocks) {
    vtape::virtual_tape tape;
    ASSERT_EQ(vorntest::run({vorn, "cbf", "20", tape.device(), "src/a", "src/b", "src/c"}).status, 0);
    vorntest::run_result r = vorntest::run({vorn, "qbf", "20", tape.device(), "-zFASTSEEK=40"});
    EXPECT_EQ(r.status, 0) << r.out;
    EXPECT_NE(r.out.find("Tape was written using a variable block size of 20 tape blocks\n"), std::string::npos)
        << r.out;
    EXPECT_NE(r.out.find("Fast search for tape block ==> 4 (40K)...Success!\n"), std::string::npos) << r.out;
    EXPECT_NE(r.out.find("\nsrc/b\n"), std::string::npos) << r.out;
    vtape::medium_state m = tape.medium();
    // One record was read to check the label: three more are passed.
    EXPECT_TRUE(has_command(m, "11 00 00 00 03 00")) << commands_of(m);
    EXPECT_TRUE(has_command(m, "34 01 00 00 00 00 00 00 00 00")) << commands_of(m);
}

// The position is rounded down to the blocking factor; a drive of the
// vendor TANDB is asked for its position without the block-address bit.
TEST_F(FastSeek, RoundsDownAndKnowsTheTandbDrive) {
    vtape::tape_setup setup;
    setup.vendor = "TANDBERG";
    vtape::virtual_tape tape(setup);
    ASSERT_EQ(vorntest::run({vorn, "cbf", "20", tape.device(), "src/a", "src/b"}).status, 0);
    vorntest::run_result r = vorntest::run({vorn, "qbf", "20", tape.device(), "-zFASTSEEK=59"});
    EXPECT_EQ(r.status, 0) << r.out;
    EXPECT_NE(r.out.find("Fast search for tape block ==> 4 (40K)...Success!\n"), std::string::npos) << r.out;
    vtape::medium_state m = tape.medium();
    EXPECT_TRUE(has_command(m, "34 00 00 00 00 00 00 00 00 00")) << commands_of(m);
    EXPECT_FALSE(has_command(m, "34 01 00 00 00 00 00 00 00 00")) << commands_of(m);
}

// A tape written with factor 20 and a label, read with factor 64.
TEST_F(FastSeek, ALabelOfAnotherBlockSizeRefuses) {
    vtape::virtual_tape tape;
    ASSERT_EQ(vorntest::run({vorn, "cbf", "20", tape.device(), "src"}, "", {"TAPE_LABEL=YES"}).status, 0);
    vorntest::run_result r = vorntest::run({vorn, "qbf", "64", tape.device(), "-zFASTSEEK=640"});
    EXPECT_EQ(r.status, 19) << r.out;
    EXPECT_NE(r.out.find("vorn: Fast seek requires a blocksize of 20 [option -b 20] to match tape label\n"),
              std::string::npos) << r.out;
    // With the right factor the label lets the seek go on.
    vorntest::run_result ok = vorntest::run({vorn, "qbf", "20", tape.device(), "-zFASTSEEK=40"});
    EXPECT_EQ(ok.status, 0) << ok.out;
    EXPECT_NE(ok.out.find("Success!"), std::string::npos) << ok.out;
}

struct fixed_case {
    const char* name;
    unsigned block_size;
    const char* space;   // the SPACE command expected for 10,240 kilobytes
};

class FixedBlocks : public FastSeek, public ::testing::WithParamInterface<fixed_case> {};

TEST_P(FixedBlocks, SpaceOverTheDriveBlocks) {
    vtape::tape_setup setup;
    setup.block_size = GetParam().block_size;
    vtape::virtual_tape tape(setup);
    write_data("src/big", 12000000);
    ASSERT_EQ(vorntest::run({vorn, "cbf", "20", tape.device(), "src/big", "src/b"}).status, 0);
    vorntest::run_result r = vorntest::run({vorn, "qbf", "20", tape.device(), "-zFASTSEEK=10240"});
    EXPECT_NE(r.out.find("Tape was written using a SCSI fixed block size of " +
                         std::to_string(GetParam().block_size) + "\n"), std::string::npos) << r.out;
    vtape::medium_state m = tape.medium();
    EXPECT_TRUE(has_command(m, GetParam().space)) << commands_of(m);
}

INSTANTIATE_TEST_SUITE_P(Drives, FixedBlocks,
                         ::testing::Values(fixed_case{"blocks_of_512", 512, "11 00 00 50 00 00"},
                                           fixed_case{"blocks_of_2048", 2048, "11 00 00 14 00 00"}),
                         [](const auto& info) { return std::string(info.param.name); });

// By name: the catalog is the carbon copy of the backup's output.
TEST_F(FastSeek, ByNameFromTheCatalog) {
    vtape::virtual_tape tape;
    write_data("src/a2", 81920);
    vorntest::run_result w = vorntest::run({vorn, "cVbf", "20", tape.device(), "src/a", "src/a2", "src/b", "src/c"},
                                           "", {"VORNFILE=" + dir_ + "/catalog"});
    ASSERT_EQ(w.status, 0) << w.out;
    // a: 1 + 100 blocks, a2: 1 + 160 blocks; b's header is block 262, and
    // the seek goes to the record pair at or before it (kilobyte 120).
    vorntest::sh("mkdir restore");
    ASSERT_EQ(chdir("restore"), 0);
    vorntest::run_result r = vorntest::run({vorn, "xbf", "20", tape.device(), "-zFASTSEEK=" + dir_ + "/catalog",
                                            "src/b"});
    EXPECT_EQ(r.status, 0) << r.out;
    EXPECT_NE(r.out.find("Fast seek offset of \"src/b\" is "), std::string::npos) << r.out;
    EXPECT_NE(r.out.find("Fast search for tape block ==> 12 (120K)...Success!\n"), std::string::npos) << r.out;
    EXPECT_EQ(vorntest::read_file("src/b"), "bee\n");
    EXPECT_EQ(vorntest::sh("find . -type f").out, "./src/b\n");

    // The requested name may come from a names file (F) instead.
    vorntest::sh("rm -rf src && printf 'src/b\\n' >../names");
    r = vorntest::run({vorn, "xbfF", "20", tape.device(), dir_ + "/names", "-zFASTSEEK=" + dir_ + "/catalog"});
    EXPECT_EQ(r.status, 0) << r.out;
    EXPECT_NE(r.out.find("Fast search for tape block ==> 12 (120K)...Success!\n"), std::string::npos) << r.out;
    EXPECT_EQ(vorntest::sh("find . -type f").out, "./src/b\n");

    // The catalog named relative to CATALOGDIR; a name it does not hold.
    ASSERT_EQ(chdir("/"), 0);
    vorntest::run_result missing = vorntest::run({vorn, "xbf", "20", tape.device(), "-zFASTSEEK=catalog", "src/zz"},
                                                 "", {"CATALOGDIR=" + dir_});
    EXPECT_EQ(missing.status, 19) << missing.out;
    EXPECT_NE(missing.out.find("vorn: Fast seek - cannot locate \"src/zz\"\nvorn: The catalog used for the search was \"" +
                               dir_ + "/catalog\"\n"), std::string::npos) << missing.out;
    vorntest::run_result none = vorntest::run({vorn, "xbf", "20", tape.device(), "-zFASTSEEK=nothing", "src/b"},
                                              "", {"CATALOGDIR=" + dir_});
    EXPECT_EQ(none.status, 19) << none.out;
    EXPECT_NE(none.out.find("vorn: Cannot access \"" + dir_ + "/nothing\""), std::string::npos) << none.out;
}

}  // namespace
