// Writing a description back to the resource manager, deleting it, and the
// device log.
#include <unistd.h>

#include <cstdio>
#include <ctime>

#include "base/base.h"
#include "base/fdio.h"
#include "resource/resource.h"
#include "resource/utility.h"
#include "runner/unicmd.h"

namespace {

std::string num(long v) {
    return std::to_string(v);
}

// A resource name as one file name of the logs directory: a name that is a
// device path ("/dev/rStp0") must not reach into other directories.
std::string log_file_name(const std::string& name) {
    // These names would mean no file or a directory. The empty result tells log() to write
    // nothing.
    if (name.empty() || name == "." || name == "..") return "";
    std::string out = name;
    for (char& ch : out)
        if (ch == '/') ch = '_';
    return out;
}

}  // namespace

bool resource::machine_bin(std::string& out) const {
    return machine_vornbin(c(machine_), out);
}

// The name under which the resource manager still knows the resource. After set_name and before
// save() this is the old one, so destroy() addresses the right entry.
std::string resource::save_name() const {
    return saved_name_ ? *saved_name_ : name_ ? *name_ : "";
}

// Quotes each word by itself, so blanks and shell characters in descriptions and templates reach
// the program unchanged. An unknown bin directory gives 1, as does a command that cannot be
// started.
int resource::run_resmgr(const std::vector<std::string>& words) const {
    std::string bin;
    if (!machine_bin(bin)) return 1;
    std::string line = shell_word(bin + "/vorn.resmgr");
    for (const auto& w : words) line += " " + shell_word(w);
    utility_reply reply = run_utility(c(machine_), line, false);
    if (!reply.started) return 1;
    return reply.status;
}

