// The install steps after the host name, in terse runs and on a scripted
// full-screen face: when autodetection runs, what it saves and associates,
// the legacy schedules, the offer to schedule backups and the virtual-file
// check with its finder started in the background.
#include <gtest/gtest.h>
#include <unistd.h>

#include <cstdio>
#include <functional>

#include "base/base.h"
#include "installer.h"
#include "installer_fixture.h"
#include "local_records.h"
#include "mailprint.h"
#include "testsupport.h"

namespace {

using installer_test::DEVICES;
using installer_test::device;
using installer_test::device_log;
using installer_test::in_child;
using installer_test::record_value;
using installer_test::scripted_ui;

const std::string CONFIG = "/usr/lib/vorn/config";
const std::string MACHINE_VARS = vorntest::user_record_file("defaults/default");
const std::string RESMGR = "/usr/lib/vorn/bin/vorn.resmgr";

// Whether path appears within seconds (0: whether it is there now).
bool wait_for_file(const std::string& path, int seconds)
{
    for (int tenth = 0;; ++tenth) {
        if (access(path.c_str(), F_OK) == 0)
            return true;
        if (tenth >= seconds * 10)
            return false;
        usleep(100000);
    }
}

const std::string TAPE = "VT_SCSILEV=2\nVT_VENDOR=HP\nVT_PRODUCT=Ultrium\nVT_RTYPE=2\n";
const std::string CHANGER = "VT_SCSILEV=2\nVT_VENDOR=EXABYTE\nVT_PRODUCT=EXB-480\nVT_RTYPE=1\n";

// What a run of the steps left: its printed lines, the state's words and
// what the face showed.
struct run_result {
    std::string out;
    int abort = -1, exit_status = -1;
    std::vector<std::string> pages, messages;
    int autodetect_pages = 0, assoc_pages = 0, schedules_opened = 0;
};

class InstallSteps : public ::testing::Test {
protected:
    void SetUp() override
    {
        vorntest::set_up_local_records(
            {"defaults", "schent", "action", "schj", "vjob", "notifier", "vsequence", "vdomain", "asyncn"});
        vorntest::write_file("/etc/default/vorn.cfg",
                             vorntest::read_file("/etc/default/vorn.cfg") + "VORNCFG=" + CONFIG + "\n");
        ASSERT_EQ(vorntest::sh("mkdir -p " + CONFIG + " " + DEVICES + " && crontab -r 2>/dev/null; true").status, 0);
    }

