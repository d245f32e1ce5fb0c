// The archive written to a pipe on standard output, where records are
// gathered into large writes: the reader gets the bytes of the archive a
// file gets with the pipe's records, and a reader that goes away ends the
// run as when every record was written alone.
#include <gtest/gtest.h>
#include <unistd.h>

#include <string>

#include "../archiver/vorn_run.h"
#include "../archiver_read/read_fixture.h"
#include "../archiver_read/tree_snapshot.h"
#include "testsupport.h"

namespace {

using read_test::must;

class PipeOutput : public ::testing::Test {
protected:
    void SetUp() override {
        dir = vorntest::make_temp_dir();
        ASSERT_EQ(chdir(dir.c_str()), 0);
    }
    // src with files of the sizes given.
    void tree(const std::vector<std::size_t>& sizes) {
        must("rm -rf src && mkdir src");
        for (std::size_t i = 0; i < sizes.size(); ++i)
            vorntest::write_file("src/f" + std::to_string(i), read_test::pseudo_random(sizes[i], static_cast<unsigned>(i)));
    }
    std::string dir;
};

TEST_F(PipeOutput, IsTheArchiveAFileGetsWithThePipesRecords) {
    const std::string v = archive_test::vorn_path;
    struct pipe_case {
        const char* what;
        std::vector<std::size_t> sizes;
        const char* words;
    };
    const pipe_case cases[] = {
        {"one small file", {10}, ""},
        {"just below one large write", {60000}, ""},
        {"just above one large write", {70000}, ""},
        {"many large writes", {300000, 1, 250000, 0, 90000}, ""},
        {"swapped bytes", {300000, 7}, " -zSWAB"},
        {"records asked larger than a pipe takes", {300000}, " -b 2048"},
    };
    for (const pipe_case& c : cases) {
        SCOPED_TRACE(c.what);
        tree(c.sizes);
        std::string words = c.words;
        std::string file_words = words.find("-b") != std::string::npos ? "" : words;
        ASSERT_EQ(vorntest::sh("{ " + v + " cf -" + words + " src 2>/dev/null; echo $? > status; } | cat > piped.tar").status, 0);
        EXPECT_EQ(vorntest::read_file("status"), "0\n");
        ASSERT_EQ(vorntest::sh(v + " cbf 10 file.tar" + file_words + " src >/dev/null 2>&1").status, 0);
        std::string piped = vorntest::read_file("piped.tar"), file = vorntest::read_file("file.tar");
        EXPECT_EQ(piped.size(), file.size());
        EXPECT_TRUE(piped == file) << "the piped archive differs";
    }
}

TEST_F(PipeOutput, AReaderThatGoesEndsTheRunAsBefore) {
    // The write that fails asks for the next volume, which standard output
    // cannot give: no answer ends the run; the reader had the archive's start.
    // The archive is larger than the widened pipe, so that the reader goes
    // while the run still writes.
    tree({1200000, 800000, 400000});
    ASSERT_EQ(vorntest::sh(std::string(archive_test::vorn_path) + " cf - src 2>/dev/null | cat > whole.tar").status, 0);
    const std::string archive = vorntest::read_file("whole.tar");
    for (std::size_t first : {3000u, 70000u, 200000u}) {
        SCOPED_TRACE(first);
        vorntest::sh("{ " + std::string(archive_test::vorn_path) + " cf - src 2>out </dev/null; echo $? > status; } | head -c " +
                     std::to_string(first) + " > first.tar");
        std::string out = vorntest::read_file("out");
        EXPECT_EQ(vorntest::read_file("status"), "2\n") << out;
        EXPECT_NE(out.find("INSERT VOLUME: 2"), std::string::npos) << out;
        EXPECT_NE(out.find("VOLUME 2 NOT LOADED"), std::string::npos) << out;
        EXPECT_EQ(out.find("Write ERROR"), std::string::npos) << out;
        EXPECT_EQ(vorntest::read_file("first.tar"), archive.substr(0, first));
    }
}

}  // namespace
