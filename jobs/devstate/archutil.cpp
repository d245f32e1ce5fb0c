// The device object's life: construction, the static device information,
// the spooler pipe name, direct access, reset, and the utility runner every
// other part of the object uses.
#include "devstate/archutil.h"

#include <unistd.h>

#include <cstdio>
#include <cstdlib>
#include <ctime>

#include "base/base.h"
#include "base/strutil.h"
#include "config/vorn_vars.h"
#include "devstate/texts.h"
#include "resource/resource.h"
#include "runner/machine_info.h"

namespace {

// The counter that makes the pipe names of one process differ.
int pipe_counter = 0;

// The value is copied into a string before the configuration is freed, so no pointer into it
// leaves the function. A missing configuration and a missing key both give an empty string.
std::string machine_value(const char* machine, const char* key) {
    vorn_vars* vars = vorn_vars::get_vorn_vars(machine);
    std::string value;
    if (vars != nullptr) {
        const char* v = vars->get_value(key);
        if (v != nullptr) value = v;
        pconfig::free_pconfig(vars);
    }
    return value;
}

}  // namespace

// set_alt_name has to run before set_static_devinfo, which takes the spooler pipe, if one was
// named, as the device. A null resource is accepted: the wanted block size and partition are then
// -1 and the device becomes /dev/null.
archutil::archutil(resource* r, int access_mode, const char* machine, int bootable)
    : resource_(r), mode_(access_mode), machine_(machine ? machine : get_local_host_name()),
      bootable_(bootable != 0) {
    init_base_config();
    want_block_ = r ? r->get_tblk() : -1;
    want_comp_ = r && r->get_comp() == 1 ? 3 : 0;
    want_part_ = r ? r->get_part() : -1;
    clear_label(last_label_);
    set_alt_name();
    set_static_devinfo();
}

// No caller is left to read a reason here, so both steps write their errors to scratch_.
archutil::~archutil() {
    rest_state(scratch_);
    // A spooler still running at the end would keep its pipe and state
    // file; stop it, whatever the operation did before.
    if (spooler_started_) stop_spooler(scratch_);
}

std::string archutil::bin() const {
    return the_machine_info().vornbin(resource_ ? resource_->get_machine() : nullptr);
}

std::string archutil::name_word() const {
    return shell_word(resource_ && resource_->get_name() ? resource_->get_name() : "");
}

bool archutil::resource_usable() const { return resource_ != nullptr && resource_->exists(); }

int archutil::authorized() { return resource_ ? resource_->get_authorized(media_type_) : 0; }

// A program that could not be started leaves started false and status -1, which keeps that case
// apart from a program that ran and failed. The held state reply is dropped first, because any
// command may change what the drive would answer. The environment reply is collected before the
// wait for the exit status.
archutil::run_result archutil::run(unicmd& runner, const std::string& command, bool read_reply,
                                   bool use_rsh) {
    run_result r;
    state_reply_.reset();
    runner.set_use_rsh(use_rsh ? 1 : 0);
    vtrace(TRACE_ARCHOP, "archutil: running '%s'", command.c_str());
    if (runner.run(resource_ ? resource_->get_machine() : nullptr, command) != 0) return r;
    r.started = true;
    if (read_reply) runner.retrieve_env();
    r.status = runner.wait();
    return r;
}

int archutil::set_parameter(const char* option, long value) {
    unicmd runner;
    run_result r = run(runner,
                       format_text(devstate_text::TAPE_SET, bin().c_str(), value, option, name_word().c_str()),
                       false, true);
    return r.started ? r.status : 1;
}

// Looks through every media slot, not just the current one, because the pipe name is settled at
// construction, before a media check has told the media type. slot_has_template asks the narrower
// question once the type is known.
bool archutil::has_template_for_mode() const {
    if (resource_ == nullptr) return false;
    const int kind = mode_ == ARCHUTIL_WRITE ? TEMPLATE_WRITE : TEMPLATE_READ;
    for (int slot = 0; slot < MEDIA_SLOTS; ++slot)
        if (!resource_->get_template(slot, kind).empty()) return true;
    return false;
}

// Judges only the slot of media_type_, so its answer can change after a media check or reset.
bool archutil::slot_has_template() const {
    if (resource_ == nullptr) return false;
    return (mode_ == ARCHUTIL_WRITE ? resource_->get_wcmd(media_type_) : resource_->get_rcmd(media_type_)) !=
           nullptr;
}

// An empty pipe name means that no slot has a template for the mode, and start_spooler then starts
// nothing. The directory comes from the configuration of the resource's machine. Two objects made
// by one process within the same second still differ through the counter.
void archutil::set_alt_name() {
    pipe_name_.clear();
    if (!has_template_for_mode()) return;
    const std::string lock_dir = machine_value(resource_->get_machine(), "VORNLOCK");
    pipe_name_ = format_text(devstate_text::PIPE_NAME, lock_dir.c_str(), static_cast<int>(getpid()),
                             static_cast<long>(time(nullptr)), pipe_counter++);
}

