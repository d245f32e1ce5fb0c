// Installer configuration: the remote transport link, the default
// notifiers and the host name of terse and full-screen runs.
#include <gtest/gtest.h>
#include <unistd.h>

#include <deque>

#include "base/base.h"
#include "install_config.h"
#include "installer_fixture.h"
#include "local_records.h"
#include "resource/resource.h"
#include "testsupport.h"

namespace {

using installer_test::in_child;
using installer_test::record_value;

const std::string LINK = "/usr/lib/vorn/bin/links/rcmd";
const std::string FQHN = "/usr/lib/vorn/config/vorn.fqhn";

// SetUp runs before each test, and the helpers below read and write the one defaults record. Code
// under test runs through in_child, so whatever it changes in memory stays in the child and the
// tests judge it by files, links and exit statuses.
class InstallConfig : public ::testing::Test {
protected:
    void SetUp() override {
        vorntest::set_up_local_records({"defaults", "notifier"});
        vorntest::sh("mkdir -p /usr/lib/vorn/bin/links /usr/lib/vorn/config");
    }
    // The text becomes the content of the machine's defaults record. The tables below pass an
    // empty text for a variable that is to be unset, and one NAME=value line otherwise.
    static void set_machine_vars(const std::string& text) {
        vorntest::write_file(vorntest::user_record_file("defaults/default"), text);
    }
    // readlink adds no terminating zero, so the string is built from the returned length. A
    // missing entry or a plain file makes readlink return -1, which gives "(none)"; a link that
    // was not made therefore cannot pass for a target.
    static std::string link_target() {
        char buf[256];
        const ssize_t n = readlink(LINK.c_str(), buf, sizeof buf);
        return n > 0 ? std::string(buf, static_cast<size_t>(n)) : "(none)";
    }
    static std::string using_ssh() { return record_value(vorntest::user_record_file("defaults/default"), "USING_SSH"); }
};

// Plays the user on the host name page: each call hands over the next entry of typed, and once the
// entries are used up the last one is repeated.
class answering_ui : public installer_test::scripted_ui {
public:
    std::vector<std::string> typed;
    int host_pages = 0;
    // With two entries the successive indexes are 0, 1, 1. The counter goes up on each call, so
    // host_pages also tells how often the page was shown. typed must hold at least one entry: with
    // none the index is -1, which becomes a huge size_t, and at() throws.
    int host_name_page(std::string& name) override {
        name = typed.at(static_cast<size_t>(std::min(host_pages++, static_cast<int>(typed.size()) - 1)));
        return PAGE_NEXT;
    }
};

// With one program present, that one is taken whatever was stored: "rcmd only" starts from YES and
// ends with NO. With both present, a command-line choice beats the stored value, and a terse run
// settles the rest without a question. An interactive run asks when nothing is stored or when
// -network is given, even over a stored YES.
TEST_F(InstallConfig, RemoteTransport) {
    struct {
        const char* what;
        // Which of the two programs exist when the selection runs. They are planted in /usr/bin,
        // while the expected link targets name them under /bin.
        bool rcmd, ssh;
        const char* using_ssh;  // stored before; nullptr: unset
        // For choice, -1 means no option was given, 1 is -try_rsh and 0 is -try_ssh. The two
        // options beat the stored value: choice 1 over a stored YES gives /bin/rcmd and NO.
        int terse, choice, network;
        int rsh_answer;  // the question's answer (interactive): 1 the remote shell, 0 ssh
        const char* target;
        const char* stored;
        // Whether a page is expected. Rows with false still carry an rsh_answer, which then has no
        // influence.
        bool asked;
    } cases[] = {
        {"none", false, false, nullptr, 1, -1, 0, 0, "/bin/false", "NO", false},
        {"ssh only", false, true, nullptr, 1, -1, 0, 0, "/bin/ssh", "YES", false},
        {"rcmd only", true, false, "YES", 1, -1, 0, 0, "/bin/rcmd", "NO", false},
        {"both, AUTO, terse", true, true, "AUTO", 1, -1, 0, 0, "/bin/rcmd", "NO", false},
        {"both, YES, terse", true, true, "YES", 1, -1, 0, 0, "/bin/ssh", "YES", false},
        {"both, -try_rsh over YES", true, true, "YES", 1, 1, 0, 0, "/bin/rcmd", "NO", false},
        {"both, -try_ssh", true, true, "NO", 1, 0, 0, 0, "/bin/ssh", "YES", false},
        {"both, YES, interactive", true, true, "YES", 0, -1, 0, 0, "/bin/ssh", "YES", false},
        {"both, YES, -network asks", true, true, "YES", 0, -1, 1, 1, "/bin/rcmd", "NO", true},
        {"both, unset, asks: ssh", true, true, nullptr, 0, -1, 0, 0, "/bin/ssh", "YES", true},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        // Both programs are removed first, because those planted for the previous row would
        // otherwise still be found and turn an "only" row into a "both" row.
        vorntest::sh("rm -f /usr/bin/rcmd /usr/bin/ssh " + LINK);
        if (c.rcmd) vorntest::write_file("/usr/bin/rcmd", "#!/bin/sh\n", 0755);
        if (c.ssh) vorntest::write_file("/usr/bin/ssh", "#!/bin/sh\n", 0755);
        // The link's place starts out taken by a plain file, so the selection has to replace what
        // is there. If it left the file alone, link_target() would give "(none)" and the row would
        // fail.
        vorntest::write_file(LINK, "old");
        set_machine_vars(c.using_ssh ? std::string("USING_SSH=") + c.using_ssh + "\n" : "");
        // The callback's return value travels back as the child's exit status, so it is kept to a
        // small number: 1 when a page was shown, 0 when none was.
        const int asked = in_child([&] {
            install_state state;
            state.terse = c.terse;
            state.transport_choice = c.choice;
            state.network_opt = c.network;
            installer_test::scripted_ui ui;
            ui.yesno_answers = {c.rsh_answer};
            // A terse run gets no user interface at all, so ui.pages stays empty for it.
            if (!c.terse) state.ui = &ui;
            select_remote_transport(state);
            return ui.pages.empty() ? 0 : 1;
        });
        EXPECT_EQ(asked, c.asked ? 1 : 0);
        EXPECT_EQ(link_target(), c.target);
        EXPECT_EQ(using_ssh(), c.stored);
    }
}

// The first run starts without stored notifiers and with the new name of the print program free.
// The second run starts with the email record in place, the printer record deleted and the new
// name already taken by the first run.
TEST_F(InstallConfig, DefaultNotifiers) {
    vorntest::write_file("/usr/lib/vorn/bin/vorn.print", "#!/bin/sh\n", 0755);
    // The new name has to be free for the first half, which expects the program to move there.
    vorntest::sh("rm -f /usr/lib/vorn/bin/vorn.print00");
    ASSERT_EQ(in_child([] {
                  install_state state;
                  configure_default_notifiers(state);
                  return 0;
              }),
              0);
    const std::string printer = vorntest::user_record_file("defaults/printer");
    const std::string email = vorntest::user_record_file("defaults/email");
    // Each row names one field of one record. The expected value is compared whole, so %n and %S
    // have to be stored as they stand and not replaced while the record is written.
    struct {
        std::string file;
        const char* name;
        std::string value;
    } expected[] = {
        {printer, "NF_TYPE", "printer"},          {printer, "NF_PROGRAM", "|/bin/lp -d %n"},
        {printer, "NF_FORMAT", "TEXT"},           {printer, "NF_CR", "NO"},
        {printer, "NF_MAXLEN", "0"},              {email, "NF_TYPE", "email"},
        {email, "NF_PROGRAM", "|/bin/mail -s %S %n"}, {email, "NF_TEXTMAIL", "|/bin/mail -s %S %n"},
        {email, "NF_MIMEMAIL", "|/sbin/sendmail %n"},
    };
    for (const auto& e : expected) EXPECT_EQ(record_value(e.file, e.name), e.value) << e.file << " " << e.name;
    // Together these two checks show a move: the old name is gone, and the new one exists and may
    // be executed.
    EXPECT_EQ(access("/usr/lib/vorn/bin/vorn.print", F_OK), -1);
    EXPECT_EQ(access("/usr/lib/vorn/bin/vorn.print00", X_OK), 0);

    // Stored ones are kept; the print program stays when its new name is taken.
    vorntest::write_file("/usr/lib/vorn/bin/vorn.print", "#!/bin/sh\n", 0755);
    // Only the printer record is deleted, so the second run has to create it again even though the
    // print program cannot take its new name this time.
    vorntest::sh("rm -f " + printer);
    ASSERT_EQ(in_child([] {
                  install_state state;
                  configure_default_notifiers(state);
                  return 0;
              }),
              0);
    EXPECT_EQ(access("/usr/lib/vorn/bin/vorn.print", X_OK), 0) << "removed although its link failed";
    EXPECT_EQ(record_value(printer, "NF_TYPE"), "printer");
}

// The update fills in missing mail programs for notifiers of type email. The text mail program is
// taken over from the record's own NF_PROGRAM, while the MIME one gets the sendmail default.
TEST_F(InstallConfig, UpdatedNotifiersGetMailPrograms) {
    vorntest::write_file(vorntest::user_record_file("notifier/ops"),
                         "NF_TYPE=\"email\"\nNF_PROGRAM=\"|/bin/mymail %n\"\n");
    // A record of another type: it must come out without the mail fields, which the last check
    // sees as "(unset)".
    vorntest::write_file(vorntest::user_record_file("notifier/pager"), "NF_TYPE=\"pager\"\n");
    ASSERT_EQ(in_child([] {
                  install_state state;
                  update_default_notifiers(state);
                  return 0;
              }),
              0);
    EXPECT_EQ(record_value(vorntest::user_record_file("notifier/ops"), "NF_TEXTMAIL"), "|/bin/mymail %n");
    EXPECT_EQ(record_value(vorntest::user_record_file("notifier/ops"), "NF_MIMEMAIL"), "|/sbin/sendmail %n");
    EXPECT_EQ(record_value(vorntest::user_record_file("notifier/pager"), "NF_MIMEMAIL"), "(unset)");
}

// Rows with a host argument show how the full name is put together: a name with points stands as
// it is, a short one needs a domain, and a leading point in the domain is not doubled. Without a
// host argument the name comes from the stored file, or from uname joined with the domain.
TEST_F(InstallConfig, TerseHostName) {
    std::string node = vorntest::sh("uname -n").out;
    // Cuts the trailing newline of uname's output. If there were nothing but newlines,
    // find_last_not_of would give npos, npos + 1 is 0, and the string would become empty.
    node.erase(node.find_last_not_of('\n') + 1);
    struct {
        const char* what;
        const char* file;  // nullptr: none
        const char* host;
        const char* domain;
        // The callback below can return 0 or 3 but not 1. An expected 1 therefore means that the
        // child ended inside set_host_name, before the callback got to its return.
        int status;
        // The whole content expected in the name's file afterwards. "" also stands for no file,
        // because cat then prints nothing and its error message is thrown away.
        std::string written;
        // Looked for as a part of the output, so "" matches whatever was printed and checks
        // nothing.
        const char* output;
    } cases[] = {
        {"-host", nullptr, "web-1.example.com", nullptr, 0, "web-1.example.com\n", "Setting fully-qualified"},
        {"-host and -domain", nullptr, "web1", "example.com", 0, "web1.example.com\n", ""},
        {"-domain with a point", nullptr, "web1", ".example.com", 0, "web1.example.com\n", ""},
        {"no domain", nullptr, "web1", nullptr, 1, "", "Missing Domain Name!"},
        {"a blank", nullptr, "web 1.example.com", nullptr, 1, "", "Invalid Fully-Qualified"},
        {"the file's name", "kept.example.org\n", nullptr, nullptr, 0, "kept.example.org\n", ""},
        {"uname and -domain", nullptr, nullptr, "vorntest", 0, node + ".vorntest\n", ""},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        if (c.file)
            vorntest::write_file(FQHN, c.file);
        else
            vorntest::sh("rm -f " + FQHN);
        const std::string out_file = "/tmp/host.out";
        const int status = in_child([&] {
            // stdout is redirected inside the child, which leaves the test program's own output
            // alone.
            freopen(out_file.c_str(), "w", stdout);
            install_state state;
            state.terse = 1;
            if (c.host) state.host_arg = c.host;
            if (c.domain) state.domain_arg = c.domain;
            // 400 does not fit into an exit status, which keeps 8 bits (400 would arrive as 144),
            // so the result is turned into a small code here.
            return set_host_name(state) == 400 ? 0 : 3;
        });
        EXPECT_EQ(status, c.status);
        EXPECT_EQ(vorntest::sh("cat " + FQHN + " 2>/dev/null").out, c.written);
        EXPECT_NE(vorntest::read_file(out_file).find(c.output), std::string::npos) << vorntest::read_file(out_file);
    }
    // A very terse run returns 0 and not 400. It has no host arguments, and the file written by
    // the last row is still in place.
    EXPECT_EQ(in_child([] {
                  install_state state;
                  state.very_terse = 1;
                  return set_host_name(state);
              }),
              0);
}

TEST_F(InstallConfig, FullScreenHostName) {
    // With an empty hosts file and no stored name, the name has to come from the page.
    vorntest::write_file("/etc/hosts", "");
    vorntest::sh("rm -f " + FQHN);
    EXPECT_EQ(in_child([] {
                  answering_ui ui;
                  ui.typed = {"typed-name.example.net"};
                  install_state state;
                  state.ui = &ui;
                  // Each failure has its own code, so the status tells what went wrong: 1 for the
                  // result, 2 for the state or the configuration, 3 for the number of pages. The
                  // configuration has to be looked at here, since the child's copy of base_cfg is
                  // gone once it ends.
                  if (set_host_name(state) != 400) return 1;
                  if (!state.host_changed || base_cfg.VORNFQHN != "typed-name.example.net") return 2;
                  return ui.host_pages == 1 ? 0 : 3;
              }),
              0);
    EXPECT_EQ(vorntest::read_file(FQHN), "typed-name.example.net\n");
}

}  // namespace

