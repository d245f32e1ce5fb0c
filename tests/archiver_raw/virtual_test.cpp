// Virtual (sparse) files end to end: files named in VIRTUAL_LIST archived
// through the vback stand-in as members of type "v" and restored through
// vrestore with their holes; the lines of the member; a missing vback;
// what the archiver makes of information blocks and streams that are
// wrong (a vback of the test's own in place of the stand-in).
#include <fcntl.h>
#include <gtest/gtest.h>
#include <sys/stat.h>
#include <unistd.h>

#include <string>
#include <vector>

#include "archive_reader.h"
#include "hole_write.h"
#include "testsupport.h"
#include "vorn_run.h"

using archive_test::member;
using archive_test::vorn;

namespace {

// 4,194,304 bytes, or 8,192 blocks of 512, the block count expected in the output lines. It is
// unsigned so that it compares with the member sizes without a sign mismatch.
constexpr unsigned long long sparse_size = 4 << 20;

// 8 KB of data at the start, 100 bytes at 1 MB, holes up to 4 MB.
void make_sparse(const std::string& path) {
    vorntest::write_file(path, std::string(8192, 'A'));
    // Opened without O_TRUNC, which would throw away the 8 KB just written.
    int fd = open(path.c_str(), O_WRONLY);
    ASSERT_GE(fd, 0);
    std::string middle(100, 'B');
    // Writing past the end of the file leaves the gap before 1 MB unallocated on a file system
    // that supports holes; the ftruncate below adds the last hole in the same way, without writing
    // data.
    ASSERT_EQ(pwrite(fd, middle.data(), middle.size(), 1 << 20), 100);
    ASSERT_EQ(ftruncate(fd, static_cast<off_t>(sparse_size)), 0);
    close(fd);
}

// The result is zeroed first, so a file that cannot be examined shows size 0 and 0 blocks instead
// of random values. The word struct is needed because the function stat hides the type of the same
// name.
struct stat status(const std::string& path) {
    struct stat st {};
    stat(path.c_str(), &st);
    return st;
}

class VirtualFile : public ::testing::Test {
protected:
    void SetUp() override {
        dir_ = vorntest::make_temp_dir();
        ASSERT_EQ(chdir(dir_.c_str()), 0);
    }
    std::vector<member> members() { return archive_test::read_archive(vorntest::read_file("a.vorn")).members; }
    // Returned by value, so a test can append VORNBIN to its own copy.
    std::vector<std::string> list_env() { return {"VIRTUAL_LIST=" + dir_ + "/list"}; }
    std::string dir_;
};

// The test name is kept apart from the file name because gtest accepts just letters, digits and
// underscores in a test name, while the file names include blanks and quotes.
struct round_trip_case {
    const char* test_name;
    const char* file;           // relative to the test directory
};

class RoundTrip : public VirtualFile, public ::testing::WithParamInterface<round_trip_case> {};

TEST_P(RoundTrip, RestoresContentsAndHoles) {
    const std::string name = GetParam().file;
    make_sparse(name);
    vorntest::write_file("list", dir_ + "/" + name + "\n");
    vorntest::run_result r = vorn({"cvf", "a.vorn", dir_ + "/" + name}, "", list_env());
    ASSERT_EQ(r.status, 0) << r.out;
    // The 8 KB at the start fill two 4 KB blocks and the 100 bytes at 1 MB occupy a third: 12,288
    // of 4,194,304 bytes is 0.29 percent, shown as 0.3.
    EXPECT_NE(r.out.find("a " + dir_ + "/" + name + ", 8192 blocks <Virtual file:  0.3% real data>"), std::string::npos)
        << r.out;
    // Relevant for the ShellSyntax case, whose name would create this file in the working
    // directory if a shell expanded it.
    EXPECT_NE(access("injected", F_OK), 0) << "the name was run as shell syntax";

    std::vector<member> ms = members();
    ASSERT_EQ(ms.size(), 1u);
    EXPECT_EQ(ms[0].type, 'v');
    EXPECT_EQ(ms[0].full_size, sparse_size);
    // Three 4 KB blocks hold data; 128 bytes of head and 1,024 map bits.
    EXPECT_EQ(ms[0].size, 3u * 4096 + 128 + 1024 / 8);

    ASSERT_EQ(mkdir("out", 0755), 0);
    // No VIRTUAL_LIST is passed here: the restore has to recognise the virtual member from the
    // archive itself.
    vorntest::run_result x = vorn({"xvf", "a.vorn", "-zWHERE=" + dir_ + "/out"});
    ASSERT_EQ(x.status, 0) << x.out;
    EXPECT_NE(x.out.find(" (Virtual File)\nRevirtualizing===> ...success!!"), std::string::npos) << x.out;
    // dir_ is an absolute path, so the stored name repeats it below out.
    std::string restored = "out" + dir_ + "/" + name;
    EXPECT_TRUE(vorntest::read_file(restored) == vorntest::read_file(name));
    struct stat before = status(name), after = status(restored);
    EXPECT_EQ(after.st_size, before.st_size);
    // Holes read as zeros, so the content comparison above would pass even with all holes filled.
    // The allocated blocks tell the difference.
    EXPECT_EQ(after.st_blocks, before.st_blocks) << "holes were filled";
    // Guards against an empty success: if the source had been fully allocated too, the equal block
    // counts would prove nothing. st_blocks counts 512-byte units, and about 12 KB of data lies
    // far below a tenth of 4 MB.
    EXPECT_LT(after.st_blocks * 512, after.st_size / 10);
}

INSTANTIATE_TEST_SUITE_P(
    Names, RoundTrip,
    ::testing::Values(round_trip_case{"Plain", "sparse"},
                      round_trip_case{"ShellSyntax", "s $(touch injected) `touch injected`;'q\"&x"}),
    [](const ::testing::TestParamInfo<round_trip_case>& info) { return std::string(info.param.test_name); });

TEST_F(VirtualFile, ListingShowsTheVirtualMember) {
    make_sparse("sparse");
    vorntest::write_file("list", "sparse\n");
    ASSERT_EQ(vorn({"cf", "a.vorn", "sparse"}, "", list_env()).status, 0);
    vorntest::run_result t = vorn({"tf", "a.vorn"});
    EXPECT_NE(t.out.find("sparse, 25 blocks (Virtual file) \n"), std::string::npos) << t.out;
}

// Bit-level verification hands the member to vrestore, which compares it
// with the disk file, holes included.
TEST_F(VirtualFile, BitLevelVerificationComparesThroughVrestore) {
    make_sparse("sparse");
    vorntest::write_file("list", "sparse\n");
    ASSERT_EQ(vorn({"cf", "a.vorn", "sparse"}, "", list_env()).status, 0);
    // The list is left out here as well; CHANGEDIR names the directory holding the file to compare
    // with.
    std::vector<std::string> env = {"CHANGEDIR=" + dir_};
    vorntest::run_result same = vorn({"TTvf", "a.vorn"}, "", env);
    EXPECT_EQ(same.status, 0) << same.out;
    EXPECT_NE(same.out.find("sparse, 25 blocks (Virtual file)  <V>"), std::string::npos) << same.out;

    // A byte written into a hole at 2 MB, the file's time kept.
    sparse_test::write_into_hole("sparse", 2 << 20);
    vorntest::run_result changed = vorn({"TTvf", "a.vorn"}, "", env);
    // Status 14 reports a difference found by verification, as opposed to 15 in the backup tests,
    // where a file was missed or incomplete.
    EXPECT_EQ(changed.status, 14) << changed.out;
    EXPECT_NE(changed.out.find(" <!Byte>"), std::string::npos) << changed.out;
    // The byte lies at offset 2,097,152, after 2,048 whole kilobytes; kilobytes are counted from
    // 1, hence 2049.
    EXPECT_NE(vorntest::read_file("ChangedFiles").find("Bytes differ at kilobyte 2049\n"), std::string::npos)
        << vorntest::read_file("ChangedFiles");
}

TEST_F(VirtualFile, LaterNameOfAHardLinkCarriesNoStream) {
    make_sparse("sparse");
    ASSERT_EQ(link("sparse", "second"), 0);
    vorntest::write_file("list", "sparse\n");
    // The order of the words matters: the first name carries the stream and the second becomes the
    // link. Just "sparse" is in the list, so "second" is known as virtual through the inode they
    // share.
    vorntest::run_result r = vorn({"cvf", "a.vorn", "sparse", "second"}, "", list_env());
    ASSERT_EQ(r.status, 0) << r.out;
    EXPECT_NE(r.out.find("a second, 8192 blocks <Virtual file: linked to sparse \n"), std::string::npos) << r.out;
    std::vector<member> ms = members();
    ASSERT_EQ(ms.size(), 2u);
    EXPECT_EQ(ms[0].type, 'v');
    EXPECT_EQ(ms[1].type, '1');
    EXPECT_EQ(ms[1].link, "sparse");
    EXPECT_TRUE(ms[1].data.empty());
}

TEST_F(VirtualFile, WithoutVbackFilesAreArchivedPlainly) {
    make_sparse("sparse");
    ASSERT_EQ(mkdir("nobin", 0755), 0);
    // The misspelled name comes first, so the test also shows that a bad entry yields a message
    // and does not end the run.
    vorntest::write_file("list", "nosuch\nsparse\n");
    std::vector<std::string> env = list_env();
    env.push_back("VORNBIN=" + dir_ + "/nobin");
    vorntest::run_result r = vorn({"cvf", "a.vorn", "sparse"}, "", env);
    // Failing to set up virtual file support is no error for the run: the status stays 0 and the
    // file is stored as an ordinary member.
    ASSERT_EQ(r.status, 0) << r.out;
    EXPECT_NE(r.out.find("Virtual file list contains misspelled name: nosuch\n"), std::string::npos) << r.out;
    EXPECT_NE(r.out.find(dir_ + "/nobin/vback does not exist!\nVirtual file support initialization failed!!\n"),
              std::string::npos)
        << r.out;
    std::vector<member> ms = members();
    ASSERT_EQ(ms.size(), 1u);
    EXPECT_EQ(ms[0].type, '\0');
    // A plain member holds the holes as zero bytes, so it has the full 4 MB instead of 12,544
    // bytes.
    EXPECT_EQ(ms[0].size, sparse_size);
}

// A vback of the test's own: its information block and stream are given.
struct fake_case {
    const char* name;
    std::string vback_body;      // shell lines writing standard output
    int status;
    std::vector<std::string> lines;
    // Otherwise the length of the stream in the archive, which differs from the size of the file
    // on disk.
    long long member_size;       // -1: no member
};

class FakeVback : public VirtualFile, public ::testing::WithParamInterface<fake_case> {};

TEST_P(FakeVback, MemberFollowsTheInformationBlock) {
    const fake_case& c = GetParam();
    ASSERT_EQ(mkdir("bin", 0755), 0);
    // VORNBIN, set below, makes the archiver run this script as vback, so it needs the execute
    // bit.
    vorntest::write_file("bin/vback", "#!/bin/sh\n" + c.vback_body + "\n", 0755);
    // An ordinary file without holes is enough, because the script ignores it and the stream is
    // made up. Its 100,000 bytes round up to the 196 blocks in the expected line.
    vorntest::write_file("sparse", std::string(100000, 's'));
    vorntest::write_file("after", "the next member\n");
    vorntest::write_file("list", "sparse\n");
    std::vector<std::string> env = list_env();
    env.push_back("VORNBIN=" + dir_ + "/bin");
    vorntest::run_result r = vorn({"cvf", "a.vorn", "sparse", "after"}, "", env);
    EXPECT_EQ(r.status, c.status) << r.out;
    for (const std::string& line : c.lines) EXPECT_NE(r.out.find(line), std::string::npos) << line << "\n" << r.out;
    std::vector<member> ms = members();
    // back() on an empty vector is undefined, so this has to be a fatal check.
    ASSERT_FALSE(ms.empty());
    // Whatever came of the virtual member, the archive stays readable.
    EXPECT_EQ(ms.back().name, "after");
    EXPECT_EQ(ms.back().data, "the next member\n");
    if (c.member_size < 0) {
        EXPECT_EQ(ms.size(), 1u);
    } else {
        ASSERT_EQ(ms.size(), 2u);
        EXPECT_EQ(ms[0].type, 'v');
        // The cast is sound because the branch above has taken the negative value.
        EXPECT_EQ(ms[0].size, static_cast<unsigned long long>(c.member_size));
        EXPECT_EQ(ms[0].full_size, 100000u);
    }
}

// The information block: 37 characters, padded to 512 bytes.
const std::string info_block =
    "printf 'datasize=8192\\nmapbits=977\\nbsize=1024\\n'; head -c 475 /dev/zero; ";

// With 977 map bits the map takes (977 + 7) / 8 = 123 bytes, so a full stream is 8192 + 128 + 123
// = 8,443 bytes. The share is 8,192 of 977 * 1,024 bytes, or 0.8 percent. The first script writes
// 26 + 500 = 526 bytes, more than one 512-byte block, so it is the missing bsize that fails and
// not a short read. The last one sends 1,000 bytes, yet its member keeps the announced 8,443.
INSTANTIATE_TEST_SUITE_P(
    Streams, FakeVback,
    ::testing::Values(
        fake_case{"NoBlockSizeFailsInScanPhase", "printf 'datasize=8192\\nmapbits=977\\n'; head -c 500 /dev/zero",
                  15, {" failed in scan phase\n", "ERROR: 1 File NOT backed up!!"}, -1},
        fake_case{"SizeAndRealDataShare", info_block + "head -c 8443 /dev/zero | tr '\\0' v", 0,
                  {"a sparse, 196 blocks <Virtual file:  0.8% real data>"}, 8192 + 128 + 123},
        fake_case{"ShortStreamFilledWithZeros", info_block + "head -c 1000 /dev/zero | tr '\\0' v", 15,
                  {"failed!!\nvorn: Did not receive full amount of data!! ", "Expected 8443 bytes, received 1000\n",
                   "ERROR: 1 File INCOMPLETELY backed up!!"},
                  8443}),
    [](const ::testing::TestParamInfo<fake_case>& info) { return std::string(info.param.name); });

}  // namespace
