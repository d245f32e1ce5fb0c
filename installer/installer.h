// vorn.install: the installer and configuration program of the suite (also
// installed as vorn.autodetect).
//
// An installation from a distribution archive is a chain of up to three
// processes, each re-executing the installer at
// "$RootDir/usr/lib/vorn/bin/vorn.install" with the same arguments less
// -stage2 and one option more:
//
//   vorn.install [-terse] [-stage2] ... ARCHIVE   welcome, root check, files
//                    extracted, bootstrap configuration, set-up script;
//                    with -stage2 the install-info record is written and
//                    the chain goes on with -install
//   ... -install     incoming configuration records merged, then -install2
//   ... -install2    install info applied, incoming records deleted, legacy
//                    logs removed, the closing step; the installed-version
//                    marker is written
//
// Exit statuses: 0 normal end; 1 file installation failed, re-execution
// failed; 2 the full-screen interface could not start, install tracking
// mismatch, the menu program was not replaced; 11 the user chose Exit on a
// page that sets it.
#pragma once

#include <optional>
#include <string>
#include <vector>

#include "install_info.h"

class install_ui;

// Files the installer keeps.
constexpr const char* INSTALLED_MARKER = "/usr/lib/vorn/config/.installed";
constexpr const char* VERSION_FILE = "/usr/lib/vorn/config/vorn.vers";
constexpr const char* DEVICES_DEF = "/usr/lib/vorn/config/devices.def";
constexpr const char* BASE_CFG_FILE = "/etc/default/vorn.cfg";
constexpr const char* BASE_CFG_BACKUP = "/etc/default/vorn.cfg00";
constexpr const char* MENU_PROGRAM = "/usr/lib/vorn/bin/vornmenu";
constexpr const char* INSTALL_TRANSCRIPT = "/tmp/init.vorn.err";

// Exit statuses of the program.
enum install_exit : int {
    INSTALL_OK = 0,
    INSTALL_FAILED = 1,
    INSTALL_SETUP_FAILED = 2,
    INSTALL_USER_EXIT = 11,
};

// The process-wide record of one installer run. Flags are ints, 0 = off.
struct install_state {
    int terse = 0;        // -terse: no full-screen interface
    int very_terse = 0;   // -veryterse or -volution
    int volution = 0;     // Caldera Volution scheduling
    int same_series = 0;  // the marker names this release series
    int stage2 = 0;
    int host_changed = 0;
    std::optional<std::string> archive_path;  // the last argument holding '/'
    int install_opt = 0, install2_opt = 0, network_opt = 0, mono_opt = 0;
    int ask_vms = 0, backup_vms = 0;
    int transport_choice = -1;  // -1 undecided, 0 ssh, 1 remote shell
    std::string binary_set;     // "", "1" standard, "2" large-file
    std::optional<std::string> host_arg, domain_arg;
    std::string tracking = "UNTRACKED";  // UNTRACKED, RPM, SCO_CUSTOM
    int largefile = -1;                  // -1 unknown, 0 standard, 1 large-file
    int autodetect_wanted = 0;
    int autodetect_ok = -1;  // -1 undecided, 0 not unasked, 1 may run
    int abort = 0;           // ends the step sequence
    int exit_status = 0;
    // Which steps run.
    int step_install_files = 0, step_autodetect = 0, step_schedules = 0, step_virtual_check = 0,
        step_final_page = 0, step_remote_transport = 0, step_host_name = 0;
    install_info info;
    std::vector<std::string> saved_args;  // argv, for re-execution
    // The full-screen face; nullptr in terse runs (and before it starts).
    install_ui* ui = nullptr;

    bool is_terse() const { return terse != 0 || very_terse != 0; }
};

// The process's record.
install_state& the_install_state();

// Root is a real or an effective user id of 0.
bool running_as_root();
// $RootDir, or "/" when it is unset or empty.
std::string root_dir();
// The absolute path below $RootDir: root_dir() without a final '/', then
// path.
std::string under_root(const std::string& path);

// --- Command line and top-level order ---

int installer_main(int argc, char** argv);
// Start-up before the options: saves the arguments, runs the library
// start-up, chooses the steps by the program name and the user.
void start_installer(install_state& state, int argc, char** argv);
// The options, compared as whole words (see installer_main's usage).
void parse_install_options(install_state& state, int argc, char** argv);

// --- Step sequence ---

void run_install_steps(install_state& state);
void show_welcome_page(install_state& state);
void show_root_required(install_state& state);
// The steps after the host name; each may set abort and exit_status and
// returns false when the sequence ends there.
// Devices detected and saved, changers associated with their drives.
bool run_autodetect_step(install_state& state);
// Legacy schedules converted, mail-server backups, the offer to schedule
// unattended backups, the Volution job.
bool run_schedules_step(install_state& state);
// The offer to start the virtual (sparse) file finder in the background.
bool run_virtual_check(install_state& state);
// Starts program detached: a child that changes to "/", closes
// descriptors 3 to 254, leads a session of its own and executes program
// without arguments (status 44 when that fails). Not waited for: the
// child's pid, or -1 when it could not be forked.
int start_detached(const std::string& program);

// --- Install operations ---

// Writes "running: '<command>'" to standard error and runs command through
// /bin/sh -c: its exit status, 127 when it did not end by exit.
int run_shell_command(const std::string& command);
// Previous version, extraction, bootstrap configuration, binary set and
// set-up script: 0, or 1 on failure (abort set).
int install_files(install_state& state);
// The binary set for the set-up script ("" when there is no choice file);
// 0, or 1 when the choice file cannot be opened.
int choose_binary_set(install_state& state, std::string& out);
// The argument vector of the next stage: "vorn.install", the saved
// arguments less every "-stage2", then option when it is not empty.
std::vector<std::string> rerun_arguments(const std::vector<std::string>& saved, const std::string& option);
// Re-executes the installer for the next stage; does not return.
[[noreturn]] void rerun_installer(install_state& state, const std::string& option);
// Replaces the menu program by a script that continues the installation;
// failures set exit_status 2.
void install_menu_wrapper(install_state& state);
// Undoes install_menu_wrapper.
void restore_menu_program();

// --- Install info, marker and machine settings ---

// Writes the install-info file at the end of a clean stage-2 run.
void maybe_write_ii(install_state& state);
// Reads, applies and removes the install-info file.
void load_install_info(install_state& state);
// INSTALL_VOLUTION, INSTALL_TRACK, INSTALL_LARGEFILE into the state.
void read_install_settings(install_state& state);
void write_installed_marker();
void read_installed_marker(install_state& state);
// 1 and the text when the stored tracking mode differs from the state's.
int check_install_tracking(const install_state& state, std::string& out);
// 1 when devices must be autodetected (no release in INSTALL_ADVERS).
int autodetect_needed();
void mark_autodetect_done();
// AUCHK_UPD_FOUND of the update-check record to "NO" when it is true.
void clear_update_found();
void touch_machine_vars();
// Stores name = value in the local machine variables.
void set_machine_setting(const char* name, const char* value);
void set_using_ssh(int flag);

// --- Small operations ---

// Writes the host name file and sets VORNFQHN of the base configuration;
// returns that field.
const std::string& write_host_name_file(const std::string& name);
void remove_legacy_logs(const install_state& state);
// The first "<dir>/<name>" that is executable in the program directories
// (selector 0) or the start-script directories (1), else the name itself.
std::string find_program(const std::string& name, int selector);
// 2 the operating system's mail server, 1 Volution Messaging Server, 0 none.
int detect_mail_server();