namespace {

// The set-up reads the template and writes the script from it. The tests plant the first and
// compare the second with it byte for byte.
const std::string VMS_TEMPLATE = "/usr/lib/vorn/tmp/vorn.vms";
const std::string VMS_SCRIPT = "/usr/lib/vorn/bin/vorn.vms";

// Without a mail server (the test machine has none) the script is the
// template unchanged and ENABLE_VMS becomes NO, whatever was asked.
TEST_F(InstallConfig, MailServerBackupWithoutServer) {
    const std::string tmpl = "#!/bin/sh\necho start\nexit 0\n";
    struct {
        const char* what;
        const char* enable_vms;  // nullptr: unset
        // The options -ask_vms and -backup_vms, as 0 or 1.
        int ask, backup;
        const char* output;
    } cases[] = {
        {"unset", nullptr, 0, 0, ""},
        {"enabled, server gone", "YES", 0, 0, "Disabling SCOmail Backups -- SCOmail no longer installed\n"},
        {"-ask_vms -backup_vms", "NO", 1, 1, "SCOmail Not Detected - Ignoring Command-line Option\n"},
        {"-ask_vms alone", nullptr, 1, 0, ""},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        // The script of the previous row is removed, so the one compared below must have been
        // written by this run.
        vorntest::sh("mkdir -p /usr/lib/vorn/tmp && rm -f " + VMS_SCRIPT);
        vorntest::write_file(VMS_TEMPLATE, tmpl);
        set_machine_vars(c.enable_vms ? std::string("ENABLE_VMS=") + c.enable_vms + "\n" : "");
        const int status = in_child([&] {
            freopen("/tmp/vms.out", "w", stdout);
            install_state state;
            state.terse = 1;
            state.ask_vms = c.ask;
            state.backup_vms = c.backup;
            // The comparison and the abort check are taken together before the ?: applies, so 0
            // needs both the result 400 and a state without abort.
            return setup_mail_server_backup(state) == 400 && !state.abort ? 0 : 1;
        });
        EXPECT_EQ(status, 0);
        EXPECT_EQ(vorntest::read_file("/tmp/vms.out"), c.output);
        EXPECT_EQ(vorntest::read_file(VMS_SCRIPT), tmpl);
        // Besides the content the mode matters: the script has to be executable, and the template
        // is written above without asking for that.
        EXPECT_EQ(vorntest::sh("stat -c %a " + VMS_SCRIPT).out, "755\n");
        EXPECT_EQ(record_value(vorntest::user_record_file("defaults/default"), "ENABLE_VMS"), "NO");
    }
    // Without a template there is nothing to make the script from. The run then gives 402, marks
    // the state as aborted with exit status 2, and prints one message.
    vorntest::sh("rm -f " + VMS_TEMPLATE);
    EXPECT_EQ(in_child([] {
                  freopen("/tmp/vms.out", "w", stdout);
                  install_state state;
                  state.terse = 1;
                  const int r = setup_mail_server_backup(state);
                  return r == 402 && state.abort == 1 && state.exit_status == 2 ? 0 : 1;
              }),
              0);
    EXPECT_EQ(vorntest::read_file("/tmp/vms.out"), "Unable to write VMS configuration!\n");
}

// A mail server of either kind, made in the sandbox's private /opt, with
// the LDAP tools in /usr/lib (and nowhere else the program search looks:
// the machine's /usr/sbin must have none) and the LDAP start script in
// /etc/init.d.
class MailServer : public InstallConfig {
protected:
    // The base class's SetUp is called by hand because this override replaces it. GTEST_SKIP
    // leaves SetUp and the test body is not run.
    void SetUp() override {
        InstallConfig::SetUp();
        // make_server deletes directories below /opt, so the tests go on only where /opt is a
        // mount point of its own and not the machine's directory.
        if (vorntest::sh("mountpoint -q /opt").status != 0) GTEST_SKIP() << "/opt is not private here";
        // /usr/sbin is the machine's own, and searched before /usr/lib.
        if (vorntest::sh("test -e /usr/sbin/slapadd || test -e /usr/sbin/slapcat").status == 0)
            GTEST_SKIP() << "the machine has LDAP tools of its own";
    }
    // Both directories are removed first, so at most one kind of server exists afterwards. A kind
    // other than 1 or 2 leaves none.
    static void make_server(int kind) {
        vorntest::sh("rm -rf /opt/lsb-sco.com /opt/lsb-sco.com-volution");
        if (kind == 2) vorntest::sh("mkdir -p /opt/lsb-sco.com/msg");
        if (kind == 1) vorntest::sh("mkdir -p /opt/lsb-sco.com-volution/msg");
    }
    // The tools are cleared from the private search directories before the wanted ones are
    // planted, so a tool passed as false really cannot be found. The LDAP start script is written
    // in either case.
    static void make_tools(bool slapadd, bool slapcat) {
        // Every directory the program search looks in but /usr/sbin is
        // private here.
        for (const char* dir : {"/usr/bin", "/usr/lib", "/etc", "/usr/local/bin"})
            vorntest::sh(std::string("rm -f ") + dir + "/slapadd " + dir + "/slapcat");
        vorntest::sh("mkdir -p /etc/init.d");
        const std::string tool = "#!/bin/sh\n[ \"$1\" = -l ] && echo \"dn: o=$0\" > \"$2\"\n";
        if (slapadd) vorntest::write_file("/usr/lib/slapadd", tool, 0755);
        if (slapcat) vorntest::write_file("/usr/lib/slapcat", tool, 0755);
        // Prints the word it was called with, which makes the order of stop and start visible in
        // the output.
        vorntest::write_file("/etc/init.d/ldap", "#!/bin/sh\necho \"ldap $1\"\n", 0755);
    }
    // The terse run's result, its output in *output.
    static int run_setup(int ask, int backup, std::string* output) {
        // The results 400 and 402 are too large for an exit status, so the child sends 0 for a
        // clean 400 and 2 for a 402 with the abort state that belongs to it. A 400 with abort set
        // gives 1, and anything else gives 3.
        const int status = in_child([&] {
            freopen("/tmp/vms.out", "w", stdout);
            install_state state;
            state.terse = 1;
            state.ask_vms = ask;
            state.backup_vms = backup;
            const int r = setup_mail_server_backup(state);
            if (r == 400) return state.abort == 0 ? 0 : 1;
            return r == 402 && state.abort == 1 && state.exit_status == 2 ? 2 : 3;
        });
        *output = vorntest::read_file("/tmp/vms.out");
        // Turns the child's code back into the result. The codes 1 and 3 become -1 and -3, which
        // match no expected result and show in the failure message what was wrong.
        return status == 0 ? 400 : status == 2 ? 402 : -status;
    }
    static std::string stored_setting() {
        return record_value(vorntest::user_record_file("defaults/default"), "ENABLE_VMS");
    }
};

// A stored YES or NO stands unless -ask_vms is given: NO with -backup_vms alone stays NO. With
// -ask_vms, or with nothing or ASK stored, -backup_vms decides. The tools are needed only when the
// outcome is enabled, which is why the last row succeeds with neither of them.
TEST_F(MailServer, TheScriptGetsTheToolsWhenEnabled) {
    // The template has two exit lines. The first ends the script early while backups are disabled,
    // the second is its ordinary end and must be left as it is.
    const std::string tmpl = "#!/bin/sh\necho start\nexit 0 # not configured\necho configured\nexit 0\n";
    // Builds the expected enabled script: the tool settings come just before the first "exit 0"
    // line, and that line is turned into a comment with its trailing words kept. The two kinds of
    // server differ in the mailbox command alone.
    const auto enabled_script = [&](const char* mailbox_command) {
        return "#!/bin/sh\necho start\nSLAPCAT=\"/usr/lib/slapcat\"\nSLAPADD=\"/usr/lib/slapadd\"\n"
               "CYRUS=\"/usr/cyrus/bin\"\nCTLMBOX=\"$CYRUS/" +
               std::string(mailbox_command) +
               "\"\nLDAPSH=\"/etc/init.d/ldap\"\n#exit 0 # not configured\necho configured\nexit 0\n";
    };
    const std::string sco = enabled_script("ctl_cyrusdb"), vms = enabled_script("ctl_mboxlist");
    // Stands for the script of an earlier installation. The rows with a missing tool expect it
    // back unchanged, so a failing run must not touch it.
    const std::string previous = "#!/bin/sh\necho the script of the last run\n";
    struct {
        const char* what;
        int kind;                // 2 the system's mail server, 1 VMS
        const char* enable_vms;  // stored before; nullptr: unset
        int ask, backup;         // -ask_vms, -backup_vms
        bool slapadd, slapcat;
        int result;
        const char* output;
        const std::string& script;  // afterwards
        // A run that fails for want of a tool does not store its decision: a variable unset before
        // is still "(unset)", and an earlier YES stays.
        const char* stored;         // ENABLE_VMS afterwards
    } cases[] = {
        {"unset, -backup_vms", 2, nullptr, 0, 1, true, true, 400, "Will Back Up SCOoffice Mail Server\n", sco, "YES"},
        {"ASK, -backup_vms", 1, "ASK", 0, 1, true, true, 400, "Will Back Up Volution Messaging Server\n", vms, "YES"},
        {"unset, not asked for", 2, nullptr, 0, 0, true, true, 400, "Ignoring  SCOoffice Mail Server\n", tmpl, "NO"},
        {"enabled before", 1, "YES", 0, 0, true, true, 400, "VMS Backups Are Enabled\n", vms, "YES"},
        {"disabled before", 2, "NO", 0, 1, true, true, 400, "", tmpl, "NO"},
        {"-ask_vms asks again", 1, "YES", 1, 0, true, true, 400, "Ignoring  Volution Messaging Server\n", tmpl, "NO"},
        {"-ask_vms -backup_vms", 2, "NO", 1, 1, true, true, 400, "Will Back Up SCOoffice Mail Server\n", sco, "YES"},
        {"no slapadd", 2, nullptr, 0, 1, false, true, 402,
         "Will Back Up SCOoffice Mail Server\nCannot find ``slapadd''\n", previous, "(unset)"},
        {"no slapcat", 1, "YES", 0, 0, true, false, 402, "VMS Backups Are Enabled\nCannot find ``slapcat''\n",
         previous, "YES"},
        {"neither, not enabled", 2, nullptr, 0, 0, false, false, 400, "Ignoring  SCOoffice Mail Server\n", tmpl,
         "NO"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        make_server(c.kind);
        make_tools(c.slapadd, c.slapcat);
        vorntest::sh("mkdir -p /usr/lib/vorn/tmp");
        vorntest::write_file(VMS_TEMPLATE, tmpl);
        // Written anew for each row, because the row before may have replaced it.
        vorntest::write_file(VMS_SCRIPT, previous, 0755);
        set_machine_vars(c.enable_vms ? std::string("ENABLE_VMS=") + c.enable_vms + "\n" : "");
        std::string output;
        EXPECT_EQ(run_setup(c.ask, c.backup, &output), c.result);
        // Compared whole and not as a part, so a row with "" requires that nothing is printed.
        EXPECT_EQ(output, c.output);
        EXPECT_EQ(vorntest::read_file(VMS_SCRIPT), c.script);
        EXPECT_EQ(vorntest::sh("stat -c %a " + VMS_SCRIPT).out, "755\n");
        EXPECT_EQ(stored_setting(), c.stored);
    }
}

// Enabling works on an "exit 0" line. This template has just "exit 1", so the script comes out as
// a plain copy, although the run succeeds and YES is stored.
TEST_F(MailServer, ATemplateWithoutItsExitLineGetsNoTools) {
    make_server(1);
    make_tools(true, true);
    const std::string tmpl = "#!/bin/sh\necho never configured\nexit 1\n";
    vorntest::sh("mkdir -p /usr/lib/vorn/tmp");
    vorntest::write_file(VMS_TEMPLATE, tmpl);
    std::string output;
    EXPECT_EQ(run_setup(0, 1, &output), 400);
    EXPECT_EQ(vorntest::read_file(VMS_SCRIPT), tmpl);
    EXPECT_EQ(stored_setting(), "YES");
}

// The installed template: the script it gives does nothing while the
// special backups are disabled; enabled, it dumps the LDAP data with the
// LDAP server stopped meanwhile, and fails when a tool is missing.
TEST_F(MailServer, TheInstalledTemplateRunsTheToolsOnlyWhenEnabled) {
    ASSERT_NE(vorntest::read_file(VMS_TEMPLATE), "") << "the template is installed";
    make_server(1);
    make_tools(true, true);
    const std::string dump = "/usr/lib/vorn/tmp/vms";
    std::string output;
    // With no option and nothing stored the backups end up disabled, and the run stores NO.
    ASSERT_EQ(run_setup(0, 0, &output), 400);
    vorntest::run_result disabled = vorntest::run({VMS_SCRIPT, "dump"});
    EXPECT_EQ(disabled.status, 0);
    EXPECT_EQ(disabled.out + disabled.err, "");
    EXPECT_EQ(vorntest::sh("test -e " + dump).status, 1) << "nothing dumped";

    // The first run has stored NO, so -backup_vms alone would change nothing. -ask_vms is needed
    // as well to open the decision again.
    ASSERT_EQ(run_setup(1, 1, &output), 400);
    vorntest::run_result enabled = vorntest::run({VMS_SCRIPT, "dump"});
    // The path in the dump proves that the script called the slapcat found by the program search.
    EXPECT_EQ(vorntest::read_file(dump + "/ldap.ldif"), "dn: o=/usr/lib/slapcat\n");
    // The server is started again even though the run ends with a failure status.
    EXPECT_EQ(enabled.out, "ldap stop\nldap start\n");
    EXPECT_EQ(enabled.status, 1) << "the mailbox tool of the test machine is missing";
}

TEST_F(InstallConfig, VolutionJob) {
    // The job is made up of several kinds of records, so more kinds are set up here than the
    // fixture does.
    vorntest::set_up_local_records({"defaults", "schj", "vjob", "schent", "action"});
    ASSERT_EQ(in_child([] {
                  freopen("/tmp/volution.out", "w", stdout);
                  install_state state;
                  state.terse = 1;
                  create_volution_job(state);
                  return 0;
              }),
              0);
    EXPECT_EQ(vorntest::read_file("/tmp/volution.out"), "Created Volution Schedule.\n");
    const std::string schj = vorntest::user_record_file("schj/volution_job");
    EXPECT_EQ(record_value(schj, "SCHJ_VOLUTION"), "YES");
    EXPECT_EQ(record_value(schj, "SCHJ_BTYPES"), "M,M,M,M,M,M,M");
    EXPECT_EQ(record_value(schj, "PCONFIG_DESC"), "Backup Job for Volution Scheduling");
    // grep -l prints one line for each matching file and wc counts them, so "0" means that no
    // record refers to the sequence.
    const std::string jobs = vorntest::sh("grep -l 'VJOB_VSEQUENCE=.*vsequence/onsite_system' -r /usr/lib/vorn/pconfig/vjob | wc -l").out;
    EXPECT_NE(jobs, "0\n");
    // Stored already: nothing changes, nothing printed.
    ASSERT_EQ(in_child([] {
                  // Opening with "w" empties the file, so the empty output checked below belongs
                  // to this second run and is not left over from the first.
                  freopen("/tmp/volution.out", "w", stdout);
                  install_state state;
                  state.terse = 1;
                  create_volution_job(state);
                  return 0;
              }),
              0);
    EXPECT_EQ(vorntest::read_file("/tmp/volution.out"), "");
}

}  // namespace

namespace {

const std::string CFG = "/usr/lib/vorn/config/cfg.test";
const std::string CRON_CFG = "/usr/lib/vorn/config/cfg.cron";

// Device selection: the pages in turn, the resource list preset with the
// selection file's resource; only Save writes the selection file and
// cfg.cron, and only then is the chosen drive's TapeAlert page shown.
TEST_F(InstallConfig, DefaultDeviceSavedOnlyBySave) {
    // CFGFILE names the selection file, which makes it the path in CFG.
    vorntest::write_file("/etc/default/vorn.cfg", "VORNHOME=/usr/lib/vorn\nCFGFILE=cfg.test\n");
    // Two drives are registered, so that the one chosen on the list, tape1, differs from the
    // stored one, tape0, which serves as the preset.
    for (const char* name : {"tape0", "tape1"})
        ASSERT_EQ(vorntest::run({"/usr/lib/vorn/bin/vorn.resmgr", "-update", "tape", name, "-dnode",
                                 std::string("/dev/") + name}).status, 0);
    const std::string TAPE1 = "localhost:tape!tape1";
    struct {
        const char* what;
        // 400 goes on, 401 goes back and 402 leaves. On the changer question 400 is Yes and 401 is
        // No, so rows with an associated changer have a third answer for it.
        std::deque<int> answers;  // the information pages' results in turn
        int list_result;
        bool associated, stored_before;
        // lists counts how often the resource list was shown. In "Prev, then Save" the first 400
        // leads to the list, 401 on the Save page leads back to it, and the last 400 saves, which
        // makes 2.
        int result, lists;
        const char* resource;  // CF_RESOURCE1 written; nullptr: no file
        const char* changer;    // CF_CHGRESOURCE; "" with CF_CHGMACH NONE
    } cases[] = {
        {"Save", {400, 400}, 400, false, false, 400, 1, "tape1", ""},
        {"Save over an earlier choice", {400, 400}, 400, false, true, 400, 1, "tape1", ""},
        {"Prev, then Save", {400, 401, 400}, 400, false, false, 400, 2, "tape1", ""},
        {"Exit on the first page", {402}, 400, false, false, 402, 0, nullptr, nullptr},
        {"Exit on the list", {400}, 402, false, false, 402, 1, nullptr, nullptr},
        {"Exit on the Save page", {400, 402}, 400, false, false, 402, 1, nullptr, nullptr},
        {"changer: Yes", {400, 400, 400}, 400, true, false, 400, 1, "tape1", "changer0"},
        {"changer: No", {400, 400, 401}, 400, true, false, 400, 1, "tape1", ""},
        {"changer: Exit", {400, 400, 402}, 400, true, false, 402, 1, nullptr, nullptr},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        vorntest::sh("rm -f " + CFG + " " + CRON_CFG);
        // A stored choice must show up as the preset of the list and then be replaced by tape1
        // when the user saves.
        if (c.stored_before)
            vorntest::write_file(CFG, "CF_RESMACH1=\"localhost\"\nCF_RESOURCE1=\"tape0\"\n");
        // The child reports through a file, because neither the result 400 nor the texts would fit
        // into its exit status.
        const std::string seen = "/tmp/device.seen";
        const int status = in_child([&] {
            installer_test::scripted_ui ui;
            ui.page_answers = c.answers;
            ui.resource_result = c.list_result;
            ui.resource_answer = TAPE1;
            if (c.associated) resource::get_resource("tape!tape1")->set_assoc("changer0", "1");
            install_state state;
            state.ui = &ui;
            const int r = select_default_device(state);
            // The first line holds four numbers: the result, the number of lists shown, the exit
            // status and the abort flag. One line follows for each preset and each TapeAlert page.
            std::string text = std::to_string(r) + " " + std::to_string(ui.resource_presets.size()) + " " +
                               std::to_string(state.exit_status) + " " + std::to_string(state.abort) + "\n";
            for (const auto& p : ui.resource_presets) text += "preset " + p + "\n";
            for (const auto& t : ui.tapealerts) text += "tapealert " + t + "\n";
            vorntest::write_file(seen, text);
            return 0;
        });
        ASSERT_EQ(status, 0);
        const std::string text = vorntest::read_file(seen);
        // The numbers start at 0, so a report that cannot be read gives the result 0, which no row
        // expects.
        int result = 0, lists = 0, exit_status = 0, abort = 0;
        sscanf(text.c_str(), "%d %d %d %d", &result, &lists, &exit_status, &abort);
        EXPECT_EQ(result, c.result) << text;
        EXPECT_EQ(lists, c.lists) << text;
        // Leaving on whichever page counts as the user's exit: status 11 with abort set.
        if (result == 402) {
            EXPECT_EQ(exit_status, 11);
            EXPECT_EQ(abort, 1);
        }
        // Without a selection file the list is still given a preset, "NONE:", with an empty
        // resource name.
        if (c.lists > 0) {
            EXPECT_NE(text.find(c.stored_before ? "preset localhost:tape0\n" : "preset NONE:\n"), std::string::npos)
                << text;
        }
        EXPECT_EQ(text.find("tapealert ") != std::string::npos, c.resource != nullptr) << text;
        if (c.resource != nullptr) {
            EXPECT_NE(text.find("tapealert " + TAPE1 + "\n"), std::string::npos) << text;
        }
        for (const std::string& file : {CFG, CRON_CFG}) {
            if (!c.resource) {
                // Absence can be required only when the row did not plant a selection file itself.
                if (!c.stored_before) {
                    EXPECT_NE(access(file.c_str(), F_OK), 0) << file << " written";
                }
                continue;
            }
            EXPECT_EQ(record_value(file, "CF_RESOURCE1"), c.resource) << file;
            EXPECT_EQ(record_value(file, "CF_CHGRESOURCE"), c.changer) << file;
            // The machine goes with the resource: an empty changer name is stored together with
            // NONE, a real one with the local host.
            EXPECT_EQ(record_value(file, "CF_CHGMACH"), *c.changer ? "localhost" : "NONE") << file;
        }
    }
}

}  // namespace
