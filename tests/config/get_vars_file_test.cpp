// Shell-variable files on the local machine: the rewrite, the round trip
// through the real vorn.uci, and damaged, unreadable and missing files.
#include <gtest/gtest.h>
#include <sys/mount.h>
#include <sys/stat.h>
#include <unistd.h>

#include <vector>

#include "config/get_vars.h"
#include "testsupport.h"

using namespace vorntest;

namespace {

// access(2) follows symbolic links, so a dangling link counts as absent, while an entry of another
// type, such as a directory, counts as present.
bool exists(const std::string& path)
{
    return access(path.c_str(), F_OK) == 0;
}

// Values that must come back from a file exactly as they were written.
const char* const AWKWARD_VALUES[] = {
    "x y",
    "  leading and trailing  ",
    "it's",
    "say \"hi\"",
    "$HOME",
    "${HOME}x",
    "a\\b",
    "trailing\\",
    "\\$",
    "back`tick`",
    "$(touch /tmp/ran_by_reader)",
    "`touch /tmp/ran_by_reader`",
    "a;b",
    "a|b&c",
    "*",
    "[ab]?",
    "#not a comment",
    "x # y",
    "tab\there",
    "~root",
    "a=b",
    "'single'",
    "''",
    "\"",
    "",
    "caf\xc3\xa9",
};

// A value's position in the array becomes its name: "x y" is V0, "it's" is V2.
// expect_awkward_values builds the same names, so the array may be reordered or extended freely,
// but the naming must change in both loops together.
void set_awkward_values(get_vars& table)
{
    for (size_t i = 0; i < sizeof AWKWARD_VALUES / sizeof *AWKWARD_VALUES; ++i)
        EXPECT_EQ(table.set_variable("V" + std::to_string(i), AWKWARD_VALUES[i]), 0);
}

void expect_awkward_values(const get_vars& table)
{
    for (size_t i = 0; i < sizeof AWKWARD_VALUES / sizeof *AWKWARD_VALUES; ++i) {
        const char* got = table.get_variable("V" + std::to_string(i));
        // A null pointer means the variable is unset, which differs from the empty string that one
        // of the entries expects back. ASSERT leaves only this helper, not the test that called
        // it.
        ASSERT_NE(got, nullptr) << AWKWARD_VALUES[i];
        EXPECT_STREQ(got, AWKWARD_VALUES[i]);
    }
}

}  // namespace

// One file covers the four rewrite rules. The first A line takes the new value and the later one
// is commented out; the commented B line becomes live again; C is commented out with its old text
// kept; D has no line yet, so it is appended after a blank line.
TEST(GetVarsFile, RewriteExampleByteForByte)
{
    const std::string path = make_temp_dir() + "/record";
    write_file(path, "A=1\n#B=2\nC=3\nA=4\n");
    get_vars t;
    t.set_file(path);
    t.set_variable("A", "x y");
    t.set_variable("B", "2");
    // A null value keeps C in the table without a value, and that is what turns its line into
    // "#C=3" instead of leaving it alone.
    t.set_variable("C", nullptr);
    t.set_variable("D", "5");
    ASSERT_EQ(t.write_out_table(), 0);
    EXPECT_EQ(read_file(path), "A=\"x y\"\nB=2\n#C=3\n#A=4\n\nD=5\n");
    // The new text is prepared under the file's name plus ".tmp", which must be gone once the
    // rewrite has succeeded.
    EXPECT_FALSE(exists(path + ".tmp"));
}

