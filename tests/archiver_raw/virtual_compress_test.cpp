// Virtual (sparse) files whose vback stream is stored compressed (n with a
// small compression limit) or cut over volumes (in pack mode compressed
// inside the queue or, with C, as announced extents): the member's header,
// its listing, restore through vrestore with the holes kept, and bit-level
// verification.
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

constexpr off_t sparse_size = 4 << 20;

// Data of its own at each offset (seeded), holes between, 4 MB in all.
void make_sparse(const std::string& path, const std::vector<off_t>& offsets, std::size_t piece) {
    int fd = open(path.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0644);
    ASSERT_GE(fd, 0);
    unsigned seed = 7;
    for (off_t at : offsets) {
        std::string data(piece, '\0');
        for (char& c : data) {
            seed = seed * 1103515245u + 12345u;
            c = static_cast<char>('a' + (seed >> 16) % 7);
        }
        ASSERT_EQ(pwrite(fd, data.data(), data.size(), at), static_cast<ssize_t>(data.size()));
    }
    ASSERT_EQ(ftruncate(fd, sparse_size), 0);
    close(fd);
}

struct stat status(const std::string& path) {
    struct stat st {};
    stat(path.c_str(), &st);
    return st;
}

bool contains(const std::string& text, const std::string& part) { return text.find(part) != std::string::npos; }

class VirtualCompressed : public ::testing::Test {
protected:
    void SetUp() override {
        dir_ = vorntest::make_temp_dir();
        ASSERT_EQ(chdir(dir_.c_str()), 0);
        vorntest::write_file("list", dir_ + "/sparse\n");
    }
    std::vector<std::string> env(const std::string& more = "") const {
        std::vector<std::string> e = {"VIRTUAL_LIST=" + dir_ + "/list", "CHANGEDIR=" + dir_};
        if (!more.empty()) e.push_back(more);
        return e;
    }
    // Restores the archive into out/ and compares contents and allocation.
    void expect_restored_identically(const std::vector<std::string>& words, const std::string& more_env = "") {
        ASSERT_EQ(mkdir("out", 0755), 0);
        ASSERT_EQ(chdir("out"), 0);
        vorntest::run_result x = vorn(words, "", env(more_env));
        ASSERT_EQ(chdir(dir_.c_str()), 0);
        ASSERT_EQ(x.status, 0) << x.out;
        EXPECT_TRUE(contains(x.out, "Revirtualizing===>")) << x.out;
        EXPECT_TRUE(vorntest::read_file("out/sparse") == vorntest::read_file("sparse")) << x.out;
        struct stat before = status("sparse"), after = status("out/sparse");
        EXPECT_EQ(after.st_size, before.st_size);
        EXPECT_EQ(after.st_blocks, before.st_blocks) << "holes were filled";
    }
    std::string dir_;
};

TEST_F(VirtualCompressed, StreamIsCompressedListedRestoredAndVerified) {
    make_sparse("sparse", {0, 1 << 20, 3 << 20}, 8192);
    vorntest::run_result r = vorn({"cvnfL", "a.vorn", "2", "sparse"}, "", env());
    ASSERT_EQ(r.status, 0) << r.out;
    EXPECT_TRUE(contains(r.out, "a sparse, 8192 blocks <Virtual file:  0.6% real data>...compressing===> ")) << r.out;

    std::vector<member> ms = archive_test::read_archive(vorntest::read_file("a.vorn")).members;
    ASSERT_EQ(ms.size(), 1u);
    EXPECT_EQ(ms[0].type, 'v');
    EXPECT_EQ(ms[0].compress_mark, 219u);
    EXPECT_EQ(ms[0].full_size, static_cast<unsigned long long>(sparse_size));
    // Six 4 KB data blocks, 128 bytes of head and 1,024 map bits, shrunk.
    EXPECT_LT(ms[0].size, 6u * 4096 + 128 + 128);
    EXPECT_EQ(ms[0].data.substr(0, 3), "\x1f\x9d\x8d");

    vorntest::run_result t = vorn({"tvf", "a.vorn"});
    EXPECT_EQ(t.status, 0) << t.out;
    std::string blocks = std::to_string((ms[0].size + 511) / 512);
    EXPECT_TRUE(contains(t.out, " sparse, " + blocks + " blocks (Virtual file) (compressed) ")) << t.out;

    vorntest::run_result same = vorn({"TTvf", "a.vorn"}, "", env());
    EXPECT_EQ(same.status, 0) << same.out;
    EXPECT_TRUE(contains(same.out, "<V>")) << same.out;

    expect_restored_identically({"xvf", dir_ + "/a.vorn"});

    // A byte written into a hole at 2 MB, the file's time kept: the decoded
    // stream no longer matches.
    sparse_test::write_into_hole("sparse", 2 << 20);
    vorntest::run_result changed = vorn({"TTvf", "a.vorn"}, "", env());
    EXPECT_EQ(changed.status, 14) << changed.out;
    EXPECT_TRUE(contains(vorntest::read_file("ChangedFiles"), "Bytes differ at kilobyte 2049\n"))
        << vorntest::read_file("ChangedFiles");
}

// Within the compression limit the stream is stored as it is. The limit is
// weighed against the file's blocks (8,192 here), not the stream's (49).
TEST_F(VirtualCompressed, StreamWithinTheLimitStaysPlain) {
    make_sparse("sparse", {0, 1 << 20, 3 << 20}, 8192);
    vorntest::run_result r = vorn({"cvnfL", "a.vorn", "8192", "sparse"}, "", env());
    ASSERT_EQ(r.status, 0) << r.out;
    std::vector<member> ms = archive_test::read_archive(vorntest::read_file("a.vorn")).members;
    ASSERT_EQ(ms.size(), 1u);
    EXPECT_EQ(ms[0].compress_mark, 0u);
    EXPECT_EQ(ms[0].size, 6u * 4096 + 128 + 128);
    // With a limit one block below the file's, the small stream is compressed.
    r = vorn({"cvnfL", "b.vorn", "8191", "sparse"}, "", env());
    ASSERT_EQ(r.status, 0) << r.out;
    EXPECT_NE(archive_test::read_archive(vorntest::read_file("b.vorn")).members.at(0).compress_mark, 0u);
}

