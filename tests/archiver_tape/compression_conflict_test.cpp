// The label's hardware-compression line after the rule for both kinds of
// compression (COMPRESS_CONFLICT): the drive's compression is switched on
// through the archiver's own SCSI commands, then a compressing backup
// writes its label.
#include <fcntl.h>
#include <gtest/gtest.h>
#include <unistd.h>

#include <string>

#include "fast_seek_scsi.h"
#include "testsupport.h"
#include "virtual_tape.h"

namespace {

const std::string vorn = "/usr/lib/vorn/bin/vorn";

struct conflict_case {
    const char* name;
    const char* rule;
    const char* hardware;      // the label's Hardware_Compression value
    const char* software;      // and Software_Compression
    bool drive_compresses;     // the drive's setting after the backup (a drive
                               // switched off gets its compression back at close)
    const char* turned_off;    // "Hardware", "Software" or "" (no closing line)
};

class CompressionConflict : public ::testing::TestWithParam<conflict_case> {};

TEST_P(CompressionConflict, TheLabelShowsWhatTheRuleLeft) {
    const conflict_case& c = GetParam();
    const std::string dir = vorntest::make_temp_dir();
    ASSERT_EQ(chdir(dir.c_str()), 0);
    vorntest::sh("mkdir src && yes text | head -c 100000 > src/a");
    vtape::virtual_tape tape;
    int fd = open(tape.norewind_device().c_str(), O_RDONLY);
    ASSERT_GE(fd, 0);
    bool on = false;
    ASSERT_EQ(vorn::scsi_set_compression(fd, true), 0);
    ASSERT_EQ(vorn::scsi_get_compression(fd, on), 0);
    ASSERT_TRUE(on);
    close(fd);

    vorntest::run_result r = vorntest::run({vorn, "cPbfk", "20", tape.device(), "100000", "src"}, "",
                                           {"TAPE_LABEL=YES", std::string("COMPRESS_CONFLICT=") + c.rule});
    ASSERT_EQ(r.status, 0) << r.out;
    const std::string first = tape.medium().entries.at(0).data;
    EXPECT_NE(first.find(std::string("\tHardware_Compression....:  ") + c.hardware + "\n"), std::string::npos) << first;
    EXPECT_NE(first.find(std::string("\tSoftware_Compression....:  ") + c.software + "\n"), std::string::npos) << first;
    EXPECT_EQ(tape.medium().compression, c.drive_compresses);
    const bool noted = r.out.find("vorn: NOTE: Both Software and Hardware compression were turned on!!") != std::string::npos;
    EXPECT_EQ(noted, std::string(c.rule) != "NONE") << r.out;
    if (*c.turned_off) {
        EXPECT_NE(r.out.find(std::string("      To prevent problems, ") + c.turned_off +
                             " compression was turned OFF this session."), std::string::npos) << r.out;
    }
}

INSTANTIATE_TEST_SUITE_P(
    Rules, CompressionConflict,
    ::testing::Values(conflict_case{"warn", "WARN", "YES", "YES", true, ""},
                      conflict_case{"none", "NONE", "YES", "YES", true, ""},
                      conflict_case{"soft", "SOFT", "NO", "YES", true, "Hardware"},
                      conflict_case{"hard", "HARD", "YES", "NO", true, "Software"}),
    [](const auto& info) { return std::string(info.param.name); });

}  // namespace