// Of two commented assignments to B only the first is used, and its indentation and comment sign
// disappear. The opening comment also holds an equals sign, but "settings of" is no variable name,
// so it passes through like the other lines that match nothing in the table.
TEST(GetVarsFile, CommentsAndDefaultsInARewrite)
{
    const std::string path = make_temp_dir() + "/record";
    write_file(path,
               "# settings of = this record\n"
               "   #   B=old\n"
               "# B=older\n"
               "\n"
               "OTHER=kept # as it was\n"
               "no assignment here\n");
    get_vars t;
    t.set_file(path);
    t.set_variable("B", "new");
    t.set_variable("DEF", "d", get_vars::MODE_DEFAULT);
    ASSERT_EQ(t.write_out_table(), 0);
    EXPECT_EQ(read_file(path),
              "# settings of = this record\n"
              "B=new\n"
              "# B=older\n"
              "\n"
              "OTHER=kept # as it was\n"
              "no assignment here\n")
        << "a pure default is not written";

    // Setting the same value again without MODE_DEFAULT makes it explicit. The text is unchanged,
    // so only the flag can account for the line now being written.
    t.set_variable("DEF", "d");
    ASSERT_EQ(t.write_out_table(), 0);
    // "\nDEF=d\n" is 1 + 5 + 1 = 7 bytes, hence the 7. The leading newline proves that DEF starts
    // a line of its own. A file shorter than 7 bytes would make the subtraction wrap and substr
    // throw.
    EXPECT_EQ(read_file(path).substr(read_file(path).size() - 7), "\nDEF=d\n");
}

TEST(GetVarsFile, AwkwardValuesSurviveWriteAndRead)
{
    const std::string path = make_temp_dir() + "/record";
    get_vars written;
    written.set_file(path);
    set_awkward_values(written);
    ASSERT_EQ(written.write_out_table(), 0) << "a missing file is written anew";

    // A second object starts with an empty table, so whatever it returns must have come from the
    // file and not from the values set above.
    get_vars read_back;
    read_back.set_file(path);
    ASSERT_EQ(read_back.get_variables(), written.get_count()) << read_file(path);
    expect_awkward_values(read_back);
    // Two of the values hold a touch command for this path, one in $( ) and one in backticks. The
    // file would appear if the shell that reads the record expanded either of them.
    EXPECT_FALSE(exists("/tmp/ran_by_reader")) << "a value was run as a command";
}

TEST(GetVarsFile, EveryPrintableCharacterSurvives)
{
    // Each printable character alone, doubled, between letters, and all of
    // them in one value.
    const std::string path = make_temp_dir() + "/record";
    std::vector<std::string> values;
    std::string all;
    // The range is 0x20 to 0x7E, 95 characters, giving 3 * 95 + 1 = 286 values with the combined
    // one. It ends below 127, so ++c cannot overflow a signed char.
    for (char c = ' '; c <= '~'; ++c) {
        values.push_back(std::string(1, c));
        values.push_back(std::string(2, c));
        // The std::string around "a" is needed: a bare literal plus a char would be pointer
        // arithmetic.
        values.push_back(std::string("a") + c + "b");
        all += c;
    }
    values.push_back(all);
    get_vars written;
    written.set_file(path);
    for (size_t i = 0; i < values.size(); ++i)
        ASSERT_EQ(written.set_variable("V" + std::to_string(i), values[i].c_str()), 0);
    ASSERT_EQ(written.write_out_table(), 0);

    get_vars read_back;
    read_back.set_file(path);
    ASSERT_EQ(read_back.get_variables(), static_cast<int>(values.size()));
    for (size_t i = 0; i < values.size(); ++i) {
        const char* got = read_back.get_variable("V" + std::to_string(i));
        // An unset variable is replaced by a marker text, because comparing a null char pointer
        // with a std::string is undefined. No entry in the list equals the marker, so a lost value
        // still fails.
        EXPECT_EQ(got != nullptr ? got : "(unset)", values[i]);
    }
}