    // The steps after the host name, in a process of their own: the
    // autodetection, schedules and virtual-file steps and the closing page,
    // with the state as setup leaves it; ui null is a terse run.
    static run_result run_steps(const std::function<void(install_state&)>& setup, scripted_ui* ui)
    {
        const std::string out = "/tmp/steps.out", seen = "/tmp/steps.seen";
        in_child([&] {
            init_base_config();
            install_state& state = the_install_state();
            state.step_autodetect = state.step_schedules = state.step_virtual_check = state.step_final_page = 1;
            state.autodetect_ok = 1;
            if (ui == nullptr)
                state.terse = 1;
            state.ui = ui;
            setup(state);
            fflush(stdout);
            if (freopen(out.c_str(), "w", stdout) == nullptr)
                return 1;
            run_install_steps(state);
            fflush(stdout);
            std::string text = std::to_string(state.abort) + " " + std::to_string(state.exit_status);
            if (ui != nullptr) {
                text += " " + std::to_string(ui->autodetect_pages) + " " + std::to_string(ui->assoc_pages) + " " +
                        std::to_string(ui->schedules_opened);
                for (const auto& p : ui->pages)
                    text += "\x1fP" + p;
                for (const auto& m : ui->messages)
                    text += "\x1fM" + m;
            }
            vorntest::write_file(seen, text);
            return 0;
        });
        run_result r;
        r.out = vorntest::read_file(out);
        const std::string text = vorntest::read_file(seen);
        sscanf(text.c_str(), "%d %d %d %d %d", &r.abort, &r.exit_status, &r.autodetect_pages, &r.assoc_pages,
               &r.schedules_opened);
        for (size_t at = text.find('\x1f'); at != std::string::npos;) {
            const size_t next = text.find('\x1f', at + 1);
            const std::string item = text.substr(at + 2, next == std::string::npos ? next : next - at - 2);
            (text[at + 1] == 'P' ? r.pages : r.messages).push_back(item);
            at = next;
        }
        return r;
    }
    static bool has(const std::string& text, const std::string& part) { return text.find(part) != std::string::npos; }
    static std::string resource(const std::string& name) { return vorntest::run({RESMGR, "-terse", name}).out; }
};

// A very terse first installation stops after the host name with the
// notice of how to go on, the menu program standing in for the rest.
TEST_F(InstallSteps, VeryTerseFirstInstallationStopsWithTheNotice)
{
    struct {
        const char* name;
        int same_series;
        bool stopped;
    } cases[] = {{"first installation", 0, true}, {"same release series", 1, false}};
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        vorntest::write_file(MACHINE_VARS, "INSTALL_ADVERS=01.02.04\n");
        vorntest::write_file(CONFIG + "/devices.def", "");
        // A menu program, larger than any wrapper.
        vorntest::sh("rm -f /usr/lib/vorn/bin/vornmenu.real");
        vorntest::write_file("/usr/lib/vorn/bin/vornmenu", "#!/bin/sh\n#" + std::string(10000, '-') + "\n", 0755);
        const run_result r = run_steps(
            [&](install_state& s) {
                s.very_terse = 1;
                s.same_series = c.same_series;
                s.step_host_name = 1;
            },
            nullptr);
        EXPECT_EQ(has(r.out, "To continue installation, run: ``vornmenu'' for interactive setup, or use\n"),
                  c.stopped)
            << r.out;
        EXPECT_EQ(has(r.out, "Command-line Installation / Setup Complete"), !c.stopped) << r.out;
        EXPECT_EQ(has(vorntest::read_file("/usr/lib/vorn/bin/vornmenu"), "# Vornsafe SS Configuration Script"),
                  c.stopped);
        EXPECT_EQ(r.abort, 0);
        EXPECT_EQ(r.exit_status, 0);
    }
}

// Whether autodetection runs: wanted when the release of the last one is
// missing or devices.def is, and run unasked only with autodetect_ok.
TEST_F(InstallSteps, WhenAutodetectionRuns)
{
    struct {
        const char* name;
        bool devices_def;
        const char* advers;  // INSTALL_ADVERS, nullptr unset
        int autodetect_ok;
        bool terse;
        const char* printed;  // nullptr: neither line
        bool detected;
        bool skip_message;
    } cases[] = {
        {"done before, devices.def kept", true, "01.02.04", 0, true, "Autodetection Not Required, Skipped.", false,
         false},
        {"never done, not asked for", true, nullptr, 0, true,
         "Autodetection Recommended, Install with -autodetect_ok or   Run vorn.autodetect .", false, false},
        {"devices.def missing forces it, still only recommended", false, "01.02.04", 0, true,
         "Autodetection Recommended, Install with -autodetect_ok or   Run vorn.autodetect .", false, false},
        {"devices.def missing, allowed", false, "01.02.04", 1, true, nullptr, true, false},
        {"on the screen, not asked for", true, "AUTO", 0, false, nullptr, false, true},
        {"on the screen, done before", true, "01.02.04", 1, false, nullptr, false, false},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        vorntest::sh("rm -f " + CONFIG + "/devices.def " + MACHINE_VARS);
        if (c.devices_def)
            vorntest::write_file(CONFIG + "/devices.def", "");
        if (c.advers != nullptr)
            vorntest::write_file(MACHINE_VARS, std::string("INSTALL_ADVERS=") + c.advers + "\n");
        scripted_ui ui;
        const run_result r = run_steps([&](install_state& s) { s.autodetect_ok = c.autodetect_ok; },
                                       c.terse ? nullptr : &ui);
        for (const char* line : {"Autodetection Not Required, Skipped.",
                                 "Autodetection Recommended, Install with -autodetect_ok or   Run vorn.autodetect ."})
            EXPECT_EQ(has(r.out, line), c.printed != nullptr && std::string(c.printed) == line) << line << "\n" << r.out;
        EXPECT_EQ(has(r.out, "Autodetecting resources..."), c.detected) << r.out;
        EXPECT_EQ(r.messages.size(), c.skip_message ? 1u : 0u);
        if (c.skip_message && !r.messages.empty()) {
            EXPECT_EQ(r.messages[0], "Autodetection skipped, run /usr/lib/vorn/bin/vorn.autodetect");
        }
        EXPECT_EQ(r.autodetect_pages, 0);
        EXPECT_EQ(access((CONFIG + "/devices.def").c_str(), F_OK), 0) << "made empty when missing";
        EXPECT_EQ(r.exit_status, 0);
        EXPECT_TRUE(has(r.out, "Command-line Installation / Setup Complete") || !c.terse);
    }
}

