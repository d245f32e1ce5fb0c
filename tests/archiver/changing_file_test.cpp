// A file written to while it is backed up is stored torn, and one removed
// after its directory was read is missing: the backup names either and ends
// with the success-with-warnings status. The archive goes into
// a named pipe that the test drains, so the change is made while vorn is
// inside the file's data, whatever the machine's speed.
#include <gtest/gtest.h>

#include <string>

#include "testsupport.h"

using vorntest::run_result;

namespace {

struct change_case {
    const char* what;
    const char* change;   // shell line run while the file is being read ("" for none)
    bool warned;
};

class ChangingFile : public ::testing::TestWithParam<change_case> {};

TEST_P(ChangingFile, IsNamedAndEndsWithWarnings) {
    const change_case& c = GetParam();
    std::string dir = vorntest::make_temp_dir();
    // 4 MB: far more than the pipe and one record can hold.
    run_result r = vorntest::sh(
        "cd " + dir + " && head -c 4194304 /dev/urandom > growing && mkfifo archive.pipe\n"
        "/usr/lib/vorn/bin/vorn cvf archive.pipe growing > log 2>&1 & pid=$!\n"
        "exec 3<archive.pipe\n"
        // Once 64 K came out of the pipe vorn has read at most the pipe's
        // and a record's worth more of the file: it is still inside it.
        "head -c 65536 <&3 > archive\n" +
        std::string(c.change) +
        "\ncat <&3 >> archive\n"
        "wait $pid; echo \"status=$?\"; cat log\n");
    SCOPED_TRACE(r.out + r.err);
    EXPECT_NE(r.out.find(c.warned ? "status=15" : "status=0"), std::string::npos);
    EXPECT_EQ(r.out.find("vorn: WARNING - file growing changed while it was backed up!!\n") != std::string::npos,
              c.warned);
    EXPECT_EQ(r.out.find("\t****> \aWARNING: 1 File changed while being backed up!!\n") != std::string::npos, c.warned);
}

INSTANTIATE_TEST_SUITE_P(
    Backup, ChangingFile,
    ::testing::Values(change_case{"Unchanged", "", false},
                      change_case{"Grows", "printf more >> growing", true},
                      change_case{"RewrittenInPlace", "printf xxxx | dd of=growing bs=1 seek=4000000 conv=notrunc status=none",
                                  true},
                      change_case{"OnlyTouched", "touch -d @1000000 growing", true}),
    [](const ::testing::TestParamInfo<change_case>& info) { return std::string(info.param.what); });

// Both names of the directory are read before the first file's data; the
// test removes whichever file vorn has not reached yet (the one its first
// header does not name).
TEST(RemovedFile, IsNamedAsNotBackedUp) {
    std::string dir = vorntest::make_temp_dir();
    run_result r = vorntest::sh(
        "cd " + dir + " && mkdir d && head -c 4194304 /dev/urandom > d/one && cp d/one d/two && mkfifo archive.pipe\n"
        "/usr/lib/vorn/bin/vorn cvf archive.pipe d > log 2>&1 & pid=$!\n"
        "exec 3<archive.pipe\n"
        "head -c 65536 <&3 > archive\n"
        "first=$(head -c 100 archive | tr -d '\\000')\n"
        "case $first in d/one) gone=d/two ;; *) gone=d/one ;; esac\n"
        "rm $gone\n"
        "cat <&3 >> archive\n"
        "wait $pid; echo \"status=$?\"; echo \"gone=$gone\"; cat log\n");
    SCOPED_TRACE(r.out + r.err);
    std::string gone = r.out.find("gone=d/two") != std::string::npos ? "d/two" : "d/one";
    EXPECT_NE(r.out.find("status=15"), std::string::npos);
    EXPECT_NE(r.out.find("\nvorn: WARNING - file " + gone + " was removed before it was backed up!!\n"), std::string::npos);
    EXPECT_NE(r.out.find("\t****>\a ERROR: 1 File NOT backed up!!\n"), std::string::npos);
    EXPECT_NE(r.out.find("FILES: 2"), std::string::npos);
}

}  // namespace