TEST(GetVarsFile, ReadAddsAndReplacesButNeverEmpties)
{
    const std::string path = make_temp_dir() + "/record";
    write_file(path, "A=1\nB='two words'\nexport C=3\n");
    get_vars t;
    t.set_file(path);
    t.set_variable("GONE", "still here", get_vars::MODE_NEW);
    t.set_variable("A", "old");
    // The result is the size of the whole table after the read, not the number of assignments
    // found: A, B and C from the file plus GONE, which only the table holds.
    ASSERT_EQ(t.get_variables(), 4);
    EXPECT_STREQ(t.get_variable("A"), "1");
    EXPECT_STREQ(t.get_variable("B"), "two words");
    EXPECT_STREQ(t.get_variable("C"), "3");
    int flags = 0;
    EXPECT_STREQ(t.get_variable("GONE", &flags), "still here");
    EXPECT_EQ(flags & get_vars::FLAG_NEW, 0) << "a read clears the new flag";
}

TEST(GetVarsFile, BaseConfigurationIsReadWithBasecfg)
{
    // The file is written at its real place under /etc, so the test needs permission to write
    // there. The quoted value checks that the quotes are removed and that %s is passed through as
    // plain text.
    write_file("/etc/default/vorn.cfg", "VORNDIR=/opt/v\nVORN_RCMD=\"ssh -x %s\"\n");
    get_vars t;
    t.set_file("/etc/default/vorn.cfg");
    t.set_basecfg();
    ASSERT_EQ(t.get_variables(), 2);
    EXPECT_STREQ(t.get_variable("VORN_RCMD"), "ssh -x %s");
}

TEST(GetVarsFile, ReadStopsAtItsLimit)
{
    // 63999 bytes of vorn.uci's output are read; a line cut there is not.
    const std::string path = make_temp_dir() + "/record";
    std::string content;
    // Counting from 1000 keeps each name at five characters, so a line is 5 + 1 + 57 + 1 = 64
    // bytes and the total is 64000, one byte over the limit. V1999 therefore loses just its
    // newline, the smallest possible cut, and must still be dropped.
    for (int i = 0; i < 1000; ++i)
        content += "V" + std::to_string(1000 + i) + "=" + std::string(57, 'x') + "\n";  // 64 bytes a line
    write_file(path, content);
    get_vars t;
    t.set_file(path);
    EXPECT_EQ(t.get_variables(), 999);
    EXPECT_NE(t.get_variable("V1998"), nullptr);
    EXPECT_EQ(t.get_variable("V1999"), nullptr);
}

TEST(GetVarsFile, MissingFileIsAnEmptyFile)
{
    get_vars t;
    // Absence gives 0, while a path that exists but cannot be read gives -1, so callers can tell a
    // new record from a failure.
    t.set_file("/tmp/no such record");
    EXPECT_EQ(t.get_variables(), 0);
}

TEST(GetVarsFile, DamagedFileIsReportedWithItsGoodLines)
{
    const std::string path = make_temp_dir() + "/record";
    // The open quote must damage its own line only. If it ran on to the end of the file it would
    // swallow C=3.
    write_file(path, "A=1\nB=\"unterminated\nC=3\n");
    get_vars t;
    t.set_file(path);
    // Only EXPECT checks stand between the capture and its release below; an ASSERT here could
    // return early and leave stderr captured.
    testing::internal::CaptureStderr();
    EXPECT_EQ(t.get_variables(), 2) << "the good lines are read, the bad one is left out";
    const std::string err = testing::internal::GetCapturedStderr();
    EXPECT_NE(err.find(path + ":2:"), std::string::npos) << "the bad line is named: " << err;
    EXPECT_STREQ(t.get_variable("A"), "1");
    EXPECT_EQ(t.get_variable("B"), nullptr);
    EXPECT_STREQ(t.get_variable("C"), "3");
}

TEST(GetVarsFile, UnreadableFileIsReported)
{
    const std::string path = make_temp_dir() + "/record";
    // A directory in place of the file makes reading fail even for root, whom permission bits
    // would not stop.
    ASSERT_EQ(mkdir(path.c_str(), 0755), 0);
    get_vars t;
    t.set_file(path);
    t.set_variable("KEPT", "yes");
    EXPECT_EQ(t.get_variables(), -1);
    // A failed read leaves the table as it was, so values set beforehand stay usable.
    EXPECT_STREQ(t.get_variable("KEPT"), "yes");
}

