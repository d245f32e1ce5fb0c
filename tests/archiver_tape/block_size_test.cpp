// SCSI_BLKSIZE: the drive's block size set when the tape is opened (and
// with SCSI_BLKSIZE_RESET=YES given back when it is closed).
#include <gtest/gtest.h>
#include <unistd.h>

#include <string>
#include <vector>

#include "testsupport.h"
#include "virtual_tape.h"

namespace {

const std::string vorn = "/usr/lib/vorn/bin/vorn";

struct block_case {
    const char* name;
    std::vector<std::string> env;
    unsigned after;          // the drive's block size after the backup
    bool announced;          // "Using low level SCSI block size of 512"
};

class BlockSizeAtOpen : public ::testing::TestWithParam<block_case> {};

TEST_P(BlockSizeAtOpen, SetsTheDriveAndWritesTheSameArchive) {
    const block_case& c = GetParam();
    const std::string dir = vorntest::make_temp_dir();
    ASSERT_EQ(chdir(dir.c_str()), 0);
    vorntest::sh("mkdir src && head -c 30000 /dev/urandom > src/a");
    vtape::virtual_tape tape;
    vorntest::run_result r = vorntest::run({vorn, "cbf", "20", tape.device(), "src"}, "", c.env);
    ASSERT_EQ(r.status, 0) << r.out;
    // Comparing the search result with announced also checks that the message is absent in the
    // cases that expect none.
    EXPECT_EQ(r.out.find("Using low level SCSI block size of 512\n") != std::string::npos, c.announced) << r.out;
    vtape::medium_state m = tape.medium();
    EXPECT_EQ(m.block_size, c.after);
    ASSERT_EQ(vorntest::run({vorn, "cbf", "20", dir + "/plain", "src"}).status, 0);
    std::string joined;
    // Joining the entries leaves record boundaries out of the comparison, so the drive's block
    // size may divide the data differently and only the bytes count.
    for (const vtape::tape_entry& e : m.entries) joined += e.data;
    // EXPECT_TRUE is used because EXPECT_EQ would print both binary archives on a failure.
    EXPECT_TRUE(joined == vorntest::read_file("plain")) << "the tape holds another archive";
}

// The unset case shows that the drive starts with block size 0, so the 0 in set_and_reset is the
// old value given back. With SCSI_SUPPORT=NO the requested size has no effect and is not
// announced.
INSTANTIATE_TEST_SUITE_P(
    Settings, BlockSizeAtOpen,
    ::testing::Values(block_case{"set", {"SCSI_BLKSIZE=512"}, 512, true},
                      block_case{"set_and_reset", {"SCSI_BLKSIZE=512", "SCSI_BLKSIZE_RESET=YES"}, 0, true},
                      block_case{"no_scsi", {"SCSI_BLKSIZE=512", "SCSI_SUPPORT=NO"}, 0, false},
                      block_case{"unset", {}, 0, false}),
    [](const auto& info) { return std::string(info.param.name); });

}  // namespace