// Terse detection: each device printed and saved, the tape utility asked
// about each resource by its name as one word; one drive with one changer
// goes into element dt0, two drives with a changer are left to the user.
TEST_F(InstallSteps, TerseDetectionSavesAndAssociates)
{
    device("/dev/xStp0", TAPE);
    device("/dev/Sjk0", CHANGER);
    run_result r = run_steps([](install_state&) {}, nullptr);
    EXPECT_TRUE(has(r.out, "Autodetecting resources...\n")) << r.out;
    EXPECT_TRUE(has(r.out, "Detected resource: /dev/rStp0 as tape0\n")) << r.out;
    EXPECT_TRUE(has(r.out, "Detected resource: /dev/Sjk0 as changer0\n")) << r.out;
    EXPECT_FALSE(has(r.out, "WARNING: run vornmenu:Admin:Define Resources")) << r.out;
    const std::string drive = resource("tape0");
    EXPECT_TRUE(has(drive, "VM_CHGRESC=\"changer0\"")) << drive;
    EXPECT_TRUE(has(drive, "VM_CHGDTE=\"dt0\"")) << drive;
    EXPECT_TRUE(has(resource("changer0"), "VM_RETCODE=\"0\""));
    for (const char* name : {"tape0", "changer0"})
        EXPECT_TRUE(has(device_log(name), std::string("-i ") + name + "\n"))
            << name << " asked of the tape utility as one word";
    EXPECT_EQ(record_value(MACHINE_VARS, "INSTALL_ADVERS"), "01.02.04");
    EXPECT_EQ(r.exit_status, 0);

    // A new machine with two drives and the changer.
    vorntest::sh(std::string("rm -rf /usr/lib/vorn/system/resources ") + MACHINE_VARS + " " + DEVICES + "*.log");
    device("/dev/xStp1", TAPE);
    r = run_steps([](install_state&) {}, nullptr);
    EXPECT_TRUE(has(r.out, "Detected resource: /dev/rStp1 as tape1\n")) << r.out;
    EXPECT_TRUE(has(r.out, "WARNING: run vornmenu:Admin:Define Resources to associate tape drives and\n"
                           "autochangers.\n"))
        << r.out;
    for (const char* name : {"tape0", "tape1"})
        EXPECT_FALSE(has(resource(name), "VM_CHGDTE")) << name << " associated:\n" << resource(name);
}

