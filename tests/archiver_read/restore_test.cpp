// Restores end to end: the built vorn backs up a real tree and restores it
// in every mode; the restored tree is compared entry by entry (contents,
// modes, owners, times, link targets, names sharing an inode).
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include "../archiver/vorn_run.h"
#include "read_fixture.h"
#include "tree_snapshot.h"

namespace read_test {
namespace {

using vorntest::read_file;
using vorntest::run_result;
using vorntest::write_file;

class Restore : public ReadTree {
protected:
    void SetUp() override {
        ReadTree::SetUp();
        build_tree();
        back_up("arch.vorn");
        original = snapshot("src");
    }
    std::string original;
};

TEST_F(Restore, IntoEmptyDirectoryIsIdenticalToTheSource) {
    ASSERT_EQ(mkdir("out", 0755), 0);
    run_result r = vorn({"xvf", "arch.vorn", "-zWHERE=out"});
    EXPECT_EQ(r.status, 0) << r.out;
    EXPECT_EQ(snapshot("out/src"), original);
    EXPECT_NE(r.out.find("\nWill link to --> src/"), std::string::npos) << r.out;
    EXPECT_NE(r.out.find("\nFILES successfully restored: "), std::string::npos) << r.out;
    struct stat st {};
    ASSERT_EQ(stat("out/src/setuid", &st), 0);
    EXPECT_EQ(st.st_mode & 07777, 04755u);
    EXPECT_EQ(st.st_uid, 1234u);
}

TEST_F(Restore, WithoutFilesMadeWithoutANameOrWithoutLinkingTheirDescriptor) {
    // Where the system makes no file without a name, or refuses to link
    // the descriptor of one, files are still made whole before they get
    // their names: into an empty directory, and again over what the first
    // restore made (every name is then taken).
    const char* refusals[] = {"SHIM_NO_TMPFILE=1", "SHIM_NO_EMPTY_PATH=1"};
    for (const char* refusal : refusals) {
        SCOPED_TRACE(refusal);
        must("rm -rf out shim.log && mkdir out");
        const std::vector<std::string> env = {refusal, "SHIM_LOG=" + dir + "/shim.log",
                                              std::string("LD_PRELOAD=") + FAILING_CALLS_SHIM,
                                              "ASAN_OPTIONS=verify_asan_link_order=0:detect_leaks=0"};
        for (int round = 0; round < 2; ++round) {
            run_result r = vorn({"xf", "arch.vorn", "-zWHERE=out"}, "", env);
            EXPECT_EQ(r.status, 0) << r.out;
            EXPECT_EQ(snapshot("out/src"), original) << round;
            EXPECT_EQ(vorntest::sh("ls -A out").out, "src\n");
        }
        EXPECT_NE(read_file("shim.log"), "") << "the refusal was never met";
    }
}

TEST_F(Restore, AnArchiveOnStandardInputIsReadNoFurtherThanItsEnd) {
    // A file given as standard input is shared with what runs after: the
    // bytes after the archive's last record stay for the next reader.
    must("cat arch.vorn > both && echo TRAILER >> both && mkdir out");
    run_result r = vorntest::sh("cd '" + dir + "/out' && { /usr/lib/vorn/bin/vorn xf - >/dev/null 2>&1; echo $?; cat; } < ../both");
    EXPECT_EQ(r.out.rfind("0\n", 0), 0u) << r.out.substr(0, 200);
    ASSERT_GE(r.out.size(), 10u);
    EXPECT_EQ(r.out.substr(r.out.size() - 8), "TRAILER\n");
    EXPECT_EQ(snapshot("out/src"), original);
}

TEST_F(Restore, CompressedMembersOfASeekingArchiveRestoreIdentically) {
    run_result r = vorn({"cvnf", "packed.vorn", "src"});
    ASSERT_EQ(r.status, 0) << r.out;
    r = vorn({"tf", "packed.vorn"});
    EXPECT_NE(r.out.find("(compressed) "), std::string::npos) << r.out;
    ASSERT_EQ(mkdir("out", 0755), 0);
    r = vorn({"xf", "packed.vorn", "-zWHERE=out"});
    EXPECT_EQ(r.status, 0) << r.out;
    EXPECT_EQ(snapshot("out/src"), original);
    r = vorn({"TTf", "packed.vorn"}, "", {"CHANGEDIR=" + dir});
    EXPECT_EQ(r.status, 0) << r.out;
}

TEST_F(Restore, AbsoluteNamesGoBackInPlaceAndWithAUnderTheCurrentDirectory) {
    run_result r = vorn({"cvf", "abs.vorn", dir + "/src"});
    ASSERT_EQ(r.status, 0) << r.out;
    must("rm -rf '" + dir + "/src'");
    r = vorn({"xf", "abs.vorn"});
    EXPECT_EQ(r.status, 0) << r.out;
    EXPECT_EQ(snapshot(dir + "/src"), original);

    must("mkdir rel");
    ASSERT_EQ(chdir("rel"), 0);
    r = vorn({"xAf", "../abs.vorn"});
    EXPECT_EQ(r.status, 0) << r.out;
    EXPECT_EQ(snapshot("." + dir + "/src"), original);
}

TEST_F(Restore, NonDestructiveKeepsEveryExistingName) {
    must("mkdir out && cd out && " + std::string("/usr/lib/vorn/bin/vorn xf ../arch.vorn >/dev/null"));
    write_file("out/src/plain.txt", "changed\n");
    must("rm out/src/big.bin out/src/empty && ln -s missing out/src/empty");
    run_result r = vorn({"xNf", "arch.vorn", "-zWHERE=out"});
    EXPECT_EQ(r.status, 0) << r.out;
    EXPECT_EQ(read_file("out/src/plain.txt"), "changed\n");
    EXPECT_EQ(read_file("out/src/big.bin"), pseudo_random(300000, 7));
    struct stat st {};
    ASSERT_EQ(lstat("out/src/empty", &st), 0);
    EXPECT_TRUE(S_ISLNK(st.st_mode)) << "a dangling symbolic link counts as an existing name";
}

TEST_F(Restore, UpdateReplacesOnlyOlderFiles) {
    must("mkdir out && cd out && /usr/lib/vorn/bin/vorn xf ../arch.vorn >/dev/null");
    write_file("out/src/plain.txt", "newer on disk\n");                 // mtime now: newer
    write_file("out/src/big.bin", "older on disk\n");
    must("touch -d @1000 out/src/big.bin");
    run_result r = vorn({"xUf", "arch.vorn", "-zWHERE=out"});
    EXPECT_EQ(r.status, 0) << r.out;
    EXPECT_EQ(read_file("out/src/plain.txt"), "newer on disk\n");
    EXPECT_EQ(read_file("out/src/big.bin"), pseudo_random(300000, 7));
}

TEST_F(Restore, DateWordsSelectByModificationTime) {
    write_file("reference", "");
    must("touch -d @1550000000 reference && mkdir after before");
    run_result r = vorn({"xf", "arch.vorn", "-zWHERE=after", "-zDATE=" + dir + "/reference", "src/plain.txt", "src/odd"});
    EXPECT_EQ(r.status, 15) << r.out;   // plain.txt is older: not restored
    EXPECT_EQ(read_file("after/src/odd"), "odd owners\n");
    EXPECT_EQ(access("after/src/plain.txt", F_OK), -1);
    r = vorn({"xf", "arch.vorn", "-zWHERE=before", "-zDATEBEFORE=" + dir + "/reference", "src/plain.txt"});
    EXPECT_EQ(r.status, 0) << r.out;
    EXPECT_EQ(read_file("before/src/plain.txt"), "hello\n");
}

TEST_F(Restore, InteractiveRenameRestoresUnderTheNewName) {
    must("mkdir -p out/src");
    write_file("out/src/plain.txt", "keep me\n");
    run_result r = vorn({"xNwf", "arch.vorn", "-zWHERE=out", "src/plain.txt"}, "r\n~/renamed.txt\ny\n");
    EXPECT_EQ(r.status, 0) << r.out;
    EXPECT_EQ(read_file("out/src/plain.txt"), "keep me\n");
    EXPECT_EQ(read_file("out/src/renamed.txt"), "hello\n");
    EXPECT_NE(r.out.find("^--> About to overwrite file!!"), std::string::npos) << r.out;
    EXPECT_NE(r.out.find("For example: ~/apple would restore /usr/tmp/banana as /usr/tmp/apple\n"), std::string::npos);
    EXPECT_NE(r.out.find("\nRestoring: src/plain.txt as --> src/renamed.txt\n"), std::string::npos) << r.out;
}

TEST_F(Restore, InteractiveOverwriteReplacesTheFile) {
    must("mkdir -p out/src");
    write_file("out/src/plain.txt", "old\n");
    run_result r = vorn({"xNwf", "arch.vorn", "-zWHERE=out", "src/plain.txt"}, "o\n");
    EXPECT_EQ(r.status, 0) << r.out;
    EXPECT_EQ(read_file("out/src/plain.txt"), "hello\n");
}

TEST_F(Restore, ConfirmEachMember) {
    must("mkdir yes no");
    run_result r = vorn({"xwf", "arch.vorn", "-zWHERE=yes", "src/plain.txt"}, "y\n");
    EXPECT_EQ(r.status, 0) << r.out;
    EXPECT_NE(r.out.find("src/plain.txt, 1 blocks <?>\nRestore it? (y/n): "), std::string::npos) << r.out;
    EXPECT_EQ(read_file("yes/src/plain.txt"), "hello\n");
    r = vorn({"xwf", "arch.vorn", "-zWHERE=no", "src/plain.txt"}, "\n");   // the default is n
    EXPECT_EQ(r.status, 15) << r.out;
    EXPECT_EQ(access("no/src/plain.txt", F_OK), -1);
}

TEST_F(Restore, FlatAndTrimmedNames) {
    run_result r = vorn({"xf", "arch.vorn", "-zWHERE=flat", "-zFLAT", "src/deep/a/b/c/file", "src/plain.txt"});
    EXPECT_EQ(r.status, 2) << "the WHERE directory must exist\n" << r.out;
    must("mkdir flat trim");
    r = vorn({"xf", "arch.vorn", "-zWHERE=flat", "-zFLAT", "src/deep/a/b/c/file", "src/plain.txt"});
    EXPECT_EQ(r.status, 0) << r.out;
    EXPECT_EQ(read_file("flat/file"), "deep\n");
    EXPECT_EQ(read_file("flat/plain.txt"), "hello\n");

    r = vorn({"xf", "arch.vorn", "-zWHERE=trim", "-zTRIM8", "src/alphabetical_directory/file_with_long_name"});
    EXPECT_EQ(r.status, 0) << r.out;
    EXPECT_EQ(read_file("trim/src/alphabet/file_wit"), "trim me\n");
}

TEST_F(Restore, RequestedNamesAndTheStopWord) {
    must("mkdir out");
    run_result r = vorn({"xvf", "arch.vorn", "-zWHERE=out", "-zSTOP", "src/plain.txt", "src/odd"});
    EXPECT_EQ(r.status, 0) << r.out;
    EXPECT_NE(r.out.find("                ***>  All requested files found  <*** \n"), std::string::npos) << r.out;
    EXPECT_EQ(read_file("out/src/odd"), "odd owners\n");

    // -zALL_FILES after -zSTOP searches the whole archive again.
    r = vorn({"xvf", "arch.vorn", "-zWHERE=out", "-zSTOP", "-zALL_FILES", "src/plain.txt", "src/odd"});
    EXPECT_EQ(r.status, 0) << r.out;
    EXPECT_EQ(r.out.find("All requested files found"), std::string::npos) << r.out;

    r = vorn({"xvf", "arch.vorn", "-zWHERE=out", "src/not-there"});
    EXPECT_EQ(r.status, 15) << r.out;
    EXPECT_NE(r.out.find("\nWARNING: 1 file NOT restored!\a\nFiles Requested: 1\t\tFiles Restored:  0\n"),
              std::string::npos)
        << r.out;
}

TEST_F(Restore, HardLinkWhoseTargetWasNotRestored) {
    must("mkdir out");
    // Only the second name of the inode: its target is not on disk.
    run_result r = vorn({"xvf", "arch.vorn", "-zWHERE=out", "src/deep/hard3"});
    if (r.out.find("Will link to --> ") == std::string::npos) GTEST_SKIP() << "hard3 was archived first";
    EXPECT_NE(r.out.find("You must restore "), std::string::npos) << r.out;
    EXPECT_EQ(r.status, 15) << r.out;
}

TEST_F(Restore, ExistingSymlinkIsReplacedNotWrittenThrough) {
    must("mkdir -p out/src victim");
    write_file("victim/plain.txt", "victim\n");
    must("ln -s ../../victim/plain.txt out/src/plain.txt");
    run_result r = vorn({"xf", "arch.vorn", "-zWHERE=out", "src/plain.txt"});
    EXPECT_EQ(r.status, 0) << r.out;
    EXPECT_EQ(read_file("victim/plain.txt"), "victim\n");
    struct stat st {};
    ASSERT_EQ(lstat("out/src/plain.txt", &st), 0);
    EXPECT_TRUE(S_ISREG(st.st_mode));
    EXPECT_EQ(read_file("out/src/plain.txt"), "hello\n");
}

TEST_F(Restore, MadeParentsAreNotWorldWritable) {
    must("mkdir out");
    run_result r = vorn({"xf", "arch.vorn", "-zWHERE=out", "src/deep/a/b/c/file"});
    EXPECT_EQ(r.status, 0) << r.out;
    for (const char* d : {"out/src", "out/src/deep", "out/src/deep/a/b/c"}) {
        struct stat st {};
        ASSERT_EQ(stat(d, &st), 0) << d;
        EXPECT_EQ(st.st_mode & 0002, 0u) << d;
    }
}

TEST_F(Restore, ArchiveMadeByGnuTarInTheClassicFormat) {
    must("tar --format=v7 -b 20 -cf gnu.tar src/plain.txt src/deep src/rel_link src/big.bin src/hard2 src/odd");
    must("mkdir out");
    run_result r = vorn({"xvfb", "gnu.tar", "20", "-zWHERE=out"});
    EXPECT_EQ(r.status, 0) << r.out;
    must("mkdir only && cd src && cp -a --parents plain.txt deep rel_link big.bin hard2 odd ../only");
    std::string want = snapshot("only"), got = snapshot("out/src");
    EXPECT_EQ(got, want);
}

// GNU tar pads its archives to its own records (20 blocks by default): read
// with another record size from a file or a pipe, the archive ends in a
// short record, which holds the last members whole. A pipe archive cut
// inside a member is still an error.
TEST_F(Restore, ArchiveEndingInAShortRecordReadsToTheEnd) {
    must("mkdir g");
    write_file("g/first", pseudo_random(50000, 5));
    write_file("g/last", pseudo_random(13893, 6));
    must("tar -b 20 -cf gnu20.tar g && tar -b 7 -cf gnu7.tar g");
    struct source { const char* label; std::string list, restore; };
    source sources[] = {
        {"file, 30-block records", "tvf gnu20.tar", "cd out && " + std::string(archive_test::vorn_path) + " xf ../gnu20.tar"},
        {"pipe, 10-block records", "tvf - <gnu7.tar", "cd out && " + std::string(archive_test::vorn_path) + " xf - <../gnu7.tar"},
    };
    for (const source& s : sources) {
        SCOPED_TRACE(s.label);
        run_result list = vorntest::sh(std::string(archive_test::vorn_path) + " " + s.list);
        EXPECT_EQ(list.status, 0) << list.out;
        EXPECT_NE(list.out.find("g/last, 28 blocks"), std::string::npos) << list.out;
        must("rm -rf out && mkdir out");
        run_result x = vorntest::sh(s.restore);
        EXPECT_EQ(x.status, 0) << x.out;
        EXPECT_EQ(read_file("out/g/last"), read_file("g/last"));
        EXPECT_EQ(read_file("out/g/first"), read_file("g/first"));
        EXPECT_EQ(snapshot("out/g"), snapshot("g"));
    }

    std::string cut = read_file("gnu7.tar");
    write_file("cut.tar", cut.substr(0, 512 * 40));   // inside the data of g/first
    run_result r = vorntest::sh(std::string(archive_test::vorn_path) + " tf - <cut.tar");
    EXPECT_EQ(r.status, 3) << r.out;
}

// Headers of other tar programs that this format does not know (GNU long
// names and links, extended headers, volume labels) are never written as
// files, and a member whose full name one of them held is not written under
// its cut name: both are reported and the run ends with 15.
TEST_F(Restore, MembersOfUnknownTypesAreReportedNotWritten) {
    std::string long_name = "u/" + std::string(120, 'd');
    must("mkdir u && echo long >" + long_name + " && echo plain >u/plain && ln -s " + std::string(120, 't') +
         " u/longlink");
    struct archive_case { const char* label; std::string tar; std::vector<std::string> refused; };
    archive_case cases[] = {
        {"gnu", "tar --format=gnu -cf a.tar u/plain " + long_name + " u/longlink", {long_name, "u/longlink"}},
        {"pax", "tar --format=pax -cf a.tar u/plain " + long_name, {long_name}},
        {"label", "tar --format=gnu -V mylabel -cf a.tar u/plain", {"mylabel"}},
    };
    for (const archive_case& c : cases) {
        SCOPED_TRACE(c.label);
        must("rm -rf out a.tar && mkdir out && " + c.tar);
        run_result r = vorn({"xf", "a.tar", "-zWHERE=out"});
        EXPECT_EQ(r.status, 15) << r.out;
        for (const std::string& name : c.refused)
            EXPECT_NE(r.out.find("WARNING - " + name.substr(0, 100)), std::string::npos) << r.out;
        EXPECT_EQ(read_file("out/u/plain"), "plain\n") << "the member after a header of times only is whole";
        // Nothing else was written: no header as a file, no cut name.
        run_result files = vorntest::sh("cd out && find . ! -type d");
        EXPECT_EQ(files.out, "./u/plain\n");
    }
}

// The POSIX form of other tar programs keeps the head of a long name in a
// prefix field: the member restores under its whole name, not its tail.
TEST_F(Restore, PosixHeadersGiveTheWholeLongName) {
    std::string deep = "p/" + std::string(60, 'd') + "/" + std::string(60, 'e');
    std::string file = deep + "/" + std::string(90, 'f');
    must("mkdir -p " + deep + " && echo deep >" + file + " && ln -s " + std::string(90, 'f') + " " + deep + "/link");
    must("mkdir out && tar --format=ustar -cf a.tar p");
    run_result r = vorn({"xf", "a.tar", "-zWHERE=out"});
    EXPECT_EQ(r.status, 0) << r.out;
    EXPECT_EQ(read_file("out/" + file), "deep\n");
    EXPECT_EQ(snapshot("out/p"), snapshot("p"));
}

TEST_F(Restore, VolumesChangedByScript) {
    write_file("f1", pseudo_random(150000, 1));
    write_file("f2", pseudo_random(90000, 2));
    write_file("f3", "small\n");
    for (const char* key : {"cvfk", "cvnfk"}) {
        must("rm -f vol*.tar && rm -rf out && mkdir out");
        run_result r = vorn({key, "vol.tar", "100", "f1", "f2", "f3"}, "", {"SWITCH_VOL_CMD=mv vol.tar vol%v.tar"});
        ASSERT_EQ(r.status, 0) << r.out;
        // The last volume keeps the device name; before it vol1.tar, vol2.tar, ...
        must("n=1; while [ -e vol$n.tar ]; do n=$((n+1)); done; mv vol.tar vol$n.tar && cp vol1.tar vol.tar");
        std::string next = "SWITCH_VOL_CMD=n=%v; cp " + dir + "/vol$((n+1)).tar " + dir + "/vol.tar";
        r = vorn({"xvfk", dir + "/vol.tar", "100", "-zWHERE=out"}, "", {next});
        EXPECT_EQ(r.status, 0) << key << "\n" << r.out;
        EXPECT_EQ(read_file("out/f1"), read_file("f1")) << key;
        EXPECT_EQ(read_file("out/f2"), read_file("f2")) << key;
        EXPECT_EQ(read_file("out/f3"), "small\n") << key;
        must("cp vol1.tar vol.tar");
        r = vorn({"TTfk", dir + "/vol.tar", "100"}, "", {next});
        EXPECT_EQ(r.status, 0) << key << "\n" << r.out;
        EXPECT_NE(r.out.find("All files match using byte by byte comparison!!"), std::string::npos) << r.out;
    }
}

TEST_F(Restore, DiskThatFillsWhileAFileIsWrittenEndsTheRunLeavingNothing) {
    // 40 KiB in 15 KiB records: the data comes in three spans, the last
    // from 30,208 bytes on. A disk full inside the data is phase 1, inside
    // the last span phase 2; either way no partial file is left.
    write_file("big", pseudo_random(40960, 3));
    write_file("after", "never restored\n");
    run_result r = vorn({"cf", "two.vorn", "big", "after"});
    ASSERT_EQ(r.status, 0) << r.out;
    struct fill_case {
        const char* size;
        int phase;
    } cases[] = {{"8k", 1}, {"36k", 2}};
    for (const fill_case& c : cases) {
        SCOPED_TRACE(c.size);
        must(std::string("mkdir -p full && mount -t tmpfs -o size=") + c.size + " tmpfs full");
        r = vorn({"xf", "two.vorn", "-zWHERE=full"});
        EXPECT_EQ(r.status, 7) << r.out;
        EXPECT_NE(r.out.find("vorn: big: Serious ERROR restoring data in Phase " + std::to_string(c.phase) +
                             " because...No space left on device"),
                  std::string::npos)
            << r.out;
        run_result left = vorntest::run({"/bin/sh", "-c", "ls -A full"});
        EXPECT_EQ(left.out, "");
        must("umount full");
    }
}

TEST_F(Restore, ARunKilledWhileAFileIsWrittenLeavesNothingUnderAnyName) {
    // The archive comes through a pipe that stops in the middle of the
    // file's data: the run holds the file it is writing, half written,
    // when it is killed. Nothing may be left of it, under its own name or
    // any other (a kill gives no clean-up a chance to run).
    write_file("big", pseudo_random(3 << 20, 7));
    ASSERT_EQ(vorn({"cf", "big.vorn", "big"}).status, 0);
    must("mkfifo feed && mkdir out");
    run_result r = vorntest::sh(
        "cd " + dir + " && { ( cd out && exec " + std::string("/usr/lib/vorn/bin/vorn") +
        " xf ../feed >../log 2>&1 ) & pid=$!; exec 3>feed; head -c 1048576 big.vorn >&3; "
        // Until the run holds a file of out/ open (a guard, not a pause).
        "i=0; until ls -l /proc/$pid/fd 2>/dev/null | grep -q \"$PWD/out/\" || [ $i -gt 2400 ]; do "
        "i=$((i+1)); sleep 0.05; done; ls -l /proc/$pid/fd | grep -c \"$PWD/out/\"; "
        "kill -KILL $pid; wait $pid; echo \"exit=$?\"; exec 3>&-; ls -A out; }");
    EXPECT_EQ(r.out, "1\nexit=137\n") << r.out << read_file("log");
}

}  // namespace
}  // namespace read_test
