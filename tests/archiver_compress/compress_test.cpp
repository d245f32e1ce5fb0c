// Compressed members written by the built vorn: which files are
// compressed, the stream read back by the system's own .Z decoders and by
// GNU tar, the archiver's restore, members that grow when compressed.
#include <gtest/gtest.h>
#include <sys/stat.h>
#include <unistd.h>

#include <map>
#include <memory>
#include <string>

#include "../archiver/archive_reader.h"
#include "../archiver_read/read_fixture.h"
#include "../archiver_read/tree_snapshot.h"
#include "lzw.h"

namespace {

using archive_test::archive;
using archive_test::member;
using read_test::must;
using read_test::pseudo_random;
using read_test::vorn;
using vorntest::run_result;

constexpr unsigned long long compressed_mark = 219;

bool contains(const std::string& text, const std::string& part) { return text.find(part) != std::string::npos; }

// Text with repeats, as source files and logs are.
std::string text_like(std::size_t n, unsigned seed) {
    static const char* words[] = {"archive ", "volume ", "member ", "header ", "record\n", "block ", "data ", "tape\n"};
    std::string s;
    while (s.size() < n) {
        seed = seed * 1103515245u + 12345u;
        s += words[(seed >> 16) % 8];
    }
    s.resize(n);
    return s;
}

std::map<std::string, member> by_name(const archive& a) {
    std::map<std::string, member> m;
    for (const member& x : a.members) m[x.name] = x;
    return m;
}

// The member's data through a system decoder.
std::string decoded(const std::string& tool, const std::string& data) {
    vorntest::write_file("stream.Z", data);
    return vorntest::sh(tool + " < stream.Z").out;
}

class Compress : public read_test::ReadTree {};

TEST_F(Compress, WhichFilesAreCompressed) {
    std::string twenty = text_like(20 * 512, 1);
    must("mkdir s");
    vorntest::write_file("s/doc.txt", twenty);
    vorntest::write_file("s/doc.gz", twenty);
    vorntest::write_file("s/doc.bak", twenty);
    vorntest::write_file("s/skip.dat", twenty);
    vorntest::write_file("s/small.txt", text_like(10 * 512, 2));
    vorntest::write_file("s/limit.txt", text_like(15 * 512, 2));
    vorntest::write_file("s/tool", twenty, 0755);
    std::vector<std::string> env = {"COMP_EXCL=*.dat other", "SUFFIXES=.bak"};
    run_result r = vorn({"cvnf", "c.tar", "s"}, "", env);
    ASSERT_EQ(r.status, 0) << r.out;
    EXPECT_TRUE(contains(r.out, "a s/doc.gz, 20 blocks Will not compress...(already ends in \".gz\")")) << r.out;
    EXPECT_TRUE(contains(r.out, "a s/doc.bak, 20 blocks Will not compress...(already ends in \".bak\")")) << r.out;
    EXPECT_TRUE(contains(r.out, "a s/doc.txt, 20 blocks...compressing===> ")) << r.out;
    // One line per member, a compressed one included: the lines are parsed.
    std::string lines = r.out.substr(0, r.out.find("==========>"));
    EXPECT_EQ(lines.find("\n\n"), std::string::npos) << lines;
    auto m = by_name(archive_test::read_archive(vorntest::read_file("c.tar")));
    std::map<std::string, bool> expected = {{"s/doc.txt", true},   {"s/doc.gz", false},   {"s/doc.bak", false},
                                            {"s/skip.dat", false}, {"s/small.txt", false}, {"s/limit.txt", false},
                                            {"s/tool", false}};
    for (const auto& [name, compressed] : expected) {
        ASSERT_EQ(m.count(name), 1u) << name;
        EXPECT_EQ(m[name].compress_mark == compressed_mark, compressed) << name;
        EXPECT_EQ(m[name].full_size, vorntest::read_file(name).size()) << name;
    }
    EXPECT_LT(m["s/doc.txt"].size, twenty.size());

    // Z compresses executables too; C compresses nothing.
    r = vorn({"cnfZ", "z.tar", "s/tool"});
    ASSERT_EQ(r.status, 0) << r.out;
    EXPECT_EQ(archive_test::read_archive(vorntest::read_file("z.tar")).members.at(0).compress_mark, compressed_mark);
    r = vorn({"cnCf", "plain.tar", "s/doc.txt"});
    ASSERT_EQ(r.status, 0) << r.out;
    EXPECT_EQ(archive_test::read_archive(vorntest::read_file("plain.tar")).members.at(0).compress_mark, 0u);
}

// Compressible text, random bytes (the stream grows), zeros (the code
// table fills and the ratio check clears it), a file of an odd length.
TEST_F(Compress, StreamsDecodeWithTheSystemToolsAndRestoreByteForByte) {
    must("mkdir s");
    std::map<std::string, std::string> files = {{"s/text", text_like(400000, 3)},
                                                {"s/random", pseudo_random(200000, 4)},
                                                {"s/zeros", std::string(3000000, '\0')},
                                                {"s/odd", text_like(77777, 5) + pseudo_random(1111, 6)}};
    for (const auto& [name, data] : files) vorntest::write_file(name, data);
    run_result r = vorn({"cvnf", "c.tar", "s"});
    ASSERT_EQ(r.status, 0) << r.out;
    // The random file grew: it stays compressed, the line shows the loss.
    EXPECT_TRUE(contains(r.out, "a s/random, 391 blocks...compressing===> ")) << r.out;
    std::size_t line = r.out.find("a s/random, 391 blocks");
    EXPECT_TRUE(contains(r.out.substr(line, r.out.find('\n', line) - line), "(-")) << r.out;

    std::string bytes = vorntest::read_file("c.tar");
    auto m = by_name(archive_test::read_archive(bytes));
    for (const auto& [name, data] : files) {
        ASSERT_EQ(m.count(name), 1u) << name;
        const member& x = m[name];
        EXPECT_EQ(x.compress_mark, compressed_mark) << name;
        EXPECT_EQ(x.full_size, data.size()) << name;
        EXPECT_EQ(x.data.substr(0, 3), std::string("\x1f\x9d\x8d", 3)) << name;
        EXPECT_EQ(decoded("gzip -dc", x.data), data) << name;
        EXPECT_EQ(decoded("uncompress -c", x.data), data) << name;
    }
    EXPECT_GT(m["s/random"].size, files["s/random"].size());
    EXPECT_LT(m["s/zeros"].size, 100000u);

    // GNU tar takes the member's data as it is: the .Z stream. (Named,
    // since GNU tar reads this archiver's end block as a nameless member.)
    must("mkdir gnu && tar -xf c.tar -C gnu s/text");
    EXPECT_EQ(decoded("gzip -dc", vorntest::read_file("gnu/s/text")), files["s/text"]);

    // vorn's restore gives the files back; verification passes.
    must("mkdir out");
    ASSERT_EQ(chdir("out"), 0);
    r = vorn({"xf", "../c.tar"});
    ASSERT_EQ(chdir(dir.c_str()), 0);
    ASSERT_EQ(r.status, 0) << r.out;
    for (const auto& [name, data] : files) EXPECT_EQ(vorntest::read_file("out/" + name), data) << name;
    r = vorn({"TTf", "c.tar"});
    EXPECT_EQ(r.status, 0) << r.out;
}

// The codec's stream over the whole of data, fed at once.
std::string stream_of(const std::string& data) {
    struct collect : vorn::lzw::output {
        bool write(const std::uint8_t* p, std::size_t n) override {
            bytes.append(reinterpret_cast<const char*>(p), n);
            return true;
        }
        std::string bytes;
    } out;
    std::unique_ptr<vorn::lzw::compressor> coder = vorn::lzw::compressor::create();
    coder->begin(out);
    coder->feed(reinterpret_cast<const std::uint8_t*>(data.data()), data.size());
    coder->finish();
    return out.bytes;
}

// Members of many pieces are compressed while the next piece is read: the
// member holds the very stream the codec gives for the whole file, at
// piece boundaries, across table clears, for streams that grow, and for
// a member after them (the coder's state is handed back whole).
TEST_F(Compress, MembersOfManyPiecesHoldTheCodecsStreamOfTheWholeFile) {
    constexpr std::size_t piece = 1 << 16;
    must("mkdir s");
    std::map<std::string, std::string> files = {
        {"s/a_one_piece_and_a_byte", text_like(piece + 1, 8)},
        {"s/b_whole_pieces", text_like(2 * piece, 9)},
        {"s/c_text_then_noise", text_like(3000000, 10) + pseudo_random(700000, 11) + text_like(500001, 12)},
        {"s/d_noise", pseudo_random(900000, 13)},
        {"s/e_small_after", text_like(20000, 14)},
    };
    for (const auto& [name, data] : files) vorntest::write_file(name, data);
    run_result r = vorn({"cnf", "c.tar", "s"});
    ASSERT_EQ(r.status, 0) << r.out;
    auto m = by_name(archive_test::read_archive(vorntest::read_file("c.tar")));
    for (const auto& [name, data] : files) {
        SCOPED_TRACE(name);
        ASSERT_EQ(m.count(name), 1u);
        EXPECT_EQ(m[name].compress_mark, compressed_mark);
        EXPECT_EQ(m[name].full_size, data.size());
        EXPECT_TRUE(m[name].data == stream_of(data)) << "the member's stream differs";
    }
}

TEST_F(Compress, CompressedMembersInATreeRestoreIdentical) {
    build_tree();
    run_result r = vorn({"cnf", "c.tar", "src"});
    ASSERT_EQ(r.status, 0) << r.out;
    archive a = archive_test::read_archive(vorntest::read_file("c.tar"));
    ASSERT_EQ(a.error, "");
    EXPECT_EQ(by_name(a)["src/sparse"].compress_mark, compressed_mark);
    must("mkdir out");
    ASSERT_EQ(chdir("out"), 0);
    r = vorn({"xf", "../c.tar"});
    ASSERT_EQ(chdir(dir.c_str()), 0);
    ASSERT_EQ(r.status, 0) << r.out;
    EXPECT_EQ(read_test::snapshot(dir + "/out/src"), read_test::snapshot(dir + "/src"));
}

TEST_F(Compress, FileThatShrinksWhileCompressedKeepsAConsistentSize) {
    // A sysfs attribute announces 4096 bytes and holds fewer; L 2 lets a
    // file of 8 blocks be compressed. Only attributes whose content stays
    // put while other tests run (no event counters).
    std::string shrinking;
    for (const char* f : {"/sys/kernel/profiling", "/sys/power/state"}) {
        struct stat st {};
        if (stat(f, &st) == 0 && S_ISREG(st.st_mode) && st.st_size == 4096 && !(st.st_mode & 0100)) {
            shrinking = f;
            break;
        }
    }
    if (shrinking.empty()) GTEST_SKIP() << "no sysfs attribute to read";
    std::string real = vorntest::read_file(shrinking);
    ASSERT_LT(real.size(), 4096u);
    run_result r = vorn({"cvnfL", "c.tar", "2", shrinking});
    EXPECT_EQ(r.status, 15) << r.out;
    EXPECT_TRUE(contains(r.out, "\nvorn: file " + shrinking + " has been shortened by " +
                                    std::to_string(4096 - real.size()) + " bytes!!\nAppropriate adjustments made!!\n"))
        << r.out;
    archive a = archive_test::read_archive(vorntest::read_file("c.tar"));
    ASSERT_EQ(a.members.size(), 1u) << a.error;
    EXPECT_EQ(a.members[0].compress_mark, compressed_mark);
    // The header tells the length the stream decodes to.
    EXPECT_EQ(a.members[0].full_size, real.size());
    EXPECT_TRUE(a.members[0].checksum_ok);
    EXPECT_EQ(decoded("gzip -dc", a.members[0].data), real);
}

TEST_F(Compress, NonSeekingArchiveGetsPlainMembers) {
    // Without a header rewrite the compressed length could not be stored.
    vorntest::write_file("doc.txt", text_like(40000, 7));
    run_result r = vorntest::sh("/usr/lib/vorn/bin/vorn cnf - doc.txt 2>/dev/null | cat > p.tar");
    archive a = archive_test::read_archive(vorntest::read_file("p.tar"));
    ASSERT_EQ(a.members.size(), 1u) << a.error << r.out;
    EXPECT_EQ(a.members[0].compress_mark, 0u);
    EXPECT_EQ(a.members[0].data, vorntest::read_file("doc.txt"));
}

}  // namespace
