// Machine variables: the record, the base configuration, the root record
// and the built-in defaults, in that order; switch and boolean words; the
// command runner asking them.
#include <gtest/gtest.h>
#include <unistd.h>

#include "base/base.h"
#include "config/vorn_vars.h"
#include "runner/machine_info.h"
#include "runner/unicmd.h"
#include "testsupport.h"

using namespace vorntest;

namespace {

// The tests write small variable files to fixed paths, have vorn_vars read them, and compare what
// its getters return with the source each value should come from. The base configuration names the
// two record directories, so it has to be written before the first get_vorn_vars call of a test
// that relies on a record. One test runs vars_tool as another user, since the user ID belongs to
// the whole process. The last tests ask the same questions through the command runner and about a
// second machine.
const char SYS_DIR[] = "/usr/lib/vorn/system/pconfig";
const char USER_DIR[] = "/usr/lib/vorn/pconfig";
const std::string DIRS = std::string("VORN_SYS_PCONF=") + SYS_DIR + "\nVORN_USER_PCONF=" + USER_DIR + "\n";

class MachineVariables : public ::testing::Test {
protected:
    // Only directories are made here. No file from an earlier test is removed, so
    // BuiltInsWithoutBaseConfiguration needs a machine that has no vorn.cfg yet.
    void SetUp() override
    {
        ASSERT_EQ(sh(std::string("mkdir -p /etc/default ") + SYS_DIR + "/defaults " + USER_DIR + "/defaults").status, 0);
    }
    // The directories go in even when extra is empty, because without them VORN_SYS_PCONF is unset
    // and has no built-in value to fall back on.
    static void base_configuration(const std::string& extra) { write_file("/etc/default/vorn.cfg", DIRS + extra); }
    static void root_record(const std::string& text) { write_file(std::string(SYS_DIR) + "/defaults/default", text); }
    static std::string root_file() { return read_file(std::string(SYS_DIR) + "/defaults/default"); }
};

// Constructing a std::string from a null pointer is undefined, so an unset variable becomes a
// visible word and the check fails with a readable message.
std::string text(const char* value)
{
    return value != nullptr ? value : "(unset)";
}

}  // namespace

TEST_F(MachineVariables, RecordThenBaseConfigurationThenBuiltIns)
{
    // VORNCAT stands in both files and VORNTMPL only in this one, so the two checks tell the first
    // source from the second.
    base_configuration("VORNDIR=/opt/v\nVORNCAT=/base/lists\nVORNTMPL=/base/tmpl\n");
    root_record("# the machine's own settings\nVORNCAT=/rec/lists\nOBDR_SUPPORT=maybe\n");
    vorn_vars* vars = vorn_vars::get_vorn_vars();
    EXPECT_EQ(text(vars->get_vorncat()), "/rec/lists") << "the record wins";
    EXPECT_EQ(text(vars->get_vorntmpl()), "/base/tmpl") << "then the base configuration";
    EXPECT_EQ(text(vars->get_vorndir()), "/opt/v");
    EXPECT_EQ(text(vars->get_vornbin()), "/opt/v/bin") << "built-ins build on what is set";
    EXPECT_EQ(text(vars->get_vornbinlink()), "/opt/v/bin/links");
    EXPECT_EQ(text(vars->get_vornsys()), "/opt/v/system");
    EXPECT_EQ(text(vars->get_vornlock()), "/opt/v/system/locks");
    EXPECT_EQ(text(vars->get_vorntext()), "/opt/v/cfg/text");
    EXPECT_EQ(text(vars->get_vornhome()), "/opt/v");
    EXPECT_EQ(text(vars->get_tmpdir()), "/tmp");
    EXPECT_STREQ(vars->get_pingcmd(), "ping -c 1");
    EXPECT_STREQ(vars->get_pingend(), "");
    EXPECT_STREQ(vars->get_cfg_opsys(), "OpenServer 5");
    // The last part is the user's name: cfg.root here, and cfg.vornuser when the tool runs as
    // vornuser.
    EXPECT_EQ(vars->get_cfg_file(), std::string("/opt/v/config/cfg.root"));
    // The word maybe is neither yes nor no and gives 2. The three switches after it are unset, and
    // their defaults differ: 1, 1 and 0.
    EXPECT_EQ(vars->has_obdr_support(), 2);
    EXPECT_EQ(vars->has_rescue_support(), 1);
    EXPECT_EQ(vars->has_bootable_support(), 1);
    EXPECT_EQ(vars->has_floppy_support(), 0);
    EXPECT_STREQ(vars->get_host(), get_local_host_name().c_str());

    ASSERT_EQ(vars->save(), 0);
    // The old lines keep their text and order, and the new keys follow after a blank line.
    // VORNTMPL is absent because it came from the base configuration. The ping command holds
    // blanks and is therefore written in quotes.
    EXPECT_EQ(root_file(), "# the machine's own settings\nVORNCAT=/rec/lists\nOBDR_SUPPORT=maybe\n\n"
                           "PCONFIG_GROUP=defaults\n\nPCONFIG_NAME=default\n\nPINGCMD=\"ping -c 1\"\n")
        << "fall-back values are never written; PINGCMD is set explicitly";
    pconfig::free_pconfig(vars);
}