bool archutil::writes_nowhere() const {
    if (mode_ != ARCHUTIL_WRITE) return false;
    const char* node = resource_ != nullptr ? resource_->get_dnode() : nullptr;
    return pipe_name_.empty() && (node == nullptr || *node == '\0');
}

// Fills in what the resource alone can tell, without running a program. Everything in info_ is
// replaced, so facts added by fill_dynamic_devinfo are lost and must be gathered again.
void archutil::set_static_devinfo() {
    info_ = device_info{};
    if (resource_ == nullptr) {
        info_.device = "/dev/null";
        return;
    }
    const char* name = resource_->get_name();
    const char* node = resource_->get_dnode();
    // A reader with direct access opens the resource itself; a spooler pipe
    // nobody feeds would leave it waiting for ever.
    if (direct_ && name != nullptr)
        info_.device = name;
    else if (!pipe_name_.empty())
        info_.device = pipe_name_;
    else if (node != nullptr && *node != '\0')
        info_.device = node;
    else
        info_.device = "/dev/null";
    const char* host = resource_->get_machine();
    // A resource on hostb used by an operation on hosta turns /dev/tape0 into hostb:/dev/tape0.
    // The prefix is also put before a pipe name or /dev/null.
    if (host != nullptr && !same_host(host, machine_)) info_.device = std::string(host) + ":" + info_.device;

    info_.seekable = resource_->get_seek() && !has_template_for_mode();
    info_.blocking = resource_->get_eblk();
    info_.volume_kb = resource_->get_volsz();
    const int type = resource_->get_rtype();
    info_.is_cd = type == RTYPE_CDROM || type == RTYPE_DVD;
    info_.soft_compression = mode_ == ARCHUTIL_WRITE && resource_->get_comp() == 2;
    // A wanted size wins over the drive's current one. With -1 wanted and the current size still
    // UNKNOWN (-2), the result is -1, so UNKNOWN never reaches the command line.
    info_.tape_block = want_block_ >= 0 ? want_block_ : cur_block_ >= 0 ? cur_block_ : -1;
}

// Direct access changes the device name, so it must be settled before anyone has acted on that
// name. That is also why the static information is computed again at once.
void archutil::set_daccess(int flag) {
    if (use_state_ != 0) {
        fprintf(stderr, devstate_text::DACCESS_TOO_LATE, use_state_);
        exit(IXERR_EXIT);
    }
    direct_ = flag != 0;
    set_static_devinfo();
}

// Saved drive settings and wanted values are left alone: they belong to the operation, not to the
// medium. The four flags make the next use ask the drive again.
void archutil::reset() {
    cur_block_ = cur_comp_ = cur_part_ = UNKNOWN;
    capacity_ = written_ = -1;
    erasable_ = format_write_ = -1;
    media_type_ = 0;
    dataset_ = -1;
    append_dataset_ = 0;
    cache_needed_ = media_check_needed_ = setup_needed_ = devinfo_needed_ = true;
    state_changed_ = false;
}

// The answer is kept until devinfo_needed_ is set again. The flag is cleared only at the end, so a
// failed attempt is repeated by the next call.
int archutil::fill_dynamic_devinfo() {
    if (!devinfo_needed_) return 0;
    if (check_media() != 0) return 1;
    if (cache_state(scratch_) != 0) return 1;
    const bool cd_media = media_type_ >= 2 && media_type_ <= 10;
    info_.obdr_bootable = bootable_ && cache_wobdr_ != 0 && resource_->get_tblk() == 2048;
    info_.cd_bootable = bootable_ && info_.is_cd;
    info_.write_once = cd_media && erasable_ == 0;
    info_.tape_block = want_block_ >= 0 ? want_block_ : cur_block_ >= 0 ? cur_block_ : -1;
    info_.volume_kb = resource_->get_volsz();
    if (mode_ == ARCHUTIL_WRITE && info_.volume_kb == 0 && capacity_ > 0 && cd_media) {
        // A capacity of 1000 with blocking 32 gives 860, rounded down to 832, the nearest multiple
        // of 32. Capacities up to 140 are not reduced before the rounding, which keeps the result
        // from going negative.
        long kb = capacity_ > 140 ? capacity_ - 140 : capacity_;
        const long factor = info_.blocking > 0 ? info_.blocking : 1;
        info_.volume_kb = kb - kb % factor;
    } else if (mode_ == ARCHUTIL_READ && label_volume_kb_ > 0) {
        // The label of the medium being read tells the size it was written with.
        info_.volume_kb = label_volume_kb_;
    }
    devinfo_needed_ = false;
    return 0;
}

int archutil::get_devinfo(device_info& out) {
    // Set before the outcome is known, so set_daccess is barred even after a failure.
    use_state_ = 2;
    if (fill_dynamic_devinfo() != 0) {
        out = device_info{};
        // The defaults of device_info would claim a medium that is present and a block size left
        // to the drive, so these fields are zeroed explicitly.
        out.medium_present = out.write_protected = 0;
        out.tape_block = 0;
        return 1;
    }
    out = info_;
    return 0;
}
