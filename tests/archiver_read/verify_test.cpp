// Bit-level verification (TT) of an unchanged and of a changed tree: the
// marks on the output, the change report and the result codes.
#include <sys/stat.h>
#include <unistd.h>

#include "crafted_archive.h"
#include "read_fixture.h"
#include "tree_snapshot.h"

namespace read_test {
namespace {

using vorntest::read_file;
using vorntest::run_result;
using vorntest::write_file;

// Each test starts with a freshly built tree and arch.vorn made from it, then changes the disk
// side and verifies. The order in SetUp matters: the archive has to hold the tree before any
// change is made to it.
class Verify : public ReadTree {
protected:
    void SetUp() override {
        ReadTree::SetUp();
        build_tree();
        back_up("arch.vorn");
        env = {"CHANGEDIR=" + dir, "CHANGEFILE=changes"};
    }
    // The words after the archive name may be members or options such as -zSTOP; with none, the
    // whole archive is verified and the summary title lacks the word Selective.
    run_result verify(std::vector<std::string> names = {}) {
        std::vector<std::string> words = {"TTf", "arch.vorn"};
        words.insert(words.end(), names.begin(), names.end());
        return vorn(words, "", env);
    }
    std::vector<std::string> env;
};

TEST_F(Verify, UnchangedTreePasses) {
    run_result r = verify();
    EXPECT_EQ(r.status, 0) << r.out;
    EXPECT_EQ(r.out.rfind("VERIFYING  FILES...(Byte by Byte File Comparison)\n", 0), 0u) << r.out;
    EXPECT_NE(r.out.find(", 586 blocks  <V>\n"), std::string::npos) << r.out;
    EXPECT_NE(r.out.find("\nSUMMARY: Byte by Byte Verification\a\n"), std::string::npos) << r.out;
    EXPECT_NE(r.out.find("\t All files match using byte by byte comparison!!\n"), std::string::npos) << r.out;
    EXPECT_EQ(read_file(dir + "/changes"), "");
}

TEST_F(Verify, FlippedByteFailsWithItsKilobyte) {
    // The kilobyte is where the 512-byte block holding the byte ends (the
    // file's end for its last block), rounded up.
    const struct {
        // Byte 2999 lies in the block ending at 3072, which is kilobyte 3; byte 4196 in the one
        // ending at 4608, or 4.5 kilobytes, rounded up to 5. Byte 0 is in the first block and
        // 299999 in the last of the 586, so both ends of the file are covered.
        std::size_t byte;
        const char* kilobyte;
    } flips[] = {{2999, "3"}, {0, "1"}, {4196, "5"}, {20000, "20"}, {299999, "293"}};
    const std::string original = read_file("src/big.bin");
    for (const auto& flip : flips) {
        SCOPED_TRACE(flip.byte);
        std::string data = original;
        data[flip.byte] ^= 1;
        write_file("src/big.bin", data);
        // The write left the file with a new time. Setting it back keeps the case to a byte
        // difference; a newer file of the same size is marked as a date change, as plain.txt is in
        // ChangeReportOfEveryKind, and does not fail the run.
        must("touch -d @1600000000 src/big.bin");
        run_result r = verify();
        // Differing bytes give result 14, files left unchecked 13, and changed dates or sizes
        // alone 0.
        EXPECT_EQ(r.status, 14) << r.out;
        EXPECT_NE(r.out.find(", 586 blocks  <!Byte>\n"), std::string::npos) << r.out;
        EXPECT_NE(r.out.find("\t 1 file failed verification!!\n"), std::string::npos) << r.out;
        EXPECT_NE(r.out.find("\t See the file: '" + dir + "/changes' for details\n"), std::string::npos) << r.out;
        EXPECT_NE(r.out.find("\t Byte by Byte Verification FAILED!!\n"), std::string::npos) << r.out;
        std::string changes = read_file(dir + "/changes");
        // Of the three names of the inode, the one archived with the data is compared.
        EXPECT_NE(changes.find(std::string(", 586 blocks <!Byte>\n\t==> Bytes differ at kilobyte ") + flip.kilobyte +
                               "\n"),
                  std::string::npos)
            << changes;
    }
}

TEST_F(Verify, ALargeFileIsComparedWholeAtEveryRecordSize) {
    // A large file is read beside the archive in pieces of its own, which
    // the archive's spans straddle (or, with 1 MB records, hold several
    // of): a byte changed anywhere is found at its kilobyte.
    const std::size_t size = (3 << 20) + 1000;
    const std::string original = pseudo_random(size, 11);
    // The middle values sit on both sides of the 256 KB boundary and one block past 1 MB; the
    // outer ones are the first and the last byte of a file whose size is no multiple of 512.
    const std::size_t flips[] = {0, 262143, 262144, 1048576 + 513, size - 1};
    for (const char* factor : {"1", "20", "2048"}) {
        SCOPED_TRACE(factor);
        // The last flip of the previous factor is still on disk, so the original has to be put
        // back before the new archive is made.
        write_file("large.bin", original);
        must("touch -d @1600000000 large.bin");
        ASSERT_EQ(vorn({"cbf", factor, "large.vorn", "large.bin"}).status, 0);
        run_result r = vorn({"TTbf", factor, "large.vorn"}, "", env);
        EXPECT_EQ(r.status, 0) << r.out;
        EXPECT_NE(r.out.find("large.bin, 6146 blocks  <V>\n"), std::string::npos) << r.out;
        for (std::size_t byte : flips) {
            SCOPED_TRACE(byte);
            std::string data = original;
            data[byte] ^= 0x40;
            write_file("large.bin", data);
            must("touch -d @1600000000 large.bin");
            r = vorn({"TTbf", factor, "large.vorn"}, "", env);
            EXPECT_EQ(r.status, 14) << r.out;
            // For byte 262144 the block ends at 262656, giving kilobyte 257, while byte 262143
            // gives 256. For the last byte the block would end at 3146752, past the file, so min
            // takes the size 3146728 and the result is 3073.
            const std::size_t end = std::min(size, (byte / 512 + 1) * 512);
            EXPECT_NE(read_file(dir + "/changes").find("==> Bytes differ at kilobyte " +
                                                       std::to_string((end + 1023) / 1024) + "\n"),
                      std::string::npos)
                << read_file(dir + "/changes");
        }
    }
}

TEST_F(Verify, ADiskFileThatCannotBeReadIsNotChecked) {
    // A read of the disk file fails (a bad sector) in a small file, read
    // alongside the archive, and in a large one, read ahead of it: both
    // are reported alike, and the run goes on to the next member.
    write_file("small.bin", pseudo_random(200000, 12));
    write_file("large.bin", pseudo_random(3 << 20, 13));
    write_file("after.txt", "checked\n");
    // after.txt comes last so that its mark shows the run went on past the failed member. The
    // archive is made before the shim is loaded, so the backup itself reads without the forced
    // errors.
    ASSERT_EQ(vorn({"cf", "three.vorn", "small.bin", "large.bin", "after.txt"}).status, 0);
    // The failing offsets lie in the middle of each file: 100000 of 200000 bytes and 1572864 of
    // 3145728. The block counts are the sizes divided by 512 and rounded up, 390.6 to 391 and
    // exactly 6144.
    const struct {
        const char* fails;
        const char* line;
    } cases[] = {{"small.bin:100000", "small.bin, 391 blocks"}, {"large.bin:1572864", "large.bin, 6144 blocks"}};
    for (const auto& c : cases) {
        SCOPED_TRACE(c.line);
        std::vector<std::string> with = env;
        // The shim is preloaded into the verifying program to make the read fail.
        // verify_asan_link_order=0 lets an AddressSanitizer build start although another library
        // is loaded before its runtime, and detect_leaks=0 turns off the leak check at exit.
        with.insert(with.end(), {std::string("SHIM_READ_FAILS=") + c.fails, "SHIM_LOG=" + dir + "/shim.log",
                                 std::string("LD_PRELOAD=") + FAILING_CALLS_SHIM,
                                 "ASAN_OPTIONS=verify_asan_link_order=0:detect_leaks=0"});
        run_result r = vorn({"TTf", "three.vorn"}, "", with);
        EXPECT_NE(r.status, 0) << r.out;
        EXPECT_NE(r.out.find(std::string(c.line) +
                             " cannot access disk file because...Input/output error \n <!Not checked> <!Disk Error>\n"),
                  std::string::npos)
            << r.out;
        EXPECT_NE(r.out.find("after.txt, 1 blocks  <V>\n"), std::string::npos) << r.out;
        EXPECT_EQ(read_file(dir + "/changes"), std::string(c.line) +
                                                   " <!Not checked>\n\t==> Not checked because Input/output error\n"
                                                   "\t==> Hardware error while reading data from hard disk\n");
    }
    EXPECT_NE(read_file("shim.log"), "");
}

TEST_F(Verify, ABadSectorOfTheArchiveIsMetWhereItLies) {
    // The archive file is read ahead of the records asked for; a sector of
    // it that cannot be read is met by the record that holds it, once the
    // members before it are verified, as when records are read one by one.
    std::vector<std::string> words = {"cf", "bad.vorn"};
    // File i has i times 37000 bytes, so f1 takes 73 blocks, f2 145 and f3 217. With one header
    // block for each member, f3's data fills blocks 221 to 437 counted from 0, and byte 200000, in
    // block 390, belongs to it.
    for (int i = 1; i <= 6; ++i) {
        write_file("f" + std::to_string(i), pseudo_random(static_cast<std::size_t>(i) * 37000, 30 + i));
        words.push_back("f" + std::to_string(i));
    }
    ASSERT_EQ(vorn(words).status, 0);
    // The offset in the message is the start of the record that could not be read, here in steps
    // of 15 KB: byte 30000 lies in the record from 15K, 200000 in the one from 195K and 700000 in
    // the one from 675K. The member being read gets no verified mark, since its comparison was cut
    // short.
    const struct {
        const char* byte;
        const char* lines;
    } cases[] = {
        {"30000", "Comparison)\nf1, 73 blocks \nvorn: \aHard Error Reading bad.vorn at offset 15.0K\n"},
        {"200000", "Comparison)\nf1, 73 blocks  <V>\nf2, 145 blocks  <V>\nf3, 217 blocks \n"
                   "vorn: \aHard Error Reading bad.vorn at offset 195.0K\n"},
        {"700000", "f4, 290 blocks  <V>\nf5, 362 blocks  <V>\nf6, 434 blocks \n"
                   "vorn: \aHard Error Reading bad.vorn at offset 675.0K\n"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.byte);
        std::vector<std::string> with = env;
        with.insert(with.end(), {std::string("SHIM_READ_FAILS=bad.vorn:") + c.byte,
                                 std::string("LD_PRELOAD=") + FAILING_CALLS_SHIM,
                                 "ASAN_OPTIONS=verify_asan_link_order=0:detect_leaks=0"});
        run_result r = vorn({"TTf", "bad.vorn"}, "", with);
        EXPECT_EQ(r.status, 3) << r.out;
        EXPECT_NE(r.out.find(c.lines), std::string::npos) << r.out;
    }
}

TEST_F(Verify, ChangeReportOfEveryKind) {
    write_file("src/plain.txt", "HELLO\n");               // newer, same size
    write_file("src/odd", "ODD OWNERS\n");                // different, older
    // A disk file older than its archived copy is marked Clock, a newer one Date; the time 1000 is
    // far before the archived one.
    must("touch -d @1000 src/odd");
    write_file("src/deep/a/b/c/file", "deeper\n");        // other size
    must("touch -d @1600000000 src/deep/a/b/c/file");
    must("rm src/rel_link && ln -s elsewhere src/rel_link");
    run_result r = verify();
    std::string changes = read_file(dir + "/changes");
    EXPECT_NE(r.out.find("src/plain.txt, 1 blocks  <!Date>\n"), std::string::npos) << r.out;
    EXPECT_NE(r.out.find("src/odd, 1 blocks  <!Clock>\n"), std::string::npos) << r.out;
    EXPECT_NE(r.out.find("src/deep/a/b/c/file, 1 blocks  <!Size>\n"), std::string::npos) << r.out;
    EXPECT_NE(r.out.find("src/rel_link, 0 blocks \nSymbolic link to ===> plain.txt <!Symlink>\n"), std::string::npos)
        << r.out;
    EXPECT_NE(changes.find("src/plain.txt, 1 blocks <!Date> \n\t==> Archive   date: "), std::string::npos) << changes;
    EXPECT_NE(changes.find("src/odd, 1 blocks <!Clock>\n\t==> Archive   date: "), std::string::npos) << changes;
    EXPECT_NE(changes.find("src/deep/a/b/c/file, 1 blocks <!Size changed> \n"
                           "\t==> Disk file has been replaced by a different version or may be corrupt\n"
                           "\t==> Archive   size: 5 bytes\n\t==> Disk file size: 7 bytes\n"),
              std::string::npos)
        << changes;
    EXPECT_NE(changes.find("src/rel_link, 0 blocks <!Symlink>\n\t==> Archive symbolic link to --> plain.txt\n"
                           "\t==> Disk    symbolic link to --> elsewhere\n"),
              std::string::npos)
        << changes;
    // Date and size changes alone do not fail the run.
    EXPECT_EQ(r.status, 0) << r.out;
    EXPECT_NE(r.out.find("\t No integrity problems were encountered\n"), std::string::npos) << r.out;
}

TEST_F(Verify, FromAnotherDirectoryNothingIsChecked) {
    must("mkdir elsewhere");
    // Member names are relative, so from this empty directory src/plain.txt leads to no file,
    // while the archive is still reached through its own path.
    ASSERT_EQ(chdir("elsewhere"), 0);
    run_result r = vorn({"TTf", "../arch.vorn", "src/plain.txt", "src/odd"}, "", env);
    EXPECT_EQ(r.status, 13) << r.out;
    EXPECT_NE(r.out.find("\t NO FILES were actually checked!!\n"), std::string::npos) << r.out;
    EXPECT_NE(r.out.find("\nSUMMARY: Selective Byte by Byte Verification\a\n"), std::string::npos) << r.out;
}

// Directories and links are met but carry nothing to compare: a run that
// compared no file, or fewer files than it met, has not verified the archive.
TEST_F(Verify, UncheckedFilesFailTheRun) {
    must("mkdir elsewhere");
    ASSERT_EQ(chdir("elsewhere"), 0);
    run_result r = vorn({"TTf", "../arch.vorn"}, "", env);
    EXPECT_EQ(r.status, 13) << r.out;
    EXPECT_NE(r.out.find("\t NO FILES were actually checked!!\n"), std::string::npos) << r.out;
    EXPECT_EQ(r.out.find("No integrity problems"), std::string::npos) << r.out;
    // verify() names arch.vorn without a path, so the second half needs the tree's directory
    // again.
    ASSERT_EQ(chdir(".."), 0);

    must("rm src/plain.txt");
    r = verify();
    EXPECT_EQ(r.status, 13) << r.out;
    EXPECT_NE(r.out.find("src/plain.txt, 1 blocks  <!Not checked>\n"), std::string::npos) << r.out;
    EXPECT_NE(r.out.find("\t 1 file was not checked for various reasons\n"), std::string::npos) << r.out;
    EXPECT_NE(r.out.find("\t Byte by Byte Verification FAILED!!\n"), std::string::npos) << r.out;
    EXPECT_EQ(r.out.find("No integrity problems"), std::string::npos) << r.out;
    EXPECT_NE(read_file(dir + "/changes").find("src/plain.txt, 1 blocks <!Not checked>\n"
                                               "\t==> Not checked because No such file or directory\n"),
              std::string::npos);
}

TEST_F(Verify, StopWordEndsWhenEveryNameWasMet) {
    // Meeting both names ends the run with success. In the second run src/missing is never met, so
    // it is reported as not found and the run fails, although src/plain.txt was there.
    run_result r = verify({"-zSTOP", "src/plain.txt", "src/odd"});
    EXPECT_EQ(r.status, 0) << r.out;
    EXPECT_NE(r.out.find("***>  All requested files have been encountered  <*** \n"), std::string::npos) << r.out;
    EXPECT_NE(r.out.find("\t 2 files were encountered\n"), std::string::npos) << r.out;

    r = verify({"-zSTOP", "src/plain.txt", "src/missing"});
    EXPECT_EQ(r.status, 13) << r.out;
    EXPECT_NE(r.out.find("\t 1 specified file was not found on tape!!\n"), std::string::npos) << r.out;
}

TEST_F(Verify, NoChangeFileNamesDevNull) {
    // The rewrite gives the run a change to report. The environment passed below takes the place
    // of env, so CHANGEDIR is not among the settings and NONE alone stands for the report.
    write_file("src/plain.txt", "HELLO\n");
    run_result r = vorn({"TTf", "arch.vorn"}, "", {"CHANGEFILE=NONE"});
    EXPECT_NE(r.out.find("\t See the file: '/dev/null' for details\n"), std::string::npos) << r.out;
}

TEST_F(Verify, CompressedMemberIsDecodedAgainstTheDisk) {
    std::string text;
    for (int i = 0; i < 3000; ++i) text += "line " + std::to_string(i) + "\n";
    crafted_member m;
    m.name = "comp.txt";
    m.data = compress_stream(text);
    m.full_size = text.size();
    m.compressed = true;
    write_file("comp.vorn", craft_archive({m}));
    write_file("comp.txt", text);
    must("touch -d @1700000000 comp.txt");
    run_result r = vorn({"TTf", "comp.vorn"}, "", env);
    EXPECT_EQ(r.status, 0) << r.out;
    EXPECT_NE(r.out.find("(compressed) <V>"), std::string::npos) << r.out;

    text[5000] = '#';
    write_file("comp.txt", text);
    must("touch -d @1700000000 comp.txt");
    r = vorn({"TTf", "comp.vorn"}, "", env);
    EXPECT_EQ(r.status, 14) << r.out;
    EXPECT_NE(read_file(dir + "/changes").find("\t==> Bytes differ at kilobyte 5\n"), std::string::npos);
}

// A damaged header ends a verification run in background mode (recovery
// declined): the summary says where checking stopped and fails the run,
// whatever was verified before the damage.
TEST_F(Verify, ADamagedHeaderSaysWhereCheckingStopped) {
    const std::string archive = read_file("arch.vorn");
    std::vector<size_t> headers;  // the members' headers, in archive order
    // Headers lie on 512-byte boundaries and begin with the member's name, so it is enough to look
    // at the start of each block.
    for (size_t at = 0; at + 512 <= archive.size(); at += 512)
        if (archive.compare(at, 4, "src/") == 0 || archive.compare(at, 4, "src\0") == 0) headers.push_back(at);
    ASSERT_GE(headers.size(), 3u);
    // The name runs up to its null byte. It belongs to headers[1], the last one before the damaged
    // headers[2], and is what the summary line has to give.
    const std::string before_damage(archive, headers[1], archive.find('\0', headers[1]) - headers[1]);
    struct damage_case {
        size_t header;
        std::string line;
    } cases[] = {
        {headers[0], "\t Checking STOPPED at a damaged first header: no member was checked\n"},
        {headers[2], "\t Checking STOPPED at a damaged header after " + before_damage +
                         ": the members after it were NOT checked\n"},
    };
    for (const auto& c : cases) {
        std::string bytes = archive;
        bytes[c.header + 10] ^= 0x55;  // inside the name: the checksum no longer matches
        write_file("bad.vorn", bytes);
        const run_result r = vorn({"TTf", "bad.vorn", "-zBG"}, "", env);
        EXPECT_EQ(r.status, 13) << r.out;
        const size_t summary = r.out.find("\nSUMMARY: Byte by Byte Verification");
        ASSERT_NE(summary, std::string::npos) << r.out;
        // The search begins at the summary, so a mention of the stop earlier in the output does
        // not count.
        EXPECT_NE(r.out.find(c.line, summary), std::string::npos) << r.out;
    }
}

}  // namespace
}  // namespace read_test
