// Import: an archive of another machine's configuration extracted into a
// staging directory, put in place, and the records renamed to this host.
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstdio>
#include <cstring>
#include <string>

#include "base/base.h"
#include "base/fdio.h"
#include "base/shellquote.h"
#include "base/strutil.h"
#include "cfgmgr/archiver_run.h"
#include "cfgmgr/cfgmgr.h"
#include "cfgmgr/texts.h"
#include "machupd/machupd.h"

using namespace cfgmgr_text;

namespace {

// Longest machine name read from the machine-name file.
constexpr size_t MACHINE_NAME_MAX = 500;

// The staging directory, removed with what is left in it when the import
// ends.
class staging_dir {
public:
    ~staging_dir()
    {
        if (!path_.empty())
            remove_tree(path_);
    }
    bool make()
    {
        path_ = make_temporary_dir(STAGING_DIR);
        return !path_.empty();
    }
    const std::string& path() const { return path_; }

private:
    std::string path_;
};

// Extracts archive into stage: 0, or 2 after the message.
int extract(const std::string& archive, const std::string& stage)
{
    std::string errors;
    const int errors_fd = make_temporary_file(IMPORT_ERRORS, errors);
    if (errors_fd < 0) {
        fprintf(stderr, NO_TEMPORARY, base_cfg.TMPDIR.c_str(), strerror(errno));
        return 2;
    }
    const std::string line = format_text(EXTRACT_LINE, shell_quote(ARCHIVER).c_str(), shell_quote(archive).c_str(),
                                         shell_quote(stage).c_str());
    const int status = run_into(line, errors_fd);
    close(errors_fd);
    if (status != 0) {
        fprintf(stderr, EXTRACT_FAILED, errors.c_str());
        return 2;
    }
    unlink(errors.c_str());
    return 0;
}

// The machine named by the staged machine-name file: 0, or 3 (no file) or
// 4 (no name) after the message. Only a file of the archive counts: a link
// would read the name out of a file of this machine.
int staged_machine(const std::string& stage, std::string& machine_out)
{
    const int fd = open((stage + MACHINE_FILE).c_str(), O_RDONLY | O_NOFOLLOW | O_CLOEXEC);
    struct stat st;
    if (fd < 0 || fstat(fd, &st) != 0 || !S_ISREG(st.st_mode)) {
        if (fd >= 0)
            close(fd);
        fputs(CORRUPT, stderr);
        return 3;
    }
    std::string line(MACHINE_NAME_MAX, '\0');
    const ssize_t got = read_full(fd, line.data(), line.size());
    close(fd);
    line.resize(got > 0 ? static_cast<size_t>(got) : 0);
    machine_out = line.substr(0, line.find('\n'));
    if (machine_out.empty()) {
        fputs(NAME_MISSING, stderr);
        return 4;
    }
    return 0;
}

}  // namespace

int import_files(const std::string& archive, std::string& old_host_out)
{
    init_base_config(nullptr);
    staging_dir stage;
    if (!stage.make()) {
        fprintf(stderr, NO_TEMPORARY, base_cfg.TMPDIR.c_str(), strerror(errno));
        return 2;
    }
    if (const int status = extract(archive, stage.path()); status != 0)
        return status;
    if (const int status = staged_machine(stage.path(), old_host_out); status != 0)
        return status;
    return put_staged_files(stage.path()) == 0 ? 0 : 2;
}

int import_configuration(const std::string& archive)
{
    std::string old_host;
    if (const int status = import_files(archive, old_host); status != 0)
        return status;
    host_rename_request request;
    request.banner = IMPORT_BANNER;
    request.old_host = old_host.c_str();
    if (rename_host(request) != 0)
        return 1;
    return start_rescheduling();
}