TEST_F(MachineVariables, LineTheReaderCannotTakeIsNamedAndTheRestStands)
{
    // A shell takes EXTRA=a b (it runs b with EXTRA set); the reader does not.
    base_configuration("VORNDIR=/opt/v\nEXTRA=a b\nVORNCAT=/base/lists\n");
    // Capturing has to begin before the variables are fetched, because the complaint is written
    // while the file is read.
    testing::internal::CaptureStderr();
    vorn_vars* vars = vorn_vars::get_vorn_vars();
    const std::string err = testing::internal::GetCapturedStderr();
    EXPECT_NE(err.find("/etc/default/vorn.cfg:4"), std::string::npos) << "file and line are named: " << err;
    EXPECT_EQ(text(vars->get_vorndir()), "/opt/v");
    EXPECT_EQ(text(vars->get_vorncat()), "/base/lists") << "the lines after it are read";
    EXPECT_EQ(text(vars->get_vornbin()), "/opt/v/bin");
    EXPECT_EQ(text(vars->get_value("VORN_USER_PCONF")), USER_DIR);
    // The bad line is dropped whole; EXTRA does not end up as a.
    EXPECT_EQ(vars->get_value("EXTRA"), nullptr);
    pconfig::free_pconfig(vars);
}

TEST_F(MachineVariables, BuiltInsWithoutBaseConfiguration)
{
    vorn_vars* vars = vorn_vars::get_vorn_vars();
    const struct {
        const char* key;
        const char* value;
    } expected[] = {
        {"VORNDIR", "/usr/lib/vorn"},       {"VORNBIN", "/usr/lib/vorn/bin"},
        {"VORNBINLINK", "/usr/lib/vorn/bin/links"}, {"VORNHOME", "/usr/lib/vorn"},
        {"VORNSYS", "/usr/lib/vorn/system"}, {"VORNCFG", "/usr/lib/vorn/cfg"},
        {"VORNPIPE", "/usr/lib/vorn/system/pipes"}, {"VORNLOCK", "/usr/lib/vorn/system/locks"},
        {"VORNDBF", "/usr/lib/vorn/database"}, {"VORNCAT", "/usr/lib/vorn/lists"},
        {"TMPDIR", "/tmp"},                 {"VORNTMPL", "/usr/lib/vorn/system/templates"},
        {"VORNTEXT", "/usr/lib/vorn/cfg/text"}, {"PINGCMD", "ping -c 1"},
    };
    for (const auto& e : expected)
        EXPECT_EQ(text(vars->get_value(e.key)), e.value) << e.key;
    EXPECT_EQ(vars->get_value("VORN_SYS_PCONF"), nullptr);
    pconfig::free_pconfig(vars);
}

