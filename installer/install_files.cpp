// Putting the suite's files in place: the previous version, the archive,
// the bootstrap configuration and the set-up script.
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <climits>
#include <cstdio>
#include <cstdlib>

#include "base/fdio.h"
#include "base/shellquote.h"
#include "base/strutil.h"
#include "bootstrap_config.h"
#include "dist_archive.h"
#include "install_ui.h"
#include "installer.h"
#include "messages.h"
#include "staged_tree.h"

namespace {

// Appends a command's output to the transcript.
const std::string TO_TRANSCRIPT = std::string(" >>") + INSTALL_TRANSCRIPT + " 2>&1";
// A version file beginning so names a release that must be removed first.
constexpr const char* VERY_OLD_RELEASE = "01.00";
// Removed from the bin directory by every installation.
const char* const OLD_PROGRAMS_REMOVED[] = {"/usr/lib/vorn/bin/vorn.tape", "/usr/lib/vorn/bin/vorn.emx"};

bool exists(const char* path)
{
    struct stat st;
    return stat(path, &st) == 0;
}

int show_page(install_state& state, const std::string& text, const std::string& next, const std::string& prev,
              const std::string& exit)
{
    return state.ui != nullptr ? state.ui->info_page(text, next, prev, exit) : PAGE_NEXT;
}

// The archive as named from the current directory, which the extraction
// leaves.
std::string absolute_path(const std::string& path)
{
    if (!path.empty() && path[0] == '/')
        return path;
    char cwd[PATH_MAX];
    if (getcwd(cwd, sizeof cwd) == nullptr)
        return path;
    return std::string(cwd) + "/" + path;
}

// The first line of the version file (at most 6 characters), or nothing
// when there is no previous installation.
std::optional<std::string> installed_version()
{
    FILE* file = fopen(VERSION_FILE, "r");
    if (file == nullptr)
        return std::nullopt;
    char line[7] = "";
    if (fgets(line, sizeof line, file) == nullptr)
        line[0] = '\0';
    fclose(file);
    std::string version = line;
    if (!version.empty() && version.back() == '\n')
        version.pop_back();
    return version;
}

// A line of the installer's own in the transcript, where the failure
// page sends the user.
void append_to_transcript(const std::string& line)
{
    const int fd = open(INSTALL_TRANSCRIPT, O_WRONLY | O_APPEND | O_CREAT | O_NOFOLLOW, 0644);
    if (fd < 0)
        return;
    write_all(fd, line.data(), line.size());
    close(fd);
}

int installation_failed(install_state& state, int status)
{
    if (state.is_terse())
        fputs(msg::INSTALL_FAILED_TERSE, stdout);
    else
        show_page(state, msg::INSTALL_FAILED_PAGE, "", "", "EXIT");
    state.abort = 1;
    fprintf(stderr, msg::FAILED_EXIT_CODE, status);
    return 1;
}

// The distribution could not be put in place: why goes to standard error
// and into the transcript.
int not_placed(install_state& state, const char* format, const std::string& why)
{
    const std::string line = format_text(format, why.c_str());
    fputs(line.c_str(), stderr);
    append_to_transcript(line);
    return installation_failed(state, 1);
}

// Runs the removal script of a release too old to upgrade: 0, or its
// failing status.
int remove_previous_version()
{
    return run_shell_command(shell_quote(under_root("/usr/lib/custom/vorn.rmv")) + TO_TRANSCRIPT);
}

}  // namespace