// Sends the description as a series of updates: rename, common settings, templates, settings of
// the type, changer association. The first failure ends the series, and the updates already sent
// stay in force.
int resource::save() {
    init_base_config();
    const std::string type = get_type_word();
    const std::string name = name_ ? *name_ : "";
    // Taken before retcode_ and version_ are set further down, because exists() would then no
    // longer tell a new resource from an old one.
    const bool existed = exists();
    int status;

    // The rename comes first because the later updates use the new name. If it fails, saved_name_
    // keeps the old name and the next save() tries the rename again.
    if (saved_name_ && *saved_name_ != name && existed &&
        (status = run_resmgr({"-update", type, *saved_name_, "-rename", name})) != 0)
        return status;
    saved_name_ = name_;

    // Access worked out while the resource did not exist lacks the settings, device state and
    // medium check bits, so it must be worked out afresh.
    if (!existed) reset_authorized();
    // For this type locth_ follows from the seek flag and overrides a value set by hand: 0 when
    // seeking is on, -1 when it is off.
    if (rtype_ == RTYPE_OTHER) locth_ = seek_ ? 0 : -1;

    std::vector<std::string> common = {"-update",
                                       type,
                                       name,
                                       "-eblk",
                                       num(eblk_),
                                       "-volsz",
                                       num(volsz_),
                                       "-dbl",
                                       num(dbuf_),
                                       "-compr",
                                       num(comp_),
                                       "-iface",
                                       num(iface_),
                                       "-ap",
                                       num(appendable_),
                                       "-ldly",
                                       num(ldly_),
                                       "-ro",
                                       num(rdonly_),
                                       "-dd",
                                       num(defer_dp_),
                                       "-nw",
                                       num(nowait_),
                                       "-dnode",
                                       dnode_ ? *dnode_ : "",
                                       "-cnode",
                                       cnode_ ? *cnode_ : "",
                                       "-desc",
                                       desc_ ? *desc_ : ""};
    if ((status = run_resmgr(common)) != 0) return status;

    // Indexed by mode, like the templates themselves; TEMPLATE_ORDER only fixes the order of the
    // options on the command line.
    static const char* const TEMPLATE_OPTIONS[3] = {"-wcmd", "-fcmd", "-rcmd"};
    static const int TEMPLATE_ORDER[3] = {TEMPLATE_WRITE, TEMPLATE_READ, TEMPLATE_FORMAT};
    for (int n = 0; n < MEDIA_SLOTS; ++n) {
        std::vector<std::string> words = {"-update", type, name};
        for (int mode : TEMPLATE_ORDER)
            if (!slots_[n].templates[mode].empty())
                words.insert(words.end(),
                             {TEMPLATE_OPTIONS[mode], num(n), slots_[n].templates[mode]});
        // Three words are the bare "-update type name", so a slot without templates runs no
        // command. Each other slot gets a command of its own, which keeps the lines shorter than
        // one command for all slots.
        if (words.size() > 3 && (status = run_resmgr(words)) != 0) return status;
    }

    // The resource manager has accepted the resource, so the object now counts as existing. This
    // must come before log(), which writes nothing for a resource that does not exist.
    retcode_ = 0;
    version_ = "1";
    if (!existed) log("Resource " + (machine_ ? *machine_ : "") + ":" + name + " Created");

    std::vector<std::string> settings = {"-update", type, name};
    switch (rtype_) {
        case RTYPE_CHANGER:
            settings.insert(settings.end(), {"-barcode", num(barcode_support_), "-load",
                                             num(postload_), "-unload", num(preunload_)});
            break;
        case RTYPE_TAPE:
            // The seek option is fixed by the type here, 0 for tapes and 1 for discs below. Only
            // RTYPE_OTHER sends the seek_ member.
            settings.insert(settings.end(), {"-tblk", num(tblk_), "-part", num(part_), "-seek", "0",
                                             "-locth", num(locth_), "-tapealert", num(tapealert_)});
            if (nrnode_ && !nrnode_->empty())
                settings.insert(settings.end(), {"-nrnode", *nrnode_});
            break;
        case RTYPE_CDROM:
        case RTYPE_DVD:
            // An unset mount node still needs its word: the empty one, which the
            // resource manager takes as "none".
            settings.insert(settings.end(),
                            {"-seek", "1", "-mnode", mnode_ ? *mnode_ : "", "-burnproof",
                             num(burnproof_), "-speed", num(speed_), "-wd", num(wd_), "-ne",
                             num(ne_), "-use_hdbuf", num(use_hdbuf_), "-hdbuf_fname",
                             hdbuf_fname_ && !hdbuf_fname_->empty() ? *hdbuf_fname_ : "NONE",
                             "-cdwbuf", num(cdwbuf_)});
            break;
        case RTYPE_OTHER:
            settings.insert(settings.end(), {"-seek", num(seek_), "-locth", num(locth_)});
            break;
        default:
            // A resource without a usable type has no settings of its own. The common settings and
            // templates are already written, so this still returns 0, but no association is sent.
            fprintf(stderr, "resource::save(): ixerr: type == %d\n", rtype_);
            return 0;
    }
    if ((status = run_resmgr(settings)) != 0) return status;

    // A changer is not itself a drive in a changer, so it has no association. For the others both
    // the changer and the drive element are needed; with either unset, "NONE" is sent in their
    // place.
    if (rtype_ != RTYPE_CHANGER) {
        std::vector<std::string> assoc = {"-update", type, name, "-assoc"};
        if (chgresc_ && chgdte_)
            assoc.insert(assoc.end(), {*chgresc_, *chgdte_});
        else
            assoc.push_back("NONE");
        if ((status = run_resmgr(assoc)) != 0) return status;
    }
    return 0;
}

int resource::destroy() {
    if (!exists()) return 1;
    // Logged before the delete, while exists() still holds. The entry therefore stays in the log
    // even if the delete command fails.
    log("Resource Destroyed");
    int status = run_resmgr({"-update", get_type_word(), save_name(), "-delete"});
    if (status == 0) {
        // Makes the object count as not existing, though it stays shared and keeps its fields. A
        // later save() creates the resource again under its current name.
        retcode_ = RESOURCE_NO_REPLY;
        saved_name_ = name_;
    }
    return status;
}

// Logging is best effort: without a name, a logs directory or an open file it returns silently,
// and save() and destroy() carry on.
void resource::log(const std::string& message) {
    if (!exists() || !name_) return;
    std::string sys, file = log_file_name(*name_);
    if (file.empty() || !machine_vornsys(c(machine_), sys)) return;
    unicmd cmd;
    int fd = cmd.Open(c(machine_), sys + "/logs/" + file, UNICMD_WRITE | UNICMD_APPEND, 0666);
    if (fd < 0) return;
    time_t now = time(nullptr);
    char when[64] = "";
    // ctime_r ends its text with a newline, so the one added below makes a blank line between date
    // and message.
    ctime_r(&now, when);
    std::string entry = std::string(75, '-') + "\n" + when + "\n" + message + "\n";
    write_all(fd, entry.data(), entry.size());
    cmd.Close(fd);
}
