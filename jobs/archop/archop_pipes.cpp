// The volume pipes of an operation (made with it, removed with it) and the
// autochanger of its primary resource.
#include <sys/stat.h>
#include <unistd.h>

#include "archop/archop.h"
#include "archop/stale_files.h"
#include "archop/texts.h"
#include "base/base.h"
#include "base/strutil.h"
#include "config/vorn_vars.h"
#include "resource/resource.h"

using namespace archop_text;

namespace {

// The pipes carry the answer "the next volume is in place": nobody but the
// operation's user may be able to put another file under their names. A
// missing directory is made for that user alone.
bool private_directory(const std::string& dir) {
    if (dir.empty()) return false;
    struct stat st;
    if (lstat(dir.c_str(), &st) != 0) {
        if (mkdir(dir.c_str(), 0700) != 0 || lstat(dir.c_str(), &st) != 0) return false;
    }
    if (!S_ISDIR(st.st_mode) || (st.st_uid != geteuid() && st.st_uid != 0)) return false;
    return (st.st_mode & (S_IWGRP | S_IWOTH)) == 0 || (st.st_mode & S_ISVTX) != 0;
}

}  // namespace

int archop::make_pipes() {
    init_base_config();
    vorn_vars* local = vorn_vars::get_vorn_vars(nullptr);
    const std::string dir = local != nullptr && local->get_vornpipe() != nullptr ? local->get_vornpipe() : "";
    const char* sys = local != nullptr ? local->get_value("VORNSYS") : nullptr;
    const std::string scripts = sys != nullptr && *sys != '\0' ? std::string(sys) + "/tmp" : "";
    pconfig::free_pconfig(local);
    // A run killed before it could clean up left its pipes and scripts; the
    // first operation of a process removes them.
    static bool swept = false;
    if (!swept) {
        swept = true;
        if (const int removed = remove_stale_run_files(dir, scripts))
            vtrace(TRACE_ARCHOP, STALE_FILES_REMOVED, removed);
    }
    if (!private_directory(dir)) {
        vtrace(TRACE_ALWAYS, UNSAFE_PIPE_DIRECTORY, dir.c_str());
        rpipe_path_.clear();
        wpipe_path_.clear();
        return 1;
    }
    const int pid = static_cast<int>(getpid());
    rpipe_path_ = format_text(READ_PIPE, dir.c_str(), pid);
    wpipe_path_ = format_text(WRITE_PIPE, dir.c_str(), pid);
    unlink(rpipe_path_.c_str());
    unlink(wpipe_path_.c_str());
    vtrace(TRACE_ARCHOP, TRACE_RPIPE, rpipe_path_.c_str());
    if (mkfifo(rpipe_path_.c_str(), 0700) != 0) {
        vtrace(TRACE_ALWAYS, "%s", RPIPE_FAILED);
        rpipe_path_.clear();
        wpipe_path_.clear();
        return 1;
    }
    vtrace(TRACE_ARCHOP, TRACE_WPIPE, wpipe_path_.c_str());
    if (mkfifo(wpipe_path_.c_str(), 0700) != 0) {
        vtrace(TRACE_ALWAYS, "%s", WPIPE_FAILED);
        unlink(rpipe_path_.c_str());
        rpipe_path_.clear();
        wpipe_path_.clear();
        return 1;
    }
    return 0;
}

void archop::remove_pipes() {
    if (rpipe_path_.empty()) return;
    const bool read_gone = unlink(rpipe_path_.c_str()) == 0;
    const bool write_gone = unlink(wpipe_path_.c_str()) == 0;
    if (read_gone && write_gone) {
        rpipe_path_.clear();
        wpipe_path_.clear();
    }
}

int archop::config_changer() {
    error_->clear();
    if (!use_changer_ || changer_ != nullptr) return 0;
    const char* refusal = resources_[1] != nullptr   ? NO_OVERFLOW_WITH_CHANGER
                          : resources_[0] == nullptr ? NO_PRIMARY
                          : resources_[0]->get_chgresc() == nullptr ? NO_CHANGER
                                                                    : nullptr;
    if (refusal != nullptr) {
        error_->prefix(refusal);
        return 1;
    }
    notify(EVENT_STATUS, CONFIGURING_CHANGER);
    changer_ = resource::get_resource(resources_[0]->get_chgresc());
    changer_->retain();
    return 0;
}
