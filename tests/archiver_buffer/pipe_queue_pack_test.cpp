// Pack mode (P) end to end: compressed members written onto a pipe, where
// their headers can only be corrected while the records are still queued.
// A member whose compressed form is larger than the queue's memory goes
// through the spill file; the archive restores to the same tree, and is the
// archive double buffering writes (S with compression turns pack mode on).
#include <gtest/gtest.h>
#include <unistd.h>

#include <string>

#include "testsupport.h"

namespace {

const std::string vorn = "/usr/lib/vorn/bin/vorn";

class PackMode : public ::testing::Test {
protected:
    void SetUp() override {
        dir_ = vorntest::make_temp_dir();
        ASSERT_EQ(chdir(dir_.c_str()), 0);
        // Random data grows under LZW: 8 MB give more than the 10 MB of
        // queue memory. Text compresses; a small file stays plain.
        vorntest::sh("mkdir -p src/t spill && head -c 8000000 /dev/urandom > src/big"
                     " && for i in 1 2 3; do yes \"line $i\" | head -c 200000 > src/t/text$i; done"
                     " && echo small > src/t/small && head -c 30000 /dev/urandom > src/noise");
    }
    std::string dir_;
};

TEST_F(PackMode, CompressedMembersOnAPipeRestoreAndMatchDoubleBuffering) {
    vorntest::run_result w = vorntest::sh("{ TMPDIR=" + dir_ + "/spill " + vorn +
                                          " cPvbfk 10 - 100000 src | cat > pipe.tar; } 2> pack.out");
    std::string out = vorntest::read_file("pack.out");
    ASSERT_EQ(w.status, 0) << out;
    EXPECT_NE(out.find("a src/big, 15625 blocks...compressing===> "), std::string::npos) << out;
    EXPECT_NE(out.find("a src/t/text1, 391 blocks...compressing===> "), std::string::npos) << out;
    EXPECT_EQ(vorntest::sh("ls -A spill").out, "") << "the spill file is removed at once";

    // Read back from a pipe as well.
    vorntest::sh("mkdir out");
    vorntest::run_result x = vorntest::sh("cd out && cat ../pipe.tar | " + vorn + " xbf 10 - 2>&1");
    EXPECT_EQ(x.status, 0) << x.out;
    EXPECT_EQ(vorntest::sh("diff -r src out/src").status, 0) << vorntest::sh("diff -r src out/src").out;

    vorntest::run_result s = vorntest::sh("unshare --ipc sh -c '" + vorn +
                                          " cnSbfk 10 s.tar 100000 src && ipcs -s -m | grep -c ^0x' 2>&1");
    EXPECT_NE(s.out.find("\n0\n"), std::string::npos) << s.out;
    EXPECT_TRUE(vorntest::read_file("s.tar") == vorntest::read_file("pipe.tar")) << "S and P archives differ";
}

TEST_F(PackMode, AReadOnlyTemporaryDirectoryEndsWithStatus9) {
    ASSERT_EQ(vorntest::sh("mkdir ro && mount -t tmpfs -o ro none ro").status, 0);
    vorntest::run_result r = vorntest::run({vorn, "cPbfk", "10", "arch", "100000", "src"}, "",
                                           {"TMPDIR=" + dir_ + "/ro"});
    EXPECT_EQ(r.status, 9) << r.out;
    for (const std::string& line :
         {std::string("\nvorn: PIPE QUE ERROR - FATAL\n"), std::string("Cannot open large pipe because..."),
          std::string("\nSet the environment variable \"TMPDIR\" to your largest filesystem\n"),
          "Currently using \"" + dir_ + "/ro\" (TMPDIR=\"" + dir_ + "/ro\")\n"})
        EXPECT_NE(r.out.find(line), std::string::npos) << line << "\nin\n" << r.out;
}

}  // namespace
