// Export: the configuration of this machine into an archive written and
// verified by the archiver.
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstdio>
#include <cstring>
#include <fstream>
#include <string>

#include "base/atomic_file.h"
#include "base/base.h"
#include "base/fdio.h"
#include "base/shellquote.h"
#include "base/strutil.h"
#include "cfgmgr/archiver_run.h"
#include "cfgmgr/cfgmgr.h"
#include "cfgmgr/texts.h"
#include "config/pcid_mgr.h"
#include "config/vorn_vars.h"

using namespace cfgmgr_text;

namespace {

// The machine-name file with this host's name: true when written.
bool write_machine_file()
{
    // The result is ignored because the directory usually exists already; if it could not be made,
    // the write below fails and reports it.
    mkdir(MACHINE_FILE_DIR, 0755);
    return replace_file_content(MACHINE_FILE, get_local_host_name() + "\n", 0644).empty();
}

// The list file's text: the names, then the -F file's lines unchanged.
// false when the -F file cannot be read (named).
bool list_text(const config_file_list& list, const std::string& filelist, std::string& text)
{
    text.clear();
    for (const std::string& name : list.names())
        text += name + "\n";
    if (filelist.empty())
        return true;
    std::ifstream extra(filelist, std::ios::binary);
    if (!extra) {
        fprintf(stderr, NO_FILELIST, filelist.c_str());
        return false;
    }
    // Appended raw, without the duplicate check that config_file_list makes, so a name already in
    // the list can appear twice in the text.
    text.append(std::istreambuf_iterator<char>(extra), std::istreambuf_iterator<char>());
    if (extra.bad()) {
        fprintf(stderr, NO_FILELIST, filelist.c_str());
        return false;
    }
    return true;
}

// The list file, removed when the export ends.
class list_file {
public:
    ~list_file()
    {
        if (!path_.empty())
            unlink(path_.c_str());
    }
    bool write(const std::string& text)
    {
        const int fd = make_temporary_file(LIST_FILE, path_);
        if (fd < 0) {
            fprintf(stderr, NO_TEMPORARY, base_cfg.TMPDIR.c_str(), strerror(errno));
            // An empty path_ tells the destructor that there is no file to remove.
            path_.clear();
            return false;
        }
        const bool ok = write_all(fd, text.data(), text.size());
        // Saved before close, which may overwrite errno, so that the message gives the reason of
        // the failed write.
        const int failure = errno;
        close(fd);
        if (!ok)
            fprintf(stderr, NO_TEMPORARY, base_cfg.TMPDIR.c_str(), strerror(failure));
        // After a failed write path_ stays set, so the destructor still removes the partly written
        // file.
        return ok;
    }
    const std::string& path() const { return path_; }

private:
    std::string path_;
};

}  // namespace

int export_configuration(const export_request& request)
{
    init_base_config(nullptr);
    the_pcid_mgr();
    fprintf(stderr, CREATING, request.archive.c_str());
    if (!write_machine_file()) {
        fputs(NO_MACHINE_FILE, stderr);
        return 4;
    }

    config_file_list list;
    for (const std::string& dir : record_directories())
        list.add(dir);
    // Archived on every export, since an import takes the old host's name from it and stops with 3
    // when it is absent.
    list.add(MACHINE_FILE);
    if (request.devices)
        list.add(DEVICES_FILE);
    if (request.fqhn)
        list.add(HOST_NAME_FILE);
    add_domain_files(list);

    std::string text;
    if (!list_text(list, request.filelist, text))
        return 2;
    // Lives until the function returns, so the list file is still there while the archiver reads
    // it and is removed on every return below.
    list_file names;
    if (!names.write(text))
        return 2;

    std::string errors;
    // Both archiver runs get this one descriptor, so a single file holds the details of whichever
    // step failed.
    const int errors_fd = make_temporary_file(EXPORT_ERRORS, errors);
    if (errors_fd < 0) {
        fprintf(stderr, NO_TEMPORARY, base_cfg.TMPDIR.c_str(), strerror(errno));
        return 2;
    }
    const std::string archive = shell_quote(request.archive);
    const std::string archiver = shell_quote(ARCHIVER);
    int status = 0;
    if (run_into(format_text(CREATE_LINE, archiver.c_str(), archive.c_str(), shell_quote(names.path()).c_str()),
                 errors_fd) != 0) {
        fprintf(stderr, CREATE_FAILED, errors.c_str());
        // The exit status tells the steps apart: 2 when the list, a temporary file or the archive
        // could not be made, 3 when the archive was made but failed its verification, 4 when the
        // machine-name file could not be written.
        status = 2;
    } else if (run_into(format_text(VERIFY_LINE, archiver.c_str(), archive.c_str()), errors_fd) != 0) {
        fprintf(stderr, VERIFY_FAILED, errors.c_str());
        status = 3;
    } else {
        fprintf(stderr, WRITTEN, request.archive.c_str());
        // Removed on success alone; after a failure the file stays, because the message has just
        // sent the user to it.
        unlink(errors.c_str());
    }
    close(errors_fd);
    return status;
}
