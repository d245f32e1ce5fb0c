// Reading headers back: the quick first-member listing (q), archives of
// other tar programs (unsigned checksums) and damaged headers.
#include <gtest/gtest.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cstdio>
#include <fstream>
#include <string>
#include <vector>

#include "testsupport.h"
#include "two_member_archive.h"
#include "vorn_run.h"

using archive_test::vorn;
using vorntest::run_result;

namespace {

class Reader : public ::testing::Test {
protected:
    void SetUp() override { dir = archive_test::two_member_archive(); }
    std::string dir;
};

}  // namespace

TEST_F(Reader, QuickListingShowsTheFirstMemberOrTheFirstCovered) {
    run_result r = vorn({"qf", "q.tar"});
    EXPECT_EQ(r.status, 0);
    EXPECT_EQ(r.out, "q/first\n");
    r = vorn({"qf", "q.tar", "q/second"});
    EXPECT_EQ(r.out, "q/second\n");
    r = vorn({"qvf", "q.tar", "q/second"}, "", {"TZ=UTC"});
    EXPECT_EQ(r.out.substr(0, 22), "rw-r--r--  0/0        ") << r.out;
    EXPECT_EQ(r.out.substr(r.out.size() - 9), "q/second\n");
    // From standard input.
    r = vorntest::sh(std::string(archive_test::vorn_path) + " qf - < q.tar");
    EXPECT_EQ(r.out, "q/first\n");
}

TEST_F(Reader, ArchivesOfOtherTarProgramsWithUnsignedChecksums) {
    // A name with bytes above 127: GNU tar sums them unsigned.
    vorntest::write_file("caf\xc3\xa9", "x");
    ASSERT_EQ(vorntest::sh("tar -cf gnu.tar caf\xc3\xa9").status, 0);
    run_result r = vorn({"qfb", "gnu.tar", "20"});   // GNU tar writes records of 20 blocks
    EXPECT_EQ(r.status, 0) << r.out;
    EXPECT_EQ(r.out, "caf\xc3\xa9\n");
}

TEST_F(Reader, DamagedHeaderAsksForErrorRecovery) {
    std::string bytes = vorntest::read_file("q.tar");
    bytes[10] ^= 0x55;   // inside the first name: the checksum no longer matches
    vorntest::write_file("bad.tar", bytes);
    run_result r = vorn({"qf", "bad.tar"}, "n\n");
    EXPECT_EQ(r.status, 10) << r.out;
    EXPECT_NE(r.out.find("vorn: directory not in proper format\n"
                         "      File header (name, permissions, size, date) is unobtainable\n"),
              std::string::npos)
        << r.out;
    EXPECT_NE(r.out.find("\nDo you wish to attempt ERROR RECOVERY? (y/n): "), std::string::npos);
    // With recovery the reader steps over the bad block to the next member.
    r = vorn({"qf", "bad.tar"}, "y\n");
    EXPECT_EQ(r.status, 0) << r.out;
    EXPECT_NE(r.out.find("q/second\n"), std::string::npos) << r.out;
}

TEST_F(Reader, CompressedArchiveFilesAreReadThroughTheirTool) {
    // A name the shell must not read as syntax.
    std::string name = "it's $(touch pwned).tgz";
    ASSERT_EQ(vorntest::sh("gzip -c q.tar > plain.tgz").status, 0);
    ASSERT_EQ(rename("plain.tgz", name.c_str()), 0);
    run_result r = vorn({"qf", name});
    EXPECT_EQ(r.status, 0) << r.out;
    EXPECT_EQ(r.out, "q/first\n");
    EXPECT_NE(access("pwned", F_OK), 0);
}

TEST_F(Reader, ListingAPlainFileShowsWhatReadingTheWholeStreamShows) {
    // A listing of a plain file passes over the data by seeking; read from
    // a pipe, every record is read. Members end before, at and after the
    // ends of records of every size, and at the end of the archive.
    ASSERT_EQ(mkdir("t", 0755), 0);
    ASSERT_EQ(mkdir("t/d", 0755), 0);
    for (unsigned size : {0u, 1u, 511u, 512u, 513u, 10239u, 10240u, 15359u, 15360u, 15361u, 30720u, 100000u, 1048577u})
        vorntest::write_file("t/f" + std::to_string(size), std::string(size, static_cast<char>('a' + size % 26)));
    ASSERT_EQ(link("t/f513", "t/d/hard"), 0);
    ASSERT_EQ(symlink("f1", "t/sym"), 0);
    for (const char* record : {"", "1", "20", "2048"}) {
        SCOPED_TRACE(std::string("records of ") + (*record ? record : "the default") + " blocks");
        std::vector<std::string> create = {*record ? "cfb" : "cf", "a.tar"};
        if (*record) create.push_back(record);
        create.push_back("t");
        ASSERT_EQ(vorn(create).status, 0);
        for (const char* keys : {"tf", "tvf"}) {
            SCOPED_TRACE(keys);
            run_result from_file = vorn({keys, "a.tar"}, "", {"TZ=UTC"});
            run_result from_pipe = vorntest::sh(std::string("cat a.tar | TZ=UTC ") + archive_test::vorn_path + " " + keys + " -");
            EXPECT_EQ(from_file.status, 0) << from_file.out;
            EXPECT_EQ(from_pipe.status, 0) << from_pipe.out;
            EXPECT_EQ(from_file.out, from_pipe.out);
            for (const char* name : {"t/f0,", "t/f15360,", "t/f1048577,", "t/d/hard,", "t/sym,"})
                EXPECT_NE(from_file.out.find(name), std::string::npos) << name << "\n" << from_file.out;
        }
        unlink("a.tar");
    }
}