TEST(GetVarsFile, UnreadableInputIsNotReplaced)
{
    const std::string path = make_temp_dir() + "/record";
    ASSERT_EQ(mkdir(path.c_str(), 0755), 0);
    get_vars t;
    t.set_file(path);
    t.set_variable("A", "1");
    // The rewrite needs the old text as its input. When that cannot be read it returns 1, and
    // neither the path nor its ".tmp" neighbour may change, or the lines it failed to see would be
    // lost.
    EXPECT_EQ(t.write_out_table(), 1);
    struct stat st;
    ASSERT_EQ(stat(path.c_str(), &st), 0);
    EXPECT_TRUE(S_ISDIR(st.st_mode));
    EXPECT_FALSE(exists(path + ".tmp"));
}

TEST(GetVarsFile, FailedWriteLeavesTheOriginal)
{
    const std::string path = make_temp_dir() + "/record";
    write_file(path, "A=1\n");
    // Opening /dev/full succeeds but writing to it fails with ENOSPC, so the link makes the
    // temporary file behave like one on a full disk. With buffered output so short a text may fail
    // only at the flush or close, so those results count as well.
    ASSERT_EQ(symlink("/dev/full", (path + ".tmp").c_str()), 0);
    get_vars t;
    t.set_file(path);
    t.set_variable("A", "2");
    EXPECT_EQ(t.write_out_table(), 1);
    EXPECT_EQ(read_file(path), "A=1\n");

    EXPECT_EQ(t.write_out_table(nullptr, "/dev/full"), 1) << "also into a named output";
}

TEST(GetVarsFile, UnopenableOutputLeavesTheOriginal)
{
    const std::string path = make_temp_dir() + "/record";
    write_file(path, "A=1\n");
    // A directory under the temporary name makes the open itself fail, an earlier step than the
    // failed write tested above.
    ASSERT_EQ(mkdir((path + ".tmp").c_str(), 0755), 0);
    get_vars t;
    t.set_file(path);
    t.set_variable("A", "2");
    EXPECT_EQ(t.write_out_table(), 1);
    EXPECT_EQ(read_file(path), "A=1\n");
}

TEST(GetVarsFile, FailedMoveIsReported)
{
    // A file that is a mount point cannot be replaced by rename(2).
    const std::string dir = make_temp_dir();
    const std::string path = dir + "/record";
    write_file(path, "A=1\n");
    write_file(dir + "/elsewhere", "A=1\n");
    // Bind mounting needs privileges, so without them the test stops here. Both files hold the
    // same text, so the later content check does not depend on which of them is visible at the
    // path.
    ASSERT_EQ(mount((dir + "/elsewhere").c_str(), path.c_str(), nullptr, MS_BIND, nullptr), 0);
    get_vars t;
    t.set_file(path);
    t.set_variable("A", "2");
    EXPECT_EQ(t.write_out_table(), 1);
    EXPECT_EQ(read_file(path), "A=1\n");
    // The temporary file was complete when the move failed, so the rewrite has to remove it
    // itself.
    EXPECT_FALSE(exists(path + ".tmp"));
    // The mount outlives the process unless it is undone, and would keep the temporary directory
    // from being deleted. The checks since the mount are EXPECTs, so a failing one still gets
    // here.
    umount(path.c_str());
}

TEST(GetVarsFile, NamedInputAndOutput)
{
    const std::string dir = make_temp_dir();
    write_file(dir + "/template", "# template\nA=0\n");
    get_vars t;
    t.set_file(dir + "/unused");
    t.set_variable("A", "1");
    // Names passed here take the place of the one given to set_file, for reading and writing
    // alike. The template is only read, so its A=0 must survive.
    ASSERT_EQ(t.write_out_table((dir + "/template").c_str(), (dir + "/out").c_str()), 0);
    EXPECT_EQ(read_file(dir + "/out"), "# template\nA=1\n");
    EXPECT_EQ(read_file(dir + "/template"), "# template\nA=0\n");
}