// On the screen: Exit on the autodetect page ends the run with 11, the
// release recorded when the user chose to scan; Exit on the changer
// association ends it without a status and without the closing page.
TEST_F(InstallSteps, AutodetectAndAssociationPagesOnTheScreen)
{
    struct {
        const char* name;
        int autodetect, was_run, assoc;
        int abort, exit_status, assoc_pages;
        const char* advers;
        bool went_on;
    } cases[] = {
        {"scanned, associated", PAGE_NEXT, 1, PAGE_NEXT, 0, 0, 1, "01.02.04", true},
        {"skipped", PAGE_NEXT, 0, PAGE_NEXT, 0, 0, 1, "(unset)", true},
        {"scanned, then Exit", PAGE_EXIT, 1, PAGE_NEXT, 1, 11, 0, "01.02.04", false},
        {"Exit on the association", PAGE_NEXT, 1, PAGE_EXIT, 0, 0, 1, "01.02.04", false},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        vorntest::sh("rm -f " + MACHINE_VARS);
        vorntest::write_file(CONFIG + "/devices.def", "");
        scripted_ui ui;
        ui.autodetect_result = c.autodetect;
        ui.autodetect_was_run = c.was_run;
        ui.assoc_result = c.assoc;
        ui.yesno_answers = {0};
        const run_result r = run_steps([](install_state&) {}, &ui);
        EXPECT_EQ(r.autodetect_pages, 1);
        EXPECT_EQ(r.assoc_pages, c.assoc_pages);
        EXPECT_EQ(r.abort, c.abort);
        EXPECT_EQ(r.exit_status, c.exit_status);
        EXPECT_EQ(record_value(MACHINE_VARS, "INSTALL_ADVERS"), c.advers);
        EXPECT_EQ(!r.pages.empty() && has(r.pages.back(), "Installation / Setup Complete"), c.went_on);
        EXPECT_EQ(r.pages.empty(), !c.went_on) << "no later page";
    }
}

// The offer to schedule unattended backups: Exit there ends the run with
// status 0, Exit on the page after it with 11; Prev on that page, or on the
// basic schedule, shows the offer again.
TEST_F(InstallSteps, SchedulingOffer)
{
    const std::string offer = "\\cUnattended Backup Scheduling";
    const std::string later = "To setup or change the UNATTENDED backup type";
    struct {
        const char* name;
        std::deque<int> pages;      // the offer, the page after it, ...
        std::deque<int> answers;    // accept (1) or decline (0) on each offer
        std::deque<int> schedules;  // results of the basic schedule
        int abort, exit_status, offers, laters, opened;
        bool closing;
    } cases[] = {
        {"Exit on the offer", {PAGE_EXIT}, {1}, {}, 1, 0, 1, 0, 0, false},
        {"declined, Exit after", {PAGE_NEXT, PAGE_EXIT}, {0}, {}, 1, 11, 1, 1, 0, false},
        {"declined, Prev after, then accepted and saved",
         {PAGE_NEXT, PAGE_PREV, PAGE_NEXT, PAGE_NEXT},
         {0, 1},
         {PAGE_NEXT},
         0,
         0,
         2,
         2,
         1,
         true},
        {"Prev on the basic schedule", {PAGE_NEXT, PAGE_NEXT, PAGE_NEXT}, {1, 0}, {PAGE_PREV}, 0, 0, 2, 1, 1, true},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        vorntest::write_file(MACHINE_VARS, "INSTALL_ADVERS=01.02.04\n");
        vorntest::write_file(CONFIG + "/devices.def", "");
        scripted_ui ui;
        ui.page_answers = c.pages;
        ui.page_answers.push_back(PAGE_NEXT);  // the virtual-file check: Skip
        ui.yesno_answers = c.answers;
        ui.schedule_results = c.schedules;
        const run_result r = run_steps([](install_state&) {}, &ui);
        EXPECT_EQ(r.abort, c.abort);
        EXPECT_EQ(r.exit_status, c.exit_status);
        int offers = 0, laters = 0;
        for (const auto& p : r.pages) {
            offers += p.rfind(offer, 0) == 0;
            laters += p.rfind(later, 0) == 0;
        }
        EXPECT_EQ(offers, c.offers);
        EXPECT_EQ(laters, c.laters);
        EXPECT_EQ(r.schedules_opened, c.opened);
        ASSERT_FALSE(r.pages.empty());
        EXPECT_EQ(r.pages.back().rfind("\\cInstallation / Setup Complete", 0) == 0, c.closing) << r.pages.back();
        EXPECT_TRUE(has(r.pages.front(), "[Schedule A Backup Now|Do NOT Schedule A Backup Now]")) << r.pages.front();
    }
}

