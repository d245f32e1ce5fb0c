// The label file: the medium's label encoded as the 512-byte record that
// the archiver writes as the first member of the archive.
#include <unistd.h>

#include <cstdint>
#include <ctime>

#include "archop/archop.h"
#include "base/fdio.h"
#include "base/strutil.h"
#include "cmdline/texts.h"
#include "label/label.h"
#include "logger/logger.h"
#include "runner/unicmd.h"

using namespace cmdline_text;

namespace {

constexpr long LABEL_FILE_PERMISSIONS = 0755;

}  // namespace

int archop::write_label_file(int slot, const archive_label& label, std::string& path, const char* machine) {
    uint8_t block[LABEL_RECORD_SIZE] = {};
    const std::string prefix = catalog_path("", false);
    cnvtlog_datassl(block, sizeof block, label, prefix.c_str(), &path);
    if (machine != nullptr)
        path = format_text(REMOTE_LABEL_FILE, static_cast<long>(time(nullptr)), static_cast<int>(getpid()));
    const char* host = machine != nullptr ? machine : machine_.c_str();
    // Made afresh: a file or link left under the name goes first, and the
    // create fails rather than write through a name someone else made.
    unicmd files;
    files.delete_pipe(host, path);
    const int fd = files.Open(host, path, UNICMD_WRITE | UNICMD_EXCLUSIVE, LABEL_FILE_PERMISSIONS);
    if (fd < 0) {
        fail(LABEL_NOT_OPENED);
        return 1;
    }
    const bool written = write_all(fd, block, sizeof block);
    if (files.Close(fd) != 0 || !written) {
        fail(LABEL_NOT_WRITTEN);
        files.delete_pipe(host, path);
        return 1;
    }
    return 0;
}

int archop::remove_label_file(const std::string& path, const char* machine) {
    unicmd files;
    const int status = files.delete_pipe(machine != nullptr ? machine : machine_.c_str(), path);
    if (status != 0) fail(LABEL_NOT_REMOVED);
    return status;
}