TEST_F(MachineVariables, OneObjectPerMachine)
{
    base_configuration("");
    // The checks below compare pointers, so equal contents in two separate objects would not pass.
    vorn_vars* local = vorn_vars::get_vorn_vars(nullptr);
    EXPECT_EQ(vorn_vars::get_vorn_vars("localhost"), local);
    EXPECT_EQ(vorn_vars::get_vorn_vars("LOCALHOST"), local);
    EXPECT_EQ(vorn_vars::get_vorn_vars(get_local_host_name().c_str()), local);
    EXPECT_STREQ(local->get_id(), (get_local_host_name() + ":defaults/default").c_str());
}

TEST_F(MachineVariables, UserOtherThanRootInheritsTheRootRecord)
{
    base_configuration("VORNCAT=/base/lists\n");
    root_record("VORNDBF=/root/db\nVORNCAT=/root/lists\n");
    // With mode 1777 the user can create files in the directory, but the sticky bit keeps a
    // non-owner from renaming or removing others' files. That is why user_default is also handed
    // over to vornuser.
    ASSERT_EQ(sh("useradd -M -U vornuser && chmod 1777 " + std::string(USER_DIR) + "/defaults").status, 0);
    write_file(std::string(USER_DIR) + "/defaults/user_default", "TMPDIR=/user/tmp\n");
    ASSERT_EQ(sh("chown vornuser " + std::string(USER_DIR) + "/defaults/user_default").status, 0);

    run_result shown = sh("setpriv --reuid=vornuser --regid=vornuser --clear-groups " + binary_dir() +
                          "/tests/vars/vars_tool VORNDBF VORNCAT TMPDIR -save");
    ASSERT_EQ(shown.status, 0) << shown.err;
    // Each key shows one source: VORNDBF is only in the root record, VORNCAT is in the base
    // configuration and the root record, and TMPDIR is in the user's own record.
    EXPECT_EQ(shown.out, "VORNDBF=/root/db\nVORNCAT=/base/lists\nTMPDIR=/user/tmp\nsave=0\n"
                         "cfg_file=/usr/lib/vorn/config/cfg.vornuser\n")
        << "record, then base configuration, then the root record";
    const std::string user_file = read_file(std::string(USER_DIR) + "/defaults/user_default");
    // Saving must not copy inherited values, or later changes to the root record would be hidden
    // from this user.
    EXPECT_EQ(user_file.find("VORNDBF"), std::string::npos) << user_file;
    EXPECT_EQ(user_file.find("VORNCAT"), std::string::npos) << user_file;
    EXPECT_EQ(root_file(), "VORNDBF=/root/db\nVORNCAT=/root/lists\n");
}

TEST(MachineVariableWords, SwitchAndBooleanWords)
{
    // State 2 means neither on nor off, and is_true turns it into 0. A null word is off, while an
    // empty one is 2. Case is ignored, but blanks are not trimmed and longer words such as enabled
    // do not match.
    const struct {
        const char* word;
        int switch_state;
        int boolean;
    } words[] = {
        {nullptr, 0, 0}, {"TRUE", 1, 1},    {"enable", 1, 1}, {"Yes", 1, 1},   {"y", 1, 1},
        {"On", 1, 1},    {"1", 1, 1},       {"false", 0, 0},  {"DISABLE", 0, 0}, {"no", 0, 0},
        {"N", 0, 0},     {"Off", 0, 0},     {"0", 0, 0},      {"maybe", 2, 0}, {"", 2, 0},
        {"2", 2, 0},     {"enabled", 2, 0}, {" yes", 2, 0},
    };
    for (const auto& w : words) {
        EXPECT_EQ(vorn_vars::switch_word(w.word), w.switch_state) << text(w.word);
        EXPECT_EQ(pconfig::is_true(w.word), w.boolean) << text(w.word);
    }
}