// A legacy line that cannot be converted ends a terse run; on the screen
// the user is told and may go on.
TEST_F(InstallSteps, LegacyConversionFailure)
{
    const std::string crontab = "0 1 * * * /etc/vorn.nightly -M -c ../x\n0 2 * * * /etc/vorn.nightly -M -c fine\n";
    const std::string failed = "An error has occured while translating schedules from a previous version";
    struct {
        const char* name;
        bool terse;
        std::deque<int> pages;
        int abort;
        bool offered;
    } cases[] = {
        {"terse", true, {}, 1, false},
        {"on the screen, Next", false, {PAGE_NEXT, PAGE_EXIT}, 1, true},
        {"on the screen, Exit", false, {PAGE_EXIT}, 1, false},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        vorntest::write_file(MACHINE_VARS, "INSTALL_ADVERS=01.02.04\n");
        vorntest::write_file(CONFIG + "/devices.def", "");
        ASSERT_EQ(vorntest::sh("crontab -", crontab).status, 0);
        scripted_ui ui;
        ui.page_answers = c.pages;
        const run_result r = run_steps([](install_state&) {}, c.terse ? nullptr : &ui);
        EXPECT_EQ(r.abort, c.abort);
        EXPECT_EQ(r.exit_status, 0);
        if (c.terse) {
            EXPECT_TRUE(has(r.out, "Unable to translate existing schedules.\nAborting Installation.\n")) << r.out;
            EXPECT_FALSE(has(r.out, "UNATTENDED")) << r.out;
            continue;
        }
        ASSERT_FALSE(r.pages.empty());
        EXPECT_EQ(r.pages[0].rfind(failed, 0), 0u) << r.pages[0];
        EXPECT_EQ(r.pages.size() > 1 && has(r.pages[1], "\\cUnattended Backup Scheduling"), c.offered);
    }
}

// Legacy lines converted: counted, the overflow resource turns overflow
// on, a stored schedule other than the basic one the advanced schedules.
TEST_F(InstallSteps, LegacySchedulesConverted)
{
    vorntest::write_file(MACHINE_VARS, "INSTALL_ADVERS=01.02.04\n");
    vorntest::write_file(CONFIG + "/devices.def", "");
    vorntest::write_file(CONFIG + "/cfg.daily", "CF_RESMACH1=localhost\nCF_RESOURCE1=tape0\nCF_RESMACH2=localhost\n"
                                                "CF_RESOURCE2=tape1\nCF_CHGMACH=localhost\nCF_CHGRESOURCE=changer0\n");
    ASSERT_EQ(vorntest::sh("crontab -", "30 23 * * 1-5 /etc/vorn.nightly -M -c daily -n root\n").status, 0);
    run_result r = run_steps([](install_state&) {}, nullptr);
    EXPECT_TRUE(has(r.out, "1 legacy schedules converted.\nYou must review the autochanger configuration of these "
                           "schedules.\n"))
        << r.out;
    EXPECT_EQ(record_value(MACHINE_VARS, "ENABLE_OVERFLOW"), "YES");
    EXPECT_EQ(record_value(MACHINE_VARS, "ENABLE_ADVANCED"), "YES") << "schj/daily is not the basic schedule";
    EXPECT_TRUE(has(vorntest::sh("crontab -l").out, "vorn.action")) << vorntest::sh("crontab -l").out;

    ASSERT_EQ(vorntest::sh("crontab -", "30 23 * * 1-5 /etc/vorn.nightly -M -c other\n").status, 0);
    scripted_ui ui;
    ui.page_answers = {PAGE_EXIT};
    r = run_steps([](install_state&) {}, &ui);
    ASSERT_FALSE(r.pages.empty());
    EXPECT_EQ(r.pages[0],
              "1 legacy schedules from a previous version of Vornsafe have been updated for use in 01.02.04.\n"
              "If you want to make Bootable Backup Tapes,you will need to re-enable them per schedule (use "
              "vornmenu:Schedule:Basic (or Advanced) Schedule, then select the Notify/Advanced button).\n");
    EXPECT_EQ(r.abort, 1);
    EXPECT_EQ(r.exit_status, 0);
}

