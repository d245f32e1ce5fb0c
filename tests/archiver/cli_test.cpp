// The command line: bad letters and values, the device table, devices
// that cannot be opened or fill up, and the documented exit codes.
#include <gtest/gtest.h>
#include <sys/stat.h>
#include <unistd.h>

#include "testsupport.h"
#include "vorn_run.h"

using archive_test::vorn;
using vorntest::run_result;

namespace {

// Gives each test a fresh directory with a ten-byte file and an empty one. The working directory
// belongs to the whole process, so the relative names in the tests, and those handed to vorn,
// resolve there.
class Cli : public ::testing::Test {
protected:
    void SetUp() override {
        dir = vorntest::make_temp_dir();
        // Must succeed before the files are written, or they would land in whatever directory was
        // current.
        ASSERT_EQ(chdir(dir.c_str()), 0);
        vorntest::write_file("file", "some data\n");
        vorntest::write_file("empty", "");
    }
    std::string dir;
};

}  // namespace

// Each row runs vorn once and wants an exact exit status plus a piece of text. The statuses tell
// causes apart: 1 for a bad command line or a missing archive, 5 for a name list that cannot be
// opened, 3 for an archive that exists but is empty.
TEST_F(Cli, BadInputGetsItsMessageAndExitCode) {
    // The number rows cover zero, negative, too large and trailing letters: "20x" must be refused,
    // not read as 20.
    struct { std::vector<std::string> words; int status; const char* text; } cases[] = {
        {{}, 1, "vorn -{MIcCrxNUtTP} [vVfbehnkslLpmGEFZSdaR0-99AwXq] [tape] [blocksize] files...\n\n"},
        {{"cvfj", "x.tar", "file"}, 1, "vorn: j: unknown option\n"},
        {{"cuf", "x.tar", "file"}, 1, "vorn: option u is not supported in this version\n"},
        {{"cvfb", "x.tar", "0", "file"}, 1, "vorn: Invalid 'b' blocksize==> 0\n"},
        {{"cvfb", "x.tar", "4194304", "file"}, 1, "vorn: Invalid 'b' blocksize==> 4194304\n"},
        {{"cvfb", "x.tar", "20x", "file"}, 1, "vorn: Invalid 'b' blocksize==> 20x\n"},
        {{"cvfk", "x.tar", "-12", "file"}, 1, "vorn: Invalid volume size==> -12\n"},
        {{"cvfg", "x.tar", "0", "file"}, 1, "vorn: Invalid 'g' group number==> 0\n"},
        {{"cvfd", "x.tar", "-1", "file"}, 1, "vorn: Invalid 'd' Directory depth limit==> -1\n"},
        {{"cvfL", "x.tar", "0", "file"}, 1, "vorn: Invalid 'L' limit==> 0\n"},
        {{"cvE"}, 1, "vorn: Too many 'E's in option list \n"},
        {{"cvf"}, 1, "vorn: option 'f' needs an argument word\n"},
        {{"cvf", "x.tar"}, 1, "\nWhat files did you want to backup\a?\n(No file names were given!)\n"},
        {{"cvff", "x.tar", "x.tar", "file"}, 1, "\nvorn: You cannot use two drives with the same name\n"},
        {{"cvfF", "x.tar", "/nonexistent", "file"}, 5, "Using file \"/nonexistent\" for file names to archive\nCannot open...\n"},
        {{"cvf", "x.tar", "-zDATE=123", "file"}, 1, "\nYou have specified the date incorectly\n-zDATE=10/4/1998-10:30\n"},
        {{"-zVERS"}, 0, "Version      : Vornsafe\t02.03.01\t05/14/01\n"},
        {{"tvf", "/nonexistent.tar"}, 1, "\nvorn: Improper device (floppy/tape/other driver) specified '/nonexistent.tar'\n"},
        {{"tvf", "empty"}, 3, "\nvorn: NO DATA can be found on this volume!!\n"},
    };
    for (const auto& c : cases) {
        run_result r = vorn(c.words);
        std::string shown;
        // The joined words label a failure, since the rows share the same two checks.
        for (const auto& w : c.words) shown += w + " ";
        EXPECT_EQ(r.status, c.status) << shown << r.out;
        // Messages of the command line come before standard error is
        // joined to standard output.
        std::string all = r.err + r.out;
        // The text may stand anywhere in either stream, so a row does not say which stream carries
        // it.
        EXPECT_NE(all.find(c.text), std::string::npos) << shown << "\n" << all;
    }
    // e without a volume size: on standard error.
    run_result r = vorn({"cvfe", "x.tar", "file"});
    // Checked outside the table because here the stream matters: the message has to be in standard
    // error alone.
    EXPECT_EQ(r.status, 1);
    EXPECT_NE(r.err.find("'P' or 'e' options must have volume size specified with 'k' option"), std::string::npos);
    // k 0 is a size word, for a medium whose size is unknown.
    r = vorn({"cvfke", "x.tar", "0", "file"});
    EXPECT_EQ(r.status, 0) << r.err << r.out;
}

