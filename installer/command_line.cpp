// Start-up and the command line of vorn.install.
#include <unistd.h>

#include <cstdlib>
#include <cstring>

#include "base/base.h"
#include "installer.h"

namespace {

// Over this many rows a terminal of the X display is cut back to 25.
constexpr long MAX_DISPLAY_LINES = 25;

// Cuts after the last slash: "/usr/lib/vorn/bin/vorn.autodetect" gives "vorn.autodetect", and a
// path without a slash comes back whole.
std::string base_name(const char* path)
{
    const char* slash = strrchr(path, '/');
    return slash != nullptr ? slash + 1 : path;
}

// Brings the step flags to zero, so that start_installer needs to set just those its kind of run
// wants.
void clear_step_flags(install_state& state)
{
    state.step_install_files = state.step_autodetect = state.step_schedules = 0;
    state.step_virtual_check = state.step_final_page = state.step_remote_transport = 0;
    state.step_host_name = 0;
}

// A full-screen run in a terminal window of the X display gets at most 25
// rows.
void limit_display_lines()
{
    const char* display = getenv("DISPLAY");
    if (display == nullptr || *display == '\0')
        return;
    const char* lines = getenv("LINES");
    // atol gives 0 for text that does not begin with a number, so LINES=abc is treated like a
    // missing value. LINES=40 becomes 25, while LINES=20 stays.
    if (lines == nullptr || *lines == '\0' || atol(lines) == 0 || atol(lines) > MAX_DISPLAY_LINES)
        setenv("LINES", "25", 1);
}

}  // namespace

// The state is built on the first call and lives to the end of the program; later calls return the
// same object.
install_state& the_install_state()
{
    static install_state state;
    return state;
}

// Either user id is enough, so a set-uid run counts as root too.
bool running_as_root()
{
    return getuid() == 0 || geteuid() == 0;
}

std::string root_dir()
{
    const char* root = getenv("RootDir");
    return root != nullptr && *root != '\0' ? root : "/";
}

// Trailing slashes of the root are dropped because path is expected to begin with one: "/mnt/" and
// "/etc/x" give "/mnt/etc/x". The default root "/" shrinks to nothing and leaves path as it was.
std::string under_root(const std::string& path)
{
    std::string root = root_dir();
    while (!root.empty() && root.back() == '/')
        root.pop_back();
    return root + path;
}

// Sets the defaults, so it has to run before parse_install_options; called afterwards it would
// wipe out the tracking, info and autodetect values taken from the options.
void start_installer(install_state& state, int argc, char** argv)
{
    state.saved_args.assign(argv, argv + argc);
    state.tracking = "UNTRACKED";
    state.info = install_info();
    state.exit_status = INSTALL_OK;
    init_base_config(nullptr);

    clear_step_flags(state);
    state.step_final_page = 1;
    state.autodetect_wanted = 0;
    // Neither yes nor no: run_autodetect_step passes over the detection only on 0, so -1 lets it
    // go ahead.
    state.autodetect_ok = -1;
    // The name the program was called by picks the mode. Under this name only the detection step
    // is set, and the other steps and the final page stay off.
    if (argc > 0 && base_name(argv[0]) == "vorn.autodetect") {
        state.autodetect_wanted = 1;
        state.autodetect_ok = 1;
        state.step_autodetect = 1;
        state.step_final_page = 0;
        return;
    }
    state.step_install_files = state.step_autodetect = state.step_schedules = 1;
    state.step_virtual_check = state.step_host_name = 1;
    if (!running_as_root()) {
        // The step sequence stops at its root check.
        state.step_host_name = state.step_virtual_check = state.step_schedules = state.step_autodetect = 0;
    }
    if (state.step_install_files != 0)
        limit_display_lines();
}

// Later words override earlier ones, and words that match nothing are ignored. An option that
// needs a value matches only when another word follows; ++i then consumes that word, so a value
// with a slash in it is not taken for the archive path.
void parse_install_options(install_state& state, int argc, char** argv)
{
    for (int i = 1; i < argc; ++i) {
        const std::string word = argv[i];
        const bool has_value = i + 1 < argc;
        if (word == "-terse") {
            state.terse = 1;
        } else if (word == "-stage2") {
            state.stage2 = 1;
        } else if (word == "-volution") {
            state.very_terse = state.volution = 1;
            state.info.volution = 1;
        } else if (word == "-veryterse") {
            state.very_terse = 1;
        } else if (word == "-1" || word == "-2") {
            // Drops the dash: "-2" is kept as "2".
            state.binary_set = word.substr(1);
        } else if (word == "-try_ssh") {
            state.transport_choice = 0;
        } else if (word == "-try_rsh") {
            state.transport_choice = 1;
        } else if (word == "-mono") {
            state.mono_opt = 1;
        } else if (word == "-install") {
            state.install_opt = 1;
        } else if (word == "-install2") {
            state.install2_opt = 1;
        } else if (word == "-network") {
            state.network_opt = 1;
        } else if (word == "-host" && has_value) {
            state.host_arg = argv[++i];
        } else if (word == "-domain" && has_value) {
            state.domain_arg = argv[++i];
        } else if (word == "-rpm") {
            state.tracking = "RPM";
        } else if (word == "-custom") {
            state.tracking = "SCO_CUSTOM";
        } else if (word == "-ossfx" && has_value) {
            state.info.ossfx = cut_text(argv[++i], INSTALL_INFO_TEXT_MAX);
        } else if (word == "-autodetect") {
            // Wanted skips the autodetect_needed question in run_autodetect_step; -autodetect_ok
            // alone leaves that question open.
            state.autodetect_wanted = state.autodetect_ok = 1;
        } else if (word == "-autodetect_ok") {
            state.autodetect_ok = 1;
        } else if (word == "-ask_vms") {
            state.ask_vms = 1;
        } else if (word == "-backup_vms") {
            state.ask_vms = state.backup_vms = 1;
        } else if (word.find('/') != std::string::npos) {
            // Tested last, so that a word with a slash counts as the archive only when no option
            // took it.
            state.archive_path = word;
        }
    }
}
