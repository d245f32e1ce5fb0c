// The INSTALL_* settings of the local machine variables, the update-check
// record and the installed-version marker.
#include <cctype>
#include <cstdio>
#include <cstring>

#include "base/base.h"
#include "base/strutil.h"
#include "config/pcid_mgr.h"
#include "config/vorn_vars.h"
#include "installer.h"
#include "messages.h"

namespace {

// The tracking mode a record that stores none was installed with.
constexpr const char* UNSTORED_TRACKING = "SCO_CUSTOM";

// The caller owns the record returned and must pass it to pconfig::free_pconfig. The functions
// here fetch, use and free it within one call, so none of them holds a record while calling
// another.
vorn_vars* local_vars()
{
    return vorn_vars::get_vorn_vars(get_local_host_name().c_str());
}

// Maps a missing value to an empty string, so callers treat unset and empty alike. The result is a
// copy, which lets them go on using it after the record is freed.
std::string value_or_empty(const pconfig* record, const char* name)
{
    const char* value = record->get_value(name);
    return value != nullptr ? value : "";
}

}  // namespace

// Volution is assigned on every call, but the tracking mode and the large-file choice keep what
// the state already holds when nothing is stored, or when INSTALL_LARGEFILE is AUTO.
void read_install_settings(install_state& state)
{
    vorn_vars* vars = local_vars();
    state.volution = pconfig::is_true(vars->get_value("INSTALL_VOLUTION"));
    const std::string track = value_or_empty(vars, "INSTALL_TRACK");
    if (!track.empty())
        state.tracking = track;
    const std::string largefile = value_or_empty(vars, "INSTALL_LARGEFILE");
    if (!largefile.empty() && largefile != "AUTO")
        state.largefile = pconfig::is_true(largefile.c_str());
    pconfig::free_pconfig(vars);
}

int check_install_tracking(const install_state& state, std::string& out)
{
    vorn_vars* vars = local_vars();
    std::string stored = value_or_empty(vars, "INSTALL_TRACK");
    pconfig::free_pconfig(vars);
    if (stored.empty())
        stored = UNSTORED_TRACKING;
    // With nothing stored and a current mode of "RPM", stored has become "SCO_CUSTOM", so this
    // reports a mismatch and returns 1. A stored UNTRACKED is compatible with every mode. On a
    // match, out is left untouched.
    if (stored != state.tracking && stored != "UNTRACKED") {
        out = format_text(msg::TRACKING_TEXT, state.tracking.c_str(), stored.c_str());
        return 1;
    }
    return 0;
}

int autodetect_needed()
{
    the_pcid_mgr();
    vorn_vars* vars = local_vars();
    const std::string version = value_or_empty(vars, "INSTALL_ADVERS");
    pconfig::free_pconfig(vars);
    // Only the first character counts: the "01.02.04" written by mark_autodetect_done gives 0, and
    // so would the number of another release. The cast is needed because isdigit is undefined for
    // negative char values.
    return !version.empty() && isdigit(static_cast<unsigned char>(version[0])) ? 0 : 1;
}

void mark_autodetect_done()
{
    vorn_vars* vars = local_vars();
    vars->set_value("INSTALL_ADVERS", msg::RELEASE);
    vars->save();
    pconfig::free_pconfig(vars);
}

void clear_update_found()
{
    const std::string id = get_local_host_name() + ":defaults/update_check";
    pconfig* record = pconfig::get_pconfig(id.c_str());
    if (record->is_persistent() != 0 && pconfig::is_true(record->get_value("AUCHK_UPD_FOUND"))) {
        record->set_value("AUCHK_UPD_FOUND", "NO");
        record->save();
    }
    pconfig::free_pconfig(record);
}

void touch_machine_vars()
{
    pconfig::free_pconfig(local_vars());
}

void set_machine_setting(const char* name, const char* value)
{
    vorn_vars* vars = local_vars();
    vars->set_value(name, value);
    vars->save();
    pconfig::free_pconfig(vars);
}

void set_using_ssh(int flag)
{
    set_machine_setting("USING_SSH", flag != 0 ? "YES" : "NO");
}

void write_installed_marker()
{
    FILE* marker = fopen(INSTALLED_MARKER, "w");
    if (marker == nullptr)
        return;
    fprintf(marker, "%s\n", msg::RELEASE);
    fclose(marker);
}

void read_installed_marker(install_state& state)
{
    // Cleared first, so a missing or empty marker counts as another series.
    state.same_series = 0;
    FILE* marker = fopen(INSTALLED_MARKER, "r");
    if (marker == nullptr)
        return;
    char line[501] = "";
    const bool read = fgets(line, sizeof line, marker) != nullptr;
    fclose(marker);
    // Compares only the prefix: "01.02.03" matches the series "01.02.", "01.03.00" does not. The
    // newline kept by fgets therefore does no harm.
    if (read && strncmp(line, msg::RELEASE_SERIES, strlen(msg::RELEASE_SERIES)) == 0)
        state.same_series = 1;
}