TEST_F(Cli, ZWordsAreEchoedAndRecognisedByTheirPrefix) {
    // "BGX" passes as BG because its beginning matches, while "NODIRX" is turned down although it
    // begins with NODIR. An unknown z word is only reported: the run goes on and ends with 0.
    run_result r = vorn({"cvf", "x.tar", "-zBGX", "-zNODIRX", "-zNODIR", "file"});
    EXPECT_EQ(r.status, 0) << r.out;
    EXPECT_NE(r.err.find("Special '-z' option: \"BGX\"\n"), std::string::npos) << r.out;
    EXPECT_NE(r.err.find("Running as a background task\n"), std::string::npos) << r.err;
    EXPECT_NE(r.err.find("Special '-z' option: \"NODIRX\" - \aNot recognized or implemented!\n"), std::string::npos);
    EXPECT_NE(r.err.find("Special '-z' option: \"NODIR\" - No directory permissions\n"), std::string::npos);
}

TEST_F(Cli, ArgumentWordsFollowTheOrderOfTheLetters) {
    // Words are handed out in the order of the letters: b comes before f, so "20" is the block
    // factor and "x.tar" the archive. The loop below has the letters as "fb" and therefore the
    // words the other way round.
    run_result r = vorn({"cvbf", "20", "x.tar", "file"});
    ASSERT_EQ(r.status, 0) << r.out;
    struct stat st {};
    ASSERT_EQ(stat("x.tar", &st), 0);
    // Header, one data block and end block make 3 blocks, filled up to one record of 20: 20 * 512
    // = 10240.
    EXPECT_EQ(st.st_size, 10240);
    // An odd factor is rounded down to an even one, 1 becomes 2.
    for (auto [factor, bytes] : {std::pair<const char*, long>{"3", 2048}, {"1", 2048}}) {
        ASSERT_EQ(vorn({"cfb", "y.tar", factor, "file"}).status, 0);
        ASSERT_EQ(stat("y.tar", &st), 0);
        EXPECT_EQ(st.st_size, bytes) << factor;
    }
}