TEST_F(MachineVariables, RemoteShellCommandAndRawList)
{
    base_configuration("");
    root_record("VORN_RCMD=\"rsh %s -l %s\"\nVORNMENU_RAW_LIST=/etc/raw.list\n");
    write_file("/etc/raw.list", "# raw devices\n/dev/rdsk0 the first\n\n  /dev/rdsk1\n#/dev/rdsk2\n");
    vorn_vars* vars = vorn_vars::get_vorn_vars();
    // The first %s takes the machine in single quotes and the second becomes none; the command is
    // appended unquoted.
    EXPECT_EQ(vars->make_rcmd("m", "ls -l"), "rsh 'm' -l none ls -l");
    // Inside the quotes a shell takes the semicolon as part of the name instead of starting a
    // second command.
    EXPECT_EQ(vars->make_rcmd("m;reboot", "ls"), "rsh 'm;reboot' -l none ls");
    // With no machine given, the pattern is left unfilled.
    EXPECT_EQ(vars->make_rcmd(nullptr, "ls"), "rsh %s -l %s ls");
    const auto devices = vars->get_raw_list();
    ASSERT_TRUE(devices.has_value());
    // Only the first word of a line counts, after any leading blanks; empty lines and lines
    // starting with # are skipped.
    EXPECT_EQ(*devices, (std::vector<std::string>{"/dev/rdsk0", "/dev/rdsk1"}));
    ASSERT_EQ(unlink("/etc/raw.list"), 0);
    // The list is read anew on each call, and a file that cannot be opened gives no value rather
    // than an empty list.
    EXPECT_FALSE(vars->get_raw_list().has_value());
    // Setting null removes the variable, so the built-in pattern applies, which has no user part.
    vars->set_value("VORN_RCMD", nullptr);
    EXPECT_EQ(vars->make_rcmd("m", "ls"), "rcmd 'm' ls");
}

TEST_F(MachineVariables, CommandRunnerAsksTheMachineVariables)
{
    base_configuration("");
    root_record("VORNBIN=/usr/lib/vorn/otherbin\nPINGCMD=true\nPINGEND=--\nLOCAL_DOM_ONLY=yes\n");
    // Asked first, before any record or registry was made.
    EXPECT_EQ(the_machine_info().vornbin(nullptr), "/usr/lib/vorn/otherbin");
    EXPECT_EQ(the_machine_info().pingcmd(), "true");
    EXPECT_EQ(the_machine_info().pingend(), "--");
    EXPECT_TRUE(the_machine_info().local_domain_only());

    // A machine whose variables cannot be read still gets an object, with
    // unset directories; the runner then takes the built-in answer.
    vorn_vars* unknown = vorn_vars::get_vorn_vars("nosuchhost");
    EXPECT_EQ(unknown->get_vornbin(), nullptr);
    EXPECT_EQ(the_machine_info().vornbin("nosuchhost"), "/usr/lib/vorn/bin");
}

TEST_F(MachineVariables, MachineCheckIsTheSameWhateverTheProgramMadeFirst)
{
    // LOCAL_DOM_ONLY refuses a machine of another domain before it is
    // pinged; the process has made no record and no registry yet.
    base_configuration("");
    // The command false fails whenever it is run, so a result of 0 alone would not show which
    // check refused the machine; the status text does.
    root_record("LOCAL_DOM_ONLY=yes\nPINGCMD=false\n");
    std::string status;
    EXPECT_EQ(check_machine("far.elsewhere.example", &status), 0);
    EXPECT_EQ(status, "Machine Is In Different Domain");
}

TEST_F(MachineVariables, BinDirectoryOfBetaComesFromBeta)
{
    base_configuration("");
    start_host("beta");
    ASSERT_EQ(on_host("beta", "mkdir -p /etc/default && echo VORNDIR=/opt/beta > /etc/default/vorn.cfg").status, 0);
    vorn_vars* beta = vorn_vars::get_vorn_vars("beta");
    EXPECT_EQ(text(beta->get_vornbin()), "/opt/beta/bin");
    EXPECT_EQ(text(beta->get_vorndir()), "/opt/beta");
    EXPECT_EQ(the_machine_info().vornbin("beta"), "/opt/beta/bin");
    // The answer for beta must not leak into the local one, whose configuration sets no VORNDIR.
    EXPECT_EQ(the_machine_info().vornbin(nullptr), "/usr/lib/vorn/bin");
}
