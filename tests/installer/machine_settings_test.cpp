// The installed-version marker, the tracking check, the autodetection
// version, the update-check record and the small installer operations.
#include <gtest/gtest.h>
#include <sys/stat.h>

#include "installer.h"
#include "installer_fixture.h"
#include "local_records.h"
#include "testsupport.h"

namespace {

using installer_test::in_child;

// Starts each case with fresh local records and a configuration directory. Most cases write a
// settings file and then call the installer in a child process, which reads the settings anew
// instead of keeping those of the row before.
class MachineSettings : public ::testing::Test {
protected:
    void SetUp() override
    {
        vorntest::set_up_local_records({"defaults"});
        ASSERT_EQ(vorntest::sh("mkdir -p /usr/lib/vorn/config").status, 0);
    }
    // Replaces the whole file, so variables of an earlier row are gone. It has to run before the
    // child starts, since the child reads the file.
    static void set_machine_vars(const std::string& text)
    {
        vorntest::write_file(vorntest::user_record_file("defaults/default"), text);
    }
};

// Checks the marker that is written, then how markers of other releases are read back.
TEST_F(MachineSettings, MarkerNamesTheReleaseSeries)
{
    in_child([] {
        write_installed_marker();
        return 0;
    });
    EXPECT_EQ(vorntest::read_file(INSTALLED_MARKER), "01.02.04\n");
    // Only the leading "01.02." has to agree: 01.02.99 is the same series and 01.01.07 is not. A
    // text too short to hold that part, an empty file and a missing one all count as another
    // series.
    struct {
        const char* marker;  // nullptr: no marker file
        int same_series;
    } cases[] = {
        {"01.02.04\n", 1}, {"01.02.99\n", 1}, {"01.02.", 1},     {"01.01.07\n", 0},
        {"01.0\n", 0},     {"", 0},           {nullptr, 0},
    };
    for (const auto& c : cases) {
        if (c.marker != nullptr)
            vorntest::write_file(INSTALLED_MARKER, c.marker);
        else
            unlink(INSTALLED_MARKER);
        // The rows before may have left a marker, which is why a row without one removes the file
        // first.
        install_state state;
        // Neither of the possible results, so a reader that left the field unset, for example when
        // the file is missing, would be caught.
        state.same_series = 7;
        read_installed_marker(state);
        EXPECT_EQ(state.same_series, c.same_series) << (c.marker ? c.marker : "(none)");
    }
}

// Compares the mode of this installation with the stored one and checks the message that names
// both.
TEST_F(MachineSettings, TrackingModeMustMatchTheStoredOne)
{
    struct {
        // Unset and empty both count as SCO_CUSTOM. A stored UNTRACKED accepts the other modes
        // tried here, but a stored RPM does not accept UNTRACKED.
        const char* stored;  // INSTALL_TRACK; nullptr: unset
        const char* current;
        int mismatch;
        const char* text;
    } cases[] = {
        {nullptr, "RPM", 1, "Current Mode: RPM, Previous Mode: SCO_CUSTOM"},
        {nullptr, "SCO_CUSTOM", 0, ""},
        {"", "UNTRACKED", 1, "Current Mode: UNTRACKED, Previous Mode: SCO_CUSTOM"},
        {"UNTRACKED", "RPM", 0, ""},
        {"UNTRACKED", "SCO_CUSTOM", 0, ""},
        {"RPM", "RPM", 0, ""},
        {"RPM", "UNTRACKED", 1, "Current Mode: UNTRACKED, Previous Mode: RPM"},
    };
    for (const auto& c : cases) {
        set_machine_vars(c.stored != nullptr ? std::string("INSTALL_TRACK=\"") + c.stored + "\"\n" : "");
        // The message can't come back through an exit status, so the child does the comparing and
        // returns 0 only if result and text both match.
        const int status = in_child([&] {
            install_state state;
            state.tracking = c.current;
            std::string text;
            const int result = check_install_tracking(state, text);
            return result == c.mismatch && text == c.text ? 0 : 1;
        });
        EXPECT_EQ(status, 0) << (c.stored ? c.stored : "(unset)") << " / " << c.current;
    }
}

// Shows how missing, empty and differently spelled settings end up in the state.
TEST_F(MachineSettings, SettingsReadIntoTheState)
{
    struct {
        const char* vars;
        // largefile has three values: 1 for on, 0 for NO, and -1 when the setting is missing or
        // AUTO. volution has two, and a missing setting is 0.
        int volution, largefile;
        // Missing and empty both read as UNTRACKED here, whereas the tracking check above takes
        // them for SCO_CUSTOM.
        const char* tracking;
    } cases[] = {
        {"", 0, -1, "UNTRACKED"},
        {"INSTALL_VOLUTION=YES\nINSTALL_LARGEFILE=NO\nINSTALL_TRACK=RPM\n", 1, 0, "RPM"},
        {"INSTALL_VOLUTION=no\nINSTALL_LARGEFILE=on\nINSTALL_TRACK=\n", 0, 1, "UNTRACKED"},
        {"INSTALL_LARGEFILE=AUTO\n", 0, -1, "UNTRACKED"},
    };
    for (const auto& c : cases) {
        set_machine_vars(c.vars);
        const int status = in_child([&] {
            install_state state;
            read_install_settings(state);
            return state.volution == c.volution && state.largefile == c.largefile && state.tracking == c.tracking ? 0 : 1;
        });
        EXPECT_EQ(status, 0) << c.vars;
    }
}

// Detection is due while no version is stored; an empty value and AUTO count as none.
TEST_F(MachineSettings, AutodetectionOncePerRelease)
{
    struct {
        const char* vars;
        // Compared directly with the child's exit status. The stored 9 gives 0 as well, so the
        // version need not equal 01.02.04.
        int needed;
    } cases[] = {
        {"", 1}, {"INSTALL_ADVERS=\n", 1}, {"INSTALL_ADVERS=AUTO\n", 1}, {"INSTALL_ADVERS=01.02.04\n", 0},
        {"INSTALL_ADVERS=9\n", 0},
    };
    for (const auto& c : cases) {
        set_machine_vars(c.vars);
        EXPECT_EQ(in_child([] { return autodetect_needed(); }), c.needed) << c.vars;
    }
    // Removes the 9 of the last row, so the 0 below can only come from mark_autodetect_done.
    set_machine_vars("");
    in_child([] {
        mark_autodetect_done();
        return 0;
    });
    // A second child asks, so the mark must have reached the file and not just the memory of the
    // first.
    EXPECT_EQ(in_child([] { return autodetect_needed(); }), 0);
}

// Only a stored YES is turned into NO; other values stay, and a missing record is not created.
TEST_F(MachineSettings, UpdateFoundIsClearedOnlyInAStoredRecord)
{
    const std::string record = vorntest::user_record_file("defaults/update_check");
    struct {
        const char* content;  // nullptr: no record
        const char* after;
    } cases[] = {
        {"AUCHK_UPD_FOUND=YES\n", "AUCHK_UPD_FOUND=NO\n"},
        {"AUCHK_UPD_FOUND=NO\n", "AUCHK_UPD_FOUND=NO\n"},
        {"AUCHK_UPD_FOUND=maybe\n", "AUCHK_UPD_FOUND=maybe\n"},
        {nullptr, nullptr},
    };
    for (const auto& c : cases) {
        unlink(record.c_str());
        if (c.content != nullptr)
            vorntest::write_file(record, c.content);
        in_child([] {
            clear_update_found();
            return 0;
        });
        if (c.after == nullptr) {
            struct stat st;
            EXPECT_NE(stat(record.c_str(), &st), 0) << "no record is made";
        } else {
            // Searches for the line instead of comparing the file, so other text in a rewritten
            // record does no harm.
            EXPECT_NE(vorntest::read_file(record).find(c.after), std::string::npos) << c.content;
        }
    }
}

// The second argument decides whether startup script directories are searched: the ldap case
// passes 1, the others 0.
TEST_F(MachineSettings, ProgramSearch)
{
    // Two files named ldap are set up, of which only the one in rc2.d is executable, and a
    // directory named like a program, since directories carry execute bits too.
    ASSERT_EQ(vorntest::sh("mkdir -p /etc/init.d /etc/rc2.d /usr/lib/notaprogram && "
                           "printf '#!/bin/sh\\n' > /etc/rc2.d/ldap && chmod 755 /etc/rc2.d/ldap && "
                           "printf 'x' > /etc/init.d/ldap && chmod 644 /etc/init.d/ldap")
                  .status,
              0);
    EXPECT_EQ(find_program("sh", 0), "/bin/sh");
    EXPECT_EQ(find_program("ldap", 1), "/etc/rc2.d/ldap") << "a file that is not executable is passed over";
    EXPECT_EQ(find_program("notaprogram", 0), "notaprogram") << "a directory is no program";
    // A failed search gives the name back unchanged, so a caller can tell it by the missing path.
    EXPECT_EQ(find_program("no-such-program-anywhere", 0), "no-such-program-anywhere");
}

// The three legacy logs must go while keep.log stays, so the directory can't simply be emptied.
TEST_F(MachineSettings, LegacyLogsAreRemoved)
{
    ASSERT_EQ(vorntest::sh("mkdir -p /usr/lib/vorn/lists && cd /usr/lib/vorn/lists && "
                           "touch LAST_Master vorn.summary vorn.progress.last keep.log")
                  .status,
              0);
    in_child([] {
        install_state state;
        remove_legacy_logs(state);
        return 0;
    });
    EXPECT_EQ(vorntest::sh("ls /usr/lib/vorn/lists").out, "keep.log\n");
}

// The call returns the name it was given, and the file holds that name with a newline added.
TEST_F(MachineSettings, HostNameFile)
{
    EXPECT_EQ(in_child([] { return write_host_name_file("alpha.vorntest") == "alpha.vorntest" ? 0 : 1; }), 0);
    EXPECT_EQ(vorntest::read_file("/usr/lib/vorn/config/vorn.fqhn"), "alpha.vorntest\n");
}

}  // namespace
