// Small operations of the installer: host name file, legacy log files,
// program search and the mail-server test.
#include <sys/stat.h>
#include <unistd.h>

#include <cstdio>

#include "base/base.h"
#include "config/vorn_vars.h"
#include "installer.h"
#include "messages.h"

namespace {

const char* const PROGRAM_DIRS[] = {"/bin", "/usr/bin", "/sbin", "/usr/sbin", "/usr/lib", "/etc", "/usr/local/bin"};
const char* const START_SCRIPT_DIRS[] = {"/etc/rc.d/init.d", "/etc/rc.d", "/etc/init.d", "/etc/rc1.d",
                                         "/etc/rc2.d",       "/etc/rc3.d", "/etc/rc4.d", "/etc/rc5.d"};

// Log files of releases that kept them in the catalog directory.
const char* const LEGACY_LOGS[] = {"LAST_Master",  "LAST_Verify",   "LAST_Backup",     "LAST_Listing",
                                   "LAST_Restore", "LAST_FFR",      "LAST_Increm",     "vorn.progress",
                                   "vorn.progress00", "vorn.progress.last", "vorn.err", "vorn.summary"};

// Messaging directories of the operating system's mail server and of the
// Volution Messaging Server.
constexpr const char* OS_MAIL_SERVER_DIR = "/opt/lsb-sco.com/msg";
constexpr const char* VOLUTION_MAIL_SERVER_DIR = "/opt/lsb-sco.com-volution/msg";

// stat follows symbolic links, so a link to a directory counts as one.
bool is_directory(const char* path)
{
    struct stat st;
    return stat(path, &st) == 0 && S_ISDIR(st.st_mode);
}

}  // namespace

// The file receives the whole name, while the configuration field keeps at most BASE_CFG_FIELD_MAX
// characters. The field is set even when the file cannot be opened. The result refers to that
// field, so a later call changes what the caller sees.
const std::string& write_host_name_file(const std::string& name)
{
    const std::string dir = base_cfg.VORNCFG.empty() ? "/usr/lib/vorn/config" : base_cfg.VORNCFG;
    const std::string path = dir + "/vorn.fqhn";
    if (FILE* file = fopen(path.c_str(), "w")) {
        fprintf(file, "%s\n", name.c_str());
        fclose(file);
    }
    base_cfg.VORNFQHN = name.substr(0, BASE_CFG_FIELD_MAX);
    return base_cfg.VORNFQHN;
}

void remove_legacy_logs(const install_state& state)
{
    if (state.is_terse())
        fputs(msg::CHECKING_LEGACY_LOGS, stdout);
    vorn_vars* vars = vorn_vars::get_vorn_vars(get_local_host_name().c_str());
    const char* catalog_dir = vars->get_vorncat();
    // Copied before vars is released, since the pointer may lead into that object.
    const std::string dir = catalog_dir != nullptr ? catalog_dir : "";
    pconfig::free_pconfig(vars);
    // With an empty directory the paths below would name files in the root directory.
    if (dir.empty())
        return;
    for (const char* name : LEGACY_LOGS) {
        const std::string path = dir + "/" + name;
        struct stat st;
        // lstat looks at the link itself, so a dangling symbolic link is removed too.
        if (lstat(path.c_str(), &st) == 0)
            unlink(path.c_str());
    }
}

// Selector 0 searches the program directories, any other value the start script directories, and
// the first match in array order wins. Without a match the bare name comes back, so a result
// without a slash means nothing was found.
std::string find_program(const std::string& name, int selector)
{
    auto search = [&name](const auto& dirs) -> std::string {
        for (const char* dir : dirs) {
            const std::string path = std::string(dir) + "/" + name;
            struct stat st;
            // Directories usually pass the X_OK test as well, hence the check for a regular file.
            if (stat(path.c_str(), &st) == 0 && S_ISREG(st.st_mode) && access(path.c_str(), X_OK) == 0)
                return path;
        }
        return name;
    };
    return selector == 0 ? search(PROGRAM_DIRS) : search(START_SCRIPT_DIRS);
}

// The operating system's server is tested first, so 2 is returned when both directories exist; 0
// means neither does.
int detect_mail_server()
{
    if (is_directory(OS_MAIL_SERVER_DIR))
        return 2;
    if (is_directory(VOLUTION_MAIL_SERVER_DIR))
        return 1;
    return 0;
}
