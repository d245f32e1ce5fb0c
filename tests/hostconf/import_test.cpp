// vorn.cfgmgr import: an archive that is damaged or of another kind, or
// one whose files cannot all be put in place, changes nothing; a move that
// fails after others names exactly the files already replaced.
#include "hostconf_fixture.h"

namespace {

using hostconf_test::put_record;
using hostconf_test::tree_state;

const char CFGMGR[] = "/usr/lib/vorn/bin/vorn.cfgmgr";
const char ARCHIVER[] = "/usr/lib/vorn/bin/vorn";
// Everything an import may change.
const char WATCHED[] = "/usr/lib/vorn/pconfig /usr/lib/vorn/system/pconfig /usr/lib/vorn/tmp /etc/vorn";

class Import : public ::testing::Test {
protected:
    void SetUp() override
    {
        hostconf_test::set_up_machine();
        ASSERT_EQ(vorntest::sh("mkdir -p /usr/lib/vorn/tmp /etc/vorn").status, 0);
    }
    // An archive of this machine's configuration with the given records,
    // after which the records are put back as they were.
    static void exported_with(const std::vector<std::pair<std::string, std::string>>& records)
    {
        const std::string saved = vorntest::sh("tar cf /tmp/saved.tar -C / usr/lib/vorn/pconfig").out;
        for (const auto& [file, text] : records)
            put_record(file, text);
        const vorntest::run_result r = vorntest::run({CFGMGR, "export", "/tmp/conf.vorn"});
        ASSERT_EQ(r.status, 0) << r.err;
        ASSERT_EQ(vorntest::sh("rm -rf /usr/lib/vorn/pconfig && tar xf /tmp/saved.tar -C / && "
                               "rm -f /tmp/saved.tar /usr/lib/vorn/tmp/config.oldmach")
                      .status,
                  0);
    }
    static vorntest::run_result import(const std::string& archive)
    {
        return vorntest::run({CFGMGR, "import", archive});
    }
    static std::string state() { return tree_state(WATCHED) + vorntest::sh("crontab -l").out; }
    static std::string staging_left() { return vorntest::sh("ls -d /tmp/vorn.cfgimport* 2>/dev/null").out; }
};

TEST_F(Import, DamagedArchiveOrOneOfAnotherKindChangesNothing)
{
    put_record("vjob/weekly", "VJOB_VERIFY=NONE\n");
    put_record("schent/weekly", "SCHENT_ENABLED=NO\n");
    exported_with({{"vjob/weekly", "VJOB_VERIFY=BIT-LEVEL\n"}, {"vjob/added", "VJOB_VERIFY=LEVEL1\n"}});
    const std::string records = "/usr/lib/vorn/pconfig";
    struct {
        const char* what;
        std::string make;  // shell line making /tmp/in.vorn
        int status;
        const char* message;
    } cases[] = {
        {"cut short", "head -c 3000 /tmp/conf.vorn > /tmp/in.vorn", 2,
         "Error: extraction of old configuration failed!\nPlease review /tmp/config.err."},
        {"garbage", "head -c 20000 /dev/urandom > /tmp/in.vorn", 2, "Error: extraction of old configuration failed!"},
        {"empty", ": > /tmp/in.vorn", 2, "Error: extraction of old configuration failed!"},
        {"missing", "rm -f /tmp/in.vorn", 2, "Error: extraction of old configuration failed!"},
        {"a backup of the records", "cp -a " + records + " /tmp/keep && echo VJOB_VERIFY=LEVEL1 > " + records +
         "/vjob/weekly && echo " + records + " > /tmp/names && " + ARCHIVER +
         " cvbfF 2 /tmp/in.vorn /tmp/names -zBG >/dev/null 2>&1; rm -rf " + records + " && mv /tmp/keep " + records,
         3, "Error: configuration tarball corrupt!\n"},
        {"a tar of the records", "tar cf /tmp/in.vorn /etc/hostname " + records + " 2>/dev/null", 3,
         "Error: configuration tarball corrupt!\n"},
        // Its target, a file of this machine, must not be read for the name.
        {"a machine-name file that is a link",
         "mkdir -p /tmp/x/usr/lib/vorn/tmp /tmp/x/usr/lib/vorn/pconfig/vjob && ln -s /etc/hostname "
         "/tmp/x/usr/lib/vorn/tmp/config.oldmach && echo VJOB_VERIFY=LEVEL1 > /tmp/x/usr/lib/vorn/pconfig/vjob/weekly"
         " && tar cf /tmp/in.vorn -C /tmp/x usr && rm -r /tmp/x",
         3, "Error: configuration tarball corrupt!\n"},
        {"empty machine name",
         "mkdir -p /tmp/x/usr/lib/vorn/tmp /tmp/x/usr/lib/vorn/pconfig/vjob && : > "
         "/tmp/x/usr/lib/vorn/tmp/config.oldmach && echo VJOB_VERIFY=LEVEL1 > /tmp/x/usr/lib/vorn/pconfig/vjob/weekly"
         " && tar cf /tmp/in.vorn -C /tmp/x usr && rm -r /tmp/x",
         4, "Error: configuration machine name missing\n"},
    };
    for (const auto& c : cases) {
        ASSERT_EQ(vorntest::sh(c.make).status, 0) << c.what;
        const std::string before = state();
        const vorntest::run_result r = import("/tmp/in.vorn");
        EXPECT_EQ(r.status, c.status) << c.what << "\n" << r.err;
        EXPECT_NE(r.err.find(c.message), std::string::npos) << c.what << "\n" << r.err;
        EXPECT_EQ(state(), before) << c.what;
        EXPECT_EQ(staging_left(), "") << c.what;
    }
}

TEST_F(Import, FileThatCannotBePutInPlaceChangesNothing)
{
    exported_with({{"vjob/weekly", "VJOB_VERIFY=BIT-LEVEL\n"}, {"vjob/zz", "VJOB_VERIFY=LEVEL1\n"},
                   {"action/weekly", "ACTION_EXE=true\n"}});
    // Where the archive has a file, a directory stands; the files before it
    // in the walk (action/weekly) must not be replaced either.
    put_record("action/weekly", "ACTION_EXE=false\n");
    ASSERT_EQ(vorntest::sh("mkdir -p /usr/lib/vorn/pconfig/vjob/weekly/inside").status, 0);
    const std::string before = state();
    const vorntest::run_result r = import("/tmp/conf.vorn");
    EXPECT_EQ(r.status, 2) << r.err;
    EXPECT_NE(r.err.find("Error: '/usr/lib/vorn/pconfig/vjob/weekly' of the archive cannot be put in place (a "
                         "directory stands there); nothing was changed\n"),
              std::string::npos)
        << r.err;
    EXPECT_EQ(state(), before);
    EXPECT_EQ(vorntest::sh("find /usr/lib/vorn /etc/vorn -name '.*'").out, "");  // no temporary left
    EXPECT_EQ(staging_left(), "");
}

TEST_F(Import, MoveThatFailsPartWayNamesEveryFileReplaced)
{
    exported_with({{"action/weekly", "ACTION_EXE=true\n"}, {"vjob/aa", "VJOB_VERIFY=LEVEL1\n"},
                   {"vjob/mm", "VJOB_VERIFY=LEVEL1\n"}, {"vjob/zz", "VJOB_VERIFY=LEVEL1\n"}});
    put_record("action/weekly", "ACTION_EXE=false\n");
    put_record("vjob/aa", "VJOB_VERIFY=NONE\n");
    put_record("vjob/mm", "VJOB_VERIFY=NONE\n");
    put_record("vjob/zz", "VJOB_VERIFY=NONE\n");
    // A file mounted over vjob/mm cannot be replaced by a rename (EBUSY).
    vorntest::write_file("/tmp/over", "VJOB_VERIFY=NONE\n");
    ASSERT_EQ(vorntest::sh("mount --bind /tmp/over /usr/lib/vorn/pconfig/vjob/mm").status, 0);
    const vorntest::run_result r = import("/tmp/conf.vorn");
    vorntest::sh("umount /usr/lib/vorn/pconfig/vjob/mm");
    EXPECT_EQ(r.status, 2) << r.err;
    const std::string head = "Error: '/usr/lib/vorn/pconfig/vjob/mm' could not be put in place (";
    const size_t at = r.err.find(head);
    ASSERT_NE(at, std::string::npos) << r.err;
    const std::string replaced = r.err.substr(r.err.find("These files were replaced or added before that:\n", at));
    for (const auto& [done, text] : std::vector<std::pair<std::string, std::string>>{
             {"/usr/lib/vorn/pconfig/action/weekly", "ACTION_EXE=true\n"},
             {"/usr/lib/vorn/pconfig/vjob/aa", "VJOB_VERIFY=LEVEL1\n"}}) {
        EXPECT_NE(replaced.find("\n  " + done + "\n"), std::string::npos) << done << "\n" << replaced;
        EXPECT_EQ(vorntest::read_file(done), text) << done;
    }
    // Nothing after the failed move is named or replaced.
    EXPECT_EQ(replaced.find("vjob/zz"), std::string::npos) << replaced;
    EXPECT_EQ(replaced.find("config.oldmach"), std::string::npos) << replaced;
    EXPECT_EQ(vorntest::read_file("/usr/lib/vorn/pconfig/vjob/zz"), "VJOB_VERIFY=NONE\n");
    EXPECT_EQ(vorntest::read_file("/usr/lib/vorn/pconfig/vjob/mm"), "VJOB_VERIFY=NONE\n");
    EXPECT_EQ(vorntest::sh("find /usr/lib/vorn /etc/vorn -name '.*'").out, "");
    EXPECT_EQ(staging_left(), "");
}

// An archive from another machine is outside input: only what an export
// writes is put in place, never through a symbolic link, never as one, and
// never with a set-id bit. The archives are built here with tar, as a
// hostile machine would.
TEST_F(Import, HostileArchivesPlaceOnlyTheConfiguration)
{
    const std::string host = get_local_host_name();
    const std::string brought = "/usr/lib/vorn/pconfig/vjob/brought";
    const struct {
        const char* what;
        std::string before;  // shell line on this machine first
        std::string build;   // shell line adding to the tree in /tmp/h
        int status;
        std::vector<std::string> absent;                            // names no import may leave
        std::vector<std::pair<std::string, std::string>> present;  // regular files placed, their mode (or "")
    } cases[] = {
        {"a file of the system", "",
         "mkdir -p etc/cron.d && echo '* * * * * root touch /tmp/pwned' > etc/cron.d/evil", 0, {"/etc/cron.d/evil"},
         {{brought, ""}}},
        {"a name with ..", "",
         "mkdir -p etc/cron.d && echo x > etc/cron.d/evil && tar cf ../extra.tar etc/cron.d/evil --transform "
         "'s,^etc,usr/lib/vorn/pconfig/../../../../../../../../../../etc,' && rm -r etc",
         2, {"/etc/cron.d/evil", brought}, {}},
        {"a symbolic link among the records", "", "ln -s /etc usr/lib/vorn/pconfig/lnk", 0,
         {"/usr/lib/vorn/pconfig/lnk"}, {{brought, ""}}},
        {"a record directory that an earlier import left as a link", "ln -s /etc /usr/lib/vorn/pconfig/lnk",
         "mkdir usr/lib/vorn/pconfig/lnk && echo x > usr/lib/vorn/pconfig/lnk/through", 2,
         {"/etc/through", brought}, {}},
        {"set-id files",  "",
         "mkdir -p usr/lib/vorn/config usr/local/bin && echo x > usr/lib/vorn/pconfig/vjob/suid && "
         "echo tape0 > usr/lib/vorn/config/devices.def && cp /bin/true usr/local/bin/suid && "
         "chmod 4755 usr/lib/vorn/pconfig/vjob/suid usr/local/bin/suid && chmod 2755 usr/lib/vorn/config/devices.def",
         0, {"/usr/local/bin/suid"},
         {{"/usr/lib/vorn/pconfig/vjob/suid", ""}, {"/usr/lib/vorn/config/devices.def", "755"}}},
        {"files the archive's own domain names", "",
         "mkdir -p usr/lib/vorn/pconfig/vdomain etc/vorn && printf '%s\\n' "
         "\"VDOM_INCL_F='/etc/vorn/site.list /etc/vorn/more.list'\" VDOM_DOMAIN_SCRIPT=/etc/vorn/site.sh "
         "> usr/lib/vorn/pconfig/vdomain/site && echo /srv > etc/vorn/site.list && echo /opt > etc/vorn/more.list && "
         "echo 'exit 0' > etc/vorn/site.sh && chmod 700 etc/vorn/site.sh && echo x > etc/vorn/unnamed",
         0, {"/etc/vorn/unnamed"},
         {{"/etc/vorn/site.list", "644"}, {"/etc/vorn/more.list", "644"}, {"/etc/vorn/site.sh", "700"}, {brought, ""}}},
        // The domains are read from the archive's own directory only.
        {"domain records behind a link", "mkdir /tmp/live && echo VDOM_INCL_F=/etc/vorn/planted.list > /tmp/live/site",
         "mkdir -p etc/vorn && echo x > etc/vorn/planted.list && ln -s /tmp/live usr/lib/vorn/pconfig/vdomain", 0,
         {"/etc/vorn/planted.list"}, {{brought, ""}}},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        ASSERT_EQ(vorntest::sh("rm -rf /tmp/live /tmp/h /tmp/extra.tar /etc/cron.d/evil /etc/through /etc/vorn /usr/local/bin/suid "
                               "/usr/lib/vorn/pconfig/lnk /usr/lib/vorn/pconfig/vdomain/site " + brought +
                               " /usr/lib/vorn/pconfig/vjob/suid /usr/lib/vorn/config/devices.def")
                      .status,
                  0);
        if (!c.before.empty()) {
            ASSERT_EQ(vorntest::sh(c.before).status, 0);
        }
        const vorntest::run_result made = vorntest::sh(
            "mkdir -p /tmp/h/usr/lib/vorn/tmp /tmp/h/usr/lib/vorn/pconfig/vjob && cd /tmp/h && echo " + host +
            " > usr/lib/vorn/tmp/config.oldmach && echo VJOB_VERIFY=LEVEL1 > usr/lib/vorn/pconfig/vjob/brought && " +
            c.build + " && tar cf /tmp/in.vorn * && if [ -e /tmp/extra.tar ]; then tar Af /tmp/in.vorn /tmp/extra.tar; fi");
        ASSERT_EQ(made.status, 0) << made.err;
        const std::string before = c.status != 0 ? state() : "";
        const vorntest::run_result r = import("/tmp/in.vorn");
        EXPECT_EQ(r.status, c.status) << r.err;
        for (const std::string& name : c.absent)
            EXPECT_NE(vorntest::run({"stat", "-c", "%F", name}).status, 0) << name << "\n" << r.err;
        // A record's mode is the rename's, which rewrites it; no set-id bit stays on any.
        for (const auto& [name, mode] : c.present) {
            const std::string placed = vorntest::run({"stat", "-c", "%F %a", name}).out;
            EXPECT_EQ(placed.substr(0, placed.find_last_of(' ')), "regular file") << name << "\n" << r.err;
            EXPECT_EQ(placed.size() - placed.find_last_of(' '), 5u) << name << ": " << placed;
            if (!mode.empty()) {
                EXPECT_EQ(placed, "regular file " + mode + "\n") << name;
            }
        }
        if (c.status != 0) {
            EXPECT_EQ(state(), before);
        }
        EXPECT_EQ(vorntest::sh("find /usr/lib/vorn /etc -name '.*.[A-Za-z0-9][A-Za-z0-9][A-Za-z0-9][A-Za-z0-9][A-Za-z0-9][A-Za-z0-9]' 2>/dev/null").out, "");
        EXPECT_EQ(staging_left(), "");
    }
}

// Export then import on the same machine gives back every file the export
// took: records, devices.def, vorn.fqhn and what the domains name; what a
// -F file added travels in the archive but is not put in place.
TEST_F(Import, RoundTripGivesBackWhatTheExportTook)
{
    ASSERT_EQ(vorntest::sh("mkdir -p /etc/vorn /usr/lib/vorn/config && echo /home > /etc/vorn/incl && "
                           "echo 'exit 0' > /etc/vorn/dom.sh && chmod 750 /etc/vorn/dom.sh && echo tape0 > "
                           "/usr/lib/vorn/config/devices.def && echo alpha > /usr/lib/vorn/config/vorn.fqhn && "
                           "echo extra > /etc/extra && echo /etc/extra > /tmp/more")
                  .status,
              0);
    put_record("vdomain/home", "VDOM_INCL_F=/etc/vorn/incl\nVDOM_DOMAIN_SCRIPT=/etc/vorn/dom.sh\n");
    put_record("vjob/weekly", "VJOB_VERIFY=LEVEL1\n");
    // The records come back rewritten by the host rename; the other files
    // as they were (the archive keeps whole seconds).
    const std::string files = "/etc/vorn/incl /etc/vorn/dom.sh /usr/lib/vorn/config/devices.def "
                              "/usr/lib/vorn/config/vorn.fqhn";
    const std::string records = "/usr/lib/vorn/pconfig/vdomain/home /usr/lib/vorn/pconfig/vjob/weekly";
    const auto state_of = [](const std::string& names) {
        return vorntest::sh("stat -c '%n %F %a %U %s %Y' " + names + " && md5sum " + names + " 2>&1").out;
    };
    const std::string before = state_of(files);
    vorntest::run_result r = vorntest::run({CFGMGR, "export", "-devices", "-fqhn", "-F", "/tmp/more", "/tmp/conf.vorn"});
    ASSERT_EQ(r.status, 0) << r.err;
    ASSERT_EQ(vorntest::sh("rm -rf /etc/vorn " + files + " " + records + " /etc/extra").status, 0);
    r = import("/tmp/conf.vorn");
    EXPECT_EQ(r.status, 0) << r.err;
    EXPECT_EQ(state_of(files), before);
    EXPECT_NE(vorntest::read_file("/usr/lib/vorn/pconfig/vdomain/home").find("/etc/vorn/dom.sh"), std::string::npos);
    EXPECT_NE(vorntest::read_file("/usr/lib/vorn/pconfig/vjob/weekly").find("LEVEL1"), std::string::npos);
    EXPECT_NE(vorntest::run({"stat", "/etc/extra"}).status, 0);
    EXPECT_NE(r.err.find("notice: '/etc/extra' is not part of a configuration, not put in place\n"), std::string::npos)
        << r.err;
}

}  // namespace