// The schedules step stores the sequence that the basic schedule, the
// Volution job and whole-machine legacy lines back up into, with its
// domain, once: a stored sequence or domain keeps what the administrator
// made of it. A machine default for exclusions stays the machine's.
TEST_F(InstallSteps, SystemSequenceAndDomainMadeOnce)
{
    const std::string sequence = vorntest::user_record_file("vsequence/onsite_system");
    const std::string domain = vorntest::user_record_file("vdomain/system");
    struct {
        const char* name;
        std::string machine_vars, stored_sequence, stored_domain;
        bool printed;
        std::string domain_of_sequence, include, exclude, exclude_file;
    } cases[] = {
        {"fresh machine", "", "", "", true, "vdomain/system", "/", "/proc /sys", "/etc/vorn.exclude"},
        {"machine defaults for exclusions", "VDOM_EXCLUDE=/proc\nVDOM_EXCL_F=/etc/mine\n", "", "", true,
         "vdomain/system", "/", "(unset)", "/etc/mine"},
        {"domain stored, sequence not", "", "", "PCONFIG_NAME=system\nVDOM_INCLUDE=/home\n", true, "vdomain/system",
         "/home", "(unset)", "(unset)"},
        {"sequence stored", "", "PCONFIG_NAME=onsite_system\nVSEQ_VDOMAIN=vdomain/other\n", "", false,
         "vdomain/other", "(no file)", "(no file)", "(no file)"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        vorntest::sh("rm -f " + sequence + " " + domain);
        vorntest::write_file(MACHINE_VARS, "INSTALL_ADVERS=01.02.04\n" + c.machine_vars);
        vorntest::write_file(CONFIG + "/devices.def", "");
        if (!c.stored_sequence.empty())
            vorntest::write_file(sequence, c.stored_sequence);
        if (!c.stored_domain.empty())
            vorntest::write_file(domain, c.stored_domain);
        const run_result r = run_steps([](install_state&) {}, nullptr);
        EXPECT_EQ(has(r.out, "Created the backup sequence ``onsite_system'' of the domain ``system''"), c.printed)
            << r.out;
        EXPECT_EQ(record_value(sequence, "VSEQ_VDOMAIN"), c.domain_of_sequence);
        const bool domain_file = access(domain.c_str(), F_OK) == 0;
        const auto domain_value = [&](const char* key) { return domain_file ? record_value(domain, key) : "(no file)"; };
        EXPECT_EQ(domain_value("VDOM_INCLUDE"), c.include);
        EXPECT_EQ(domain_value("VDOM_EXCLUDE"), c.exclude);
        EXPECT_EQ(domain_value("VDOM_EXCL_F"), c.exclude_file);
        if (c.stored_domain.empty() && domain_file) {
            EXPECT_EQ(record_value(domain, "VDOM_ROOTDIR"), "/");
            EXPECT_EQ(record_value(domain, "VDOM_VIRTUAL_LIST"), "/etc/vorn.virtual");
            EXPECT_EQ(record_value(domain, "VDOM_RAW_LIST"), "/etc/vorn.raw");
            EXPECT_EQ(record_value(domain, "VDOM_READLOCK"), "UNENFORCED");
        }
    }
}

// Scan on the virtual-file page starts the finder detached: in "/", in a
// session of its own, without the installer's descriptors, not waited for.
TEST_F(InstallSteps, VirtualFileFinderStartedDetached)
{
    const std::string finder = "/usr/lib/vorn/bin/vorn.vfind";
    vorntest::sh("cp " + finder + " /tmp/vorn.vfind.real");
    vorntest::write_file(finder,
                         "#!/bin/sh\n"
                         "for fd in /proc/$$/fd/*; do readlink \"$fd\"; done > /tmp/vfind.fds\n"
                         "echo \"$(pwd) $$ $(ps -o sid= -p $$ | tr -d ' ') $(ps -o pgid= -p $$ | tr -d ' ') $#\" "
                         "> /tmp/vfind.started\n"
                         "while [ ! -e /tmp/vfind.release ]; do sleep 0.1; done\n"
                         "echo done > /tmp/vfind.done\n");
    vorntest::sh("chmod 755 " + finder);
    vorntest::write_file(MACHINE_VARS, "INSTALL_ADVERS=01.02.04\n");
    vorntest::write_file(CONFIG + "/devices.def", "");
    scripted_ui ui;
    ui.page_answers = {PAGE_NEXT, PAGE_NEXT, PAGE_PREV};  // the offer, the page after it, Scan
    ui.yesno_answers = {0};
    const run_result r = run_steps(
        [](install_state&) {
            // An open descriptor of the installer the finder must not keep.
            FILE* kept = fopen("/tmp/held-open", "w");
            (void)kept;
        },
        &ui);
    EXPECT_EQ(r.exit_status, 0);
    EXPECT_FALSE(wait_for_file("/tmp/vfind.done", 0)) << "the installer waited for the finder";
    ASSERT_TRUE(wait_for_file("/tmp/vfind.started", 60));
    vorntest::write_file("/tmp/vfind.release", "");
    const std::string seen = vorntest::read_file("/tmp/vfind.started");
    char cwd[64] = "";
    int pid = 0, sid = 0, pgid = 0, args = -1;
    ASSERT_EQ(sscanf(seen.c_str(), "%63s %d %d %d %d", cwd, &pid, &sid, &pgid, &args), 5) << seen;
    EXPECT_STREQ(cwd, "/");
    EXPECT_EQ(sid, pid) << "a session of its own";
    EXPECT_EQ(pgid, pid);
    const std::string fds = vorntest::read_file("/tmp/vfind.fds");
    EXPECT_FALSE(has(fds, "/tmp/held-open")) << "the installer's descriptors are closed:\n" << fds;
    EXPECT_EQ(args, 0);
    ASSERT_GE(r.pages.size(), 4u);
    EXPECT_EQ(r.pages[2].rfind("\\cVirtual File Check", 0), 0u);
    EXPECT_EQ(r.pages[3].rfind("The virtual file check has been started.", 0), 0u) << r.pages[3];
    EXPECT_TRUE(wait_for_file("/tmp/vfind.done", 60));

    // A finder that cannot be executed leaves the run as it was.
    vorntest::sh("rm -f " + finder);
    ui.page_answers = {PAGE_NEXT, PAGE_NEXT, PAGE_PREV, PAGE_EXIT};
    ui.yesno_answers = {0};
    const run_result gone = run_steps([](install_state&) {}, &ui);
    EXPECT_EQ(gone.exit_status, 11) << "Exit on the page after the scan";
}

// The finder itself logs its start, finds sparse files that the list of
// virtual files lacks and mails root about them.
TEST_F(InstallSteps, VirtualFileFinderReportsToRoot)
{
    ASSERT_EQ(vorntest::sh("mkdir -p /tmp/scan && truncate -s 10M /tmp/scan/sparse.db && echo x > /tmp/scan/plain && "
                           "truncate -s 10M /tmp/scan/listed.db && echo /tmp/scan/listed.db > /etc/vorn.virtual")
                  .status,
              0);
    vorntest::start_mail({"root"});
    const auto run = vorntest::sh("VORN_VFIND_DIRS=/tmp/scan /usr/lib/vorn/bin/vorn.vfind");
    EXPECT_EQ(run.status, 0);
    EXPECT_EQ(run.out, "");
    const std::string log = vorntest::read_file(CONFIG + "/vorn.vfind.log");
    EXPECT_TRUE(has(log, "vorn.vfind: started ")) << log;
    EXPECT_TRUE(has(log, ", 1 new")) << log;
    const std::vector<std::string> mails = vorntest::wait_for_mail("root", 1);
    ASSERT_EQ(mails.size(), 1u);
    const std::string& mail = mails[0];
    EXPECT_TRUE(has(mail, "Subject: Vornsafe virtual file check")) << mail;
    EXPECT_TRUE(has(mail, "  /tmp/scan/sparse.db")) << mail;
    EXPECT_FALSE(has(mail, "/tmp/scan/plain")) << mail;
    EXPECT_FALSE(has(mail, "listed.db")) << mail;
}

}  // namespace