TEST_F(Cli, DeviceTableEntries) {
    // The result is not checked, since the directory may already exist. The table is a fixed
    // system path, so writing it replaces the one in place there.
    mkdir("/etc/default", 0755);
    // An entry holds path, block factor, volume size and a tape flag. archive4 has only the path,
    // on purpose, for the failure cases at the end.
    vorntest::write_file("/etc/default/vorn", "# devices\narchive3=" + dir + "/t3.tar 20 0 y\narchive12=" + dir +
                                                  "/t12.tar 4 1M n\narchive4=/dev/x\narchive7=" + dir +
                                                  "/t7.tar 20 1440K y\n");
    // The number among the letters picks the entry, so no f and no archive word are given. A
    // volume size of 0 is shown as 2.000Tb.
    run_result r = vorn({"c3v", "file"});
    ASSERT_EQ(r.status, 0) << r.out;
    EXPECT_NE(r.err.find("archive3=" + dir + "/t3.tar\tBlocksize: 20\tVolsize: 2.000Tb\tTape=y\n"), std::string::npos)
        << r.out;
    struct stat st {};
    ASSERT_EQ(stat("t3.tar", &st), 0);
    EXPECT_EQ(st.st_size, 10240);
    // Both digits must be taken together: 12 is its own entry, not entry 1 followed by another
    // letter. Factor 4 and no tape differ from archive3, so a mix-up would show.
    r = vorn({"c12v", "file"});
    ASSERT_EQ(r.status, 0) << r.out;
    EXPECT_NE(r.err.find("Blocksize: 4\tVolsize: 1.00Mb\tTape=n\n"), std::string::npos) << r.out;
    // "K" is no unit: the number stays 1,440 kilobytes, never unlimited.
    r = vorn({"c7v", "file"});
    ASSERT_EQ(r.status, 0) << r.out;
    // 1440 / 1024 = 1.406, shown as 1.41Mb.
    EXPECT_NE(r.err.find("Blocksize: 20\tVolsize: 1.41Mb\tTape=y\n"), std::string::npos) << r.err;

    // Entry 5 is absent and entry 4 incomplete; both must end with status 2 and the same message.
    for (const char* entry : {"c5", "c4"}) {
        r = vorn({entry, "file"});
        EXPECT_EQ(r.status, 2) << entry;
        // Steps over the letter c, leaving the device number as the message prints it.
        std::string number = entry + 1;
        EXPECT_NE(r.err.find("Cannot get all default parameters for device: " + number +
                             "\nCheck permissions or structure of /etc/default/vorn\n"),
                  std::string::npos)
            << r.out;
    }
}

TEST_F(Cli, DevicesThatCannotBeOpenedOrFillUp) {
    // The directory itself is missing, so the archive cannot be created either, and the reason
    // from the system must appear in the message.
    run_result r = vorn({"cvf", "/nonexistent/dir/x.tar", "file"});
    EXPECT_EQ(r.status, 1);
    EXPECT_NE(r.out.find("vorn: \aAttempt to access /nonexistent/dir/x.tar failed  because...No such file or directory \n"
                         "\nvorn: Improper device (floppy/tape/other driver) specified '/nonexistent/dir/x.tar'\n"),
              std::string::npos)
        << r.out;
    // The fifth of a numbered list of hints, which is printed even though the cause here is a
    // missing directory.
    EXPECT_NE(r.out.find("\t5) Device '/nonexistent/dir/x.tar' has WRITE PROTECT TAB set\n"), std::string::npos);

    // A full device is an end of medium: in the background nobody can
    // insert the next volume, so the run gives up with exit 2.
    r = vorn({"cvf", "/dev/full", "-zBG", "file"});
    EXPECT_EQ(r.status, 2) << r.out;
    // The request for the next volume is still printed in the background; only the wait for an
    // answer is left out.
    EXPECT_NE(r.out.find("\n\rPLEASE\a REMOVE VOLUME: 1\n\rINSERT VOLUME: 2 AND TYPE \"y\" WHEN READY! __\b\b"),
              std::string::npos)
        << r.out;

    // A missing /dev/ name would become a file: the operator says no.
    r = vorn({"cvf", "/dev/vorn_missing", "file"}, "n\n");
    EXPECT_EQ(r.status, 2);
    EXPECT_NE(r.out.find("\nWARNING: The tape device you specified \"/dev/vorn_missing\" does not exist\n"),
              std::string::npos)
        << r.out;
    // Refusing must leave nothing behind: a plain file under /dev would later pass for a device.
    EXPECT_NE(access("/dev/vorn_missing", F_OK), 0);
}
