// The bootstrap configuration file: its text, the machine name read back
// exactly, the expr program, and a second run giving the same file.
#include <gtest/gtest.h>
#include <sys/stat.h>

#include "bootstrap_config.h"
#include "installer_fixture.h"
#include "testsupport.h"

namespace {

using installer_test::in_child;

// The expected text is read from the source tree, so a deliberate change to the written
// configuration needs the golden file changed with it.
std::string golden(const std::string& name)
{
    return vorntest::read_file(vorntest::source_dir() + "/tests/installer/golden/" + name);
}

// Sets up the machine name, writes the configuration and returns its text. With null the name file
// is removed, because one left by an earlier call would otherwise still be read.
std::string written_config(const char* machine_file)
{
    if (machine_file != nullptr)
        vorntest::write_file(MACHINE_NAME_FILE, machine_file);
    else
        unlink(MACHINE_NAME_FILE);
    // Success is demanded for each input, so a missing or empty name file is no error.
    EXPECT_EQ(in_child([] { return write_bootstrap_config(); }), 0);
    return vorntest::read_file(BOOTSTRAP_CONFIG_FILE);
}

class BootstrapConfig : public ::testing::Test {
protected:
    void SetUp() override
    {
        // A vorn.expr left behind would change the EXPR line, and with it the golden text.
        ASSERT_EQ(vorntest::sh("mkdir -p /usr/lib/vorn/bin /usr/lib/vorn/config && "
                               "rm -f /usr/lib/vorn/bin/vorn.expr")
                      .status,
                  0);
    }
};

TEST_F(BootstrapConfig, GoldenText)
{
    EXPECT_EQ(written_config("alpha.vorntest\n"), golden("bootstrap-vorn.cfg"));
    struct stat st;
    ASSERT_EQ(stat(BOOTSTRAP_CONFIG_FILE, &st), 0);
    // The mask drops the file type but keeps the set-id and sticky bits, so the mode must be
    // exactly 0755, whatever the umask.
    EXPECT_EQ(st.st_mode & 07777, 0755u);
    EXPECT_EQ(st.st_uid, 0u);
    EXPECT_EQ(st.st_gid, 0u);
}

TEST_F(BootstrapConfig, MachineLine)
{
    // The name is the first line without its newline; later lines are ignored, and a last line
    // without a newline still counts. No file, an empty file and an empty line all give an empty
    // name.
    struct {
        const char* file;  // nullptr: no vorn.mach
        const char* line;
    } cases[] = {
        {nullptr, "MACHINE=\"\"\n"},
        {"", "MACHINE=\"\"\n"},
        {"\n", "MACHINE=\"\"\n"},
        {"alpha\nsecond line\n", "MACHINE=\"alpha\"\n"},
        {"no newline", "MACHINE=\"no newline\"\n"},
    };
    for (const auto& c : cases) {
        const std::string text = written_config(c.file);
        EXPECT_NE(text.find(c.line), std::string::npos) << (c.file ? c.file : "(no file)");
    }
}

// A name with characters special to a shell reads back as written, through
// the suite's reader and through a shell, and runs nothing.
TEST_F(BootstrapConfig, MachineNameReadsBackExactly)
{
    // The names ending in a backslash matter most: written as it stands, it would escape the
    // closing quote and swallow what follows.
    const char* names[] = {
        "\"$(touch /tmp/ran)", "`touch /tmp/ran`", "back\\slash\\", "$HOME and $$", "a \"quoted\" name",
        "semi;colon & amp | pipe", "it's", "caf\xc3\xa9.example", "trailing\\",
    };
    for (const char* name : names) {
        written_config((std::string(name) + "\n").c_str());
        const vorntest::run_result uci = vorntest::run({"/usr/lib/vorn/bin/vorn.uci", "-basecfg", BOOTSTRAP_CONFIG_FILE});
        EXPECT_EQ(uci.status, 0) << name << "\n" << uci.err;
        // The newlines on both sides make this a match of the whole line, so neither a cut name
        // nor an added character passes.
        EXPECT_NE(uci.out.find(std::string("\nMACHINE=") + name + "\n"), std::string::npos) << name << "\n" << uci.out;
        // The shell reads the file as a script, and printf adds no newline, so the output can be
        // compared with the name itself.
        const vorntest::run_result shell =
            vorntest::sh(std::string(". ") + BOOTSTRAP_CONFIG_FILE + "; printf '%s' \"$MACHINE\"");
        EXPECT_EQ(shell.out, name);
        // Checked after both readers have run: the file exists if either of them carried out the
        // command in a name.
        struct stat st;
        EXPECT_NE(stat("/tmp/ran", &st), 0) << name << " ran a command";
    }
}

// (The other place, /usr/ucb, lies outside the sandbox's private paths.)
TEST_F(BootstrapConfig, ExprProgram)
{
    // The rows build on each other and must stay in this order. The second creates the program,
    // and the third just takes away its execute permission, which shows that existing is not
    // enough to be chosen.
    struct {
        const char* make;  // shell line that sets up the program
        const char* line;
    } cases[] = {
        {"true", "EXPR=expr\n"},
        {"touch /usr/lib/vorn/bin/vorn.expr && chmod 755 /usr/lib/vorn/bin/vorn.expr",
         "EXPR=/usr/lib/vorn/bin/vorn.expr\n"},
        {"chmod 644 /usr/lib/vorn/bin/vorn.expr", "EXPR=expr\n"},
    };
    for (const auto& c : cases) {
        ASSERT_EQ(vorntest::sh(c.make).status, 0) << c.make;
        EXPECT_NE(written_config("alpha\n").find(c.line), std::string::npos) << c.line;
    }
}

TEST_F(BootstrapConfig, SecondRunGivesTheSameFile)
{
    // The second call finds the finished file in place, so appending to it or keeping parts of it
    // would show.
    const std::string first = written_config("alpha.vorntest\n");
    EXPECT_EQ(written_config("alpha.vorntest\n"), first);
}

TEST_F(BootstrapConfig, EveryProgramReadsItsDirectories)
{
    written_config("alpha\n");
    const vorntest::run_result uci = vorntest::run({"/usr/lib/vorn/bin/vorn.uci", "-basecfg", BOOTSTRAP_CONFIG_FILE});
    ASSERT_EQ(uci.status, 0) << uci.err;
    // Each line ends in its newline, so a longer value does not match and "PINGEND=" must be
    // empty. %H and %s have to come through unexpanded.
    for (const char* line : {"VORNDIR=/usr/lib/vorn\n", "VORNCFG=/usr/lib/vorn/config\n", "VORN_USER_DIR=%H/.vorn\n",
                             "VORN_RCMD=/usr/lib/vorn/bin/links/rcmd %s\n", "PINGCMD=ping -c 1\n", "PINGEND=\n",
                             "VORNCFG_OPSYS=OpenServer 5\n", "COMPRESS_CONFLICT=NONE\n"})
        EXPECT_NE(uci.out.find(line), std::string::npos) << line;
}

}  // namespace