// A stream ending before the size its information block gives is filled
// with zero bytes: the compressed member decodes to the announced length,
// and the archive goes on with the next member.
TEST_F(VirtualCompressed, ShortStreamIsFilledWithZerosBeforeCompression) {
    ASSERT_EQ(mkdir("bin", 0755), 0);
    vorntest::write_file("bin/vback",
                         "#!/bin/sh\nprintf 'datasize=8192\\nmapbits=977\\nbsize=1024\\n'; head -c 475 /dev/zero\n"
                         "head -c 1000 /dev/zero | tr '\\0' v\n",
                         0755);
    vorntest::write_file("sparse", std::string(100000, 's'));
    vorntest::write_file("after", "the next member\n");
    vorntest::run_result r =
        vorn({"cvnfL", "a.vorn", "2", "sparse", "after"}, "", env("VORNBIN=" + dir_ + "/bin"));
    EXPECT_EQ(r.status, 15) << r.out;
    for (const std::string& line : {std::string("...compressing===> "),
                                    std::string("failed!!\nvorn: Did not receive full amount of data!! "),
                                    std::string("Expected 8443 bytes, received 1000\n"),
                                    std::string("ERROR: 1 File INCOMPLETELY backed up!!")})
        EXPECT_TRUE(contains(r.out, line)) << line << "\n" << r.out;
    std::vector<member> ms = archive_test::read_archive(vorntest::read_file("a.vorn")).members;
    ASSERT_EQ(ms.size(), 2u);
    EXPECT_EQ(ms[0].compress_mark, 219u);
    EXPECT_EQ(ms[1].data, "the next member\n");
    vorntest::write_file("stream.Z", ms[0].data);
    EXPECT_EQ(vorntest::sh("gzip -dc < stream.Z").out, std::string(1000, 'v') + std::string(7443, '\0'));
}

// Across volume changes: in pack mode the stream compressed inside the
// pipe queue (P) or cut into announced extents (PC), and on a seeking
// device cut where the volume ends (n, nC); every volume after the first
// starts with the member's next extent.
class VirtualPacked : public VirtualCompressed, public ::testing::WithParamInterface<const char*> {};

TEST_P(VirtualPacked, StreamOverVolumesRestoresIdentically) {
    // Six pieces of 64 KB: the plain stream needs four volumes of 100 K,
    // the compressed one two.
    make_sparse("sparse", {0, 512 << 10, 1 << 20, 3 << 19, 2 << 20, 3 << 20}, 64 << 10);
    vorntest::write_file("store.sh", "#!/bin/sh\ncd \"$(dirname \"$0\")\" && mv vol.tar vol$1.tar\n", 0755);
    vorntest::write_file("load.sh", "#!/bin/sh\ncd \"$(dirname \"$0\")\" && cp vol$(( $1 + 1 )).tar vol.tar\n", 0755);
    vorntest::run_result r =
        vorn({GetParam(), dir_ + "/vol.tar", "100", "sparse"}, "", env("SWITCH_VOL_CMD=" + dir_ + "/store.sh %v"));
    ASSERT_EQ(r.status, 0) << r.out;
    int volumes = 1;
    while (access(("vol" + std::to_string(volumes) + ".tar").c_str(), F_OK) == 0) ++volumes;
    ASSERT_EQ(rename("vol.tar", ("vol" + std::to_string(volumes) + ".tar").c_str()), 0);
    ASSERT_GE(volumes, contains(GetParam(), "C") ? 4 : 2) << r.out;

    unsigned long long stream_bytes = 0;
    for (int v = 1; v <= volumes; ++v) {
        archive_test::archive a = archive_test::read_archive(vorntest::read_file("vol" + std::to_string(v) + ".tar"));
        ASSERT_EQ(a.members.size(), 1u) << "volume " << v << ": " << a.error;
        const member& part = a.members[0];
        EXPECT_EQ(part.name, "sparse");
        EXPECT_EQ(part.type, 'v');
        EXPECT_TRUE(part.checksum_ok) << "volume " << v;
        EXPECT_EQ(part.extent_no, static_cast<unsigned long long>(v));
        EXPECT_EQ(part.full_size, static_cast<unsigned long long>(sparse_size));
        stream_bytes += part.size;
    }
    if (contains(GetParam(), "C")) {
        EXPECT_EQ(stream_bytes, 96u * 4096 + 128 + 128);
    }

    const std::string load = "SWITCH_VOL_CMD=" + dir_ + "/load.sh %v";
    vorntest::write_file("vol.tar", vorntest::read_file("vol1.tar"));
    vorntest::run_result verified = vorn({"TTvf", dir_ + "/vol.tar"}, "", env(load));
    EXPECT_EQ(verified.status, 0) << verified.out;
    EXPECT_TRUE(contains(verified.out, "<V>")) << verified.out;

    vorntest::write_file("vol.tar", vorntest::read_file("vol1.tar"));
    expect_restored_identically({"xvf", dir_ + "/vol.tar"}, load);
}

INSTANTIATE_TEST_SUITE_P(Modes, VirtualPacked, ::testing::Values("cvPfk", "cvPCfk", "cvnfk", "cvnCfk"));

}  // namespace