int install_files(install_state& state)
{
    const bool terse = state.is_terse();
    const std::string root = root_dir();
    if (terse)
        fputs(msg::CHECKING_OLD_VERSIONS, stdout);

    const std::optional<std::string> previous = installed_version();
    const bool very_old = previous && previous->compare(0, 5, VERY_OLD_RELEASE) == 0;
    if (very_old) {
        if (terse) {
            fputs(msg::VERY_OLD_VERSION_TERSE, stdout);
            state.abort = 1;
            return 1;
        }
        if (show_page(state, msg::VERY_OLD_VERSION_PAGE, msg::REMOVE_PREVIOUS_VERSION, *previous,
                      msg::ABORT_INSTALLATION) == PAGE_EXIT) {
            state.abort = 1;
            state.exit_status = INSTALL_USER_EXIT;
            return 0;
        }
        const int status = remove_previous_version();
        if (status != 0) {
            fprintf(stderr, msg::REMOVAL_FAILED_LOG, status);
            show_page(state, msg::REMOVAL_FAILED_PAGE, "", "", "EXIT");
            state.abort = 1;
            return 1;
        }
    } else if (previous) {
        if (terse) {
            fputs(msg::UPGRADE_PROCEEDING, stdout);
        } else if (show_page(state, msg::LAST_CHANCE_PAGE, "Next", "", "Exit") == PAGE_EXIT) {
            state.abort = 1;
            state.exit_status = INSTALL_USER_EXIT;
            return 0;
        }
    }

    if (!terse && state.ui != nullptr)
        state.ui->show_wait();
    sleep(1);

    if (!state.archive_path)
        return installation_failed(state, 1);
    // Nothing installed changes until the whole archive is extracted.
    std::string why;
    const std::string archive = absolute_path(*state.archive_path);
    if (!archive_is_complete(archive, why)) {
        return not_placed(state, msg::ARCHIVE_DAMAGED_LOG, why);
    }
    const std::string staging = staged_tree::make_staging_dir(root, why);
    if (staging.empty()) {
        return not_placed(state, msg::STAGING_FAILED_LOG, why);
    }
    staged_tree tree(staging, root);
    const int extracted = run_shell_command("cd " + shell_quote(staging) + " && tar xvf " +
                                            shell_quote(archive) + TO_TRANSCRIPT);
    if (extracted != 0) {
        fprintf(stderr, msg::EXTRACTION_FAILED_LOG, extracted);
        return installation_failed(state, extracted);
    }
    if (!tree.prepare(why)) {
        return not_placed(state, msg::STAGING_FAILED_LOG, why);
    }

    if (exists(BASE_CFG_FILE)) {
        fputs(msg::BACKING_UP_CFG, stderr);
        const int ignored = system("cp -f /etc/default/vorn.cfg /etc/default/vorn.cfg00 >/dev/null 2>&1");
        (void)ignored;
    }
    // The previous release's tape utility and its helper do not outlive an
    // installation: replaced by this release's, or removed when it has none.
    for (const char* program : OLD_PROGRAMS_REMOVED)
        if (!tree.holds(program))
            unlink(under_root(program).c_str());
    if (tree.commit(why) != 0) {
        return not_placed(state, msg::STAGING_FAILED_LOG, why);
    }

    if (terse)
        fputs(msg::UPDATING_CFG_FILES, stdout);
    if (write_bootstrap_config() != 0) {
        fprintf(stderr, msg::BOOTSTRAP_FAILED_LOG, BOOTSTRAP_CONFIG_FILE);
        return installation_failed(state, 1);
    }
    if (exists(BASE_CFG_FILE) && !exists(BASE_CFG_BACKUP))
        run_shell_command("mv /etc/default/vorn.cfg /etc/default/vorn.cfg00");

    std::string binary_set;
    choose_binary_set(state, binary_set);
    if (!binary_set.empty() && binary_set[0] == '2')
        state.info.largefile = 1;

    if (terse)
        fputs(msg::RUNNING_SETUP_SCRIPT, stdout);
    std::string setup = "cd " + shell_quote(root) + " && ./usr/lib/vorn/bin/vorn.init";
    if (!binary_set.empty())
        setup += " " + shell_quote(binary_set);
    const int status = run_shell_command(setup + TO_TRANSCRIPT);
    fprintf(stderr, msg::INIT_RETURNED, status);
    if (status != 0)
        return installation_failed(state, status);

    if (!terse && previous &&
        show_page(state, msg::RESCUE_IMAGES_REMOVED_PAGE, "Next", "", "Exit") == PAGE_EXIT) {
        state.exit_status = INSTALL_USER_EXIT;
        state.abort = 1;
    }
    return state.abort != 0 ? 1 : 0;
}
