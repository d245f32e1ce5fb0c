// The drive's state: read through the tape utility, saved before the
// operation changes it, set for the operation and given back afterwards.
#include "base/base.h"
#include "base/strutil.h"
#include "devstate/archutil.h"
#include "devstate/replies.h"
#include "devstate/texts.h"
#include "logger/logger.h"
#include "resource/resource.h"

using namespace devstate_text;

namespace {

// Every failure of a step is one reason; the first one of the reply stays,
// so that a utility that printed nothing is named by its first missing line.
struct step_failure {
    op_error& error;
    bool failed = false;
    // Keeps only the first reason passed through here. Code that must override it writes to error
    // directly and sets failed itself.
    void fail(const char* reason) {
        if (!failed) error.set_detail(reason);
        failed = true;
    }
};

// Compares two settings as on or off by their lowest bit: 0 and 2 count as equal, 1 and 2 as
// different.
bool low_bits_differ(long a, long b) { return ((a ^ b) & 1) != 0; }

}  // namespace

// Reads the drive's settings into the cur_ fields, once until cache_needed_ is set again. Missing
// values, a nonzero return code or a failed command make it return 1, with the most telling reason
// in the error record.
int archutil::cache_state(op_error& error) {
    if (!cache_needed_) return 0;
    if (resource_ == nullptr) {
        error.set_detail(NO_RESOURCE);
        return 1;
    }
    // Reset before the read, so that a setting the reply does not name shows as UNKNOWN and not as
    // the value of an earlier medium.
    cur_block_ = cur_comp_ = cur_part_ = UNKNOWN;
    // Cleared before the read and set again further down if the read fails, so the next call tries
    // anew.
    cache_needed_ = false;
    error.clear_detail();
    init_base_config();
    // Without access to the drive state this succeeds with the settings left UNKNOWN; later steps
    // have to cope with that.
    if (!resource_usable() || (authorized() & ACCESS_DEVICE_STATE) == 0) return 0;

    // Kept on the heap so that the whole reply can be handed over to state_reply_ once the read
    // has succeeded.
    auto held = std::make_unique<unicmd>();
    unicmd& runner = *held;
    const run_result r = run(runner, format_text(TAPE_STATE, bin().c_str(), name_word().c_str()), true, true);
    step_failure f{error};
    const std::optional<long> retcode = reply_number(runner, "VT_RETCODE");
    const char* dnode = resource_->get_dnode();
    const char* cnode = resource_->get_cnode();
    const bool same_nodes = dnode != nullptr && cnode != nullptr && std::string(dnode) == cnode;
    // A device that cannot be opened where the medium is the device itself
    // most likely lacks its medium: that is the reason, whatever follows.
    const bool cannot_open = (same_nodes || info_.is_cd) && retcode && *retcode == 23;
    if (cannot_open) f.fail(CANNOT_OPEN);

    // A drive without a medium cannot tell its settings: the medium check
    // that follows names the missing medium instead.
    const std::optional<long> medium = reply_number(runner, "VT_MEDIA");
    // A reply that does not mention the medium at all still has to give the settings; only an
    // explicit 0 excuses their absence.
    const bool settings_told = !medium || *medium != 0;
    if (std::optional<long> v = reply_number(runner, "VT_BLOCKSIZE")) {
        // last_block_ starts as the size read here and later follows the size setup_state asks
        // for; rest_state compares it with the saved size.
        cur_block_ = last_block_ = *v;
    } else if (settings_told) {
        f.fail(READ_BLOCKSIZE_FAILED);
    }
    if (std::optional<long> v = reply_number(runner, "VT_COMPRESSION")) {
        // A negative compression value counts as off.
        cur_comp_ = *v < 0 ? 0 : *v;
    } else if (settings_told) {
        f.fail(READ_COMPRESSION_FAILED);
    }
    // The partition is needed only when one was asked for; -1 means none was, and cur_part_ then
    // stays UNKNOWN.
    if (want_part_ != -1) {
        if (std::optional<long> v = reply_number(runner, "VT_CPART"))
            cur_part_ = *v;
        else if (settings_told)
            f.fail(READ_PARTITION_FAILED);
    }
    // These values are optional: a reply without one leaves the earlier value and is no failure.
    if (auto v = reply_number(runner, "VT_CAPT0")) capacity_ = *v;
    if (auto v = reply_number(runner, "VT_CAPW0")) written_ = *v;
    if (auto v = reply_number(runner, "VT_ERASABLE")) erasable_ = static_cast<int>(*v);
    if (auto v = reply_number(runner, "VT_WOBDR")) cache_wobdr_ = static_cast<int>(*v);
    if (auto v = reply_number(runner, "VT_FMT_WRITE")) format_write_ = static_cast<int>(*v);
    if (auto v = reply_number(runner, "VT_MEDIATYPE")) media_type_ = static_cast<int>(*v);

    // What the utility says about itself names the failure best.
    if (!cannot_open && retcode && *retcode != 0) {
        // Written directly, because f.fail would keep an earlier reason. If the block size is
        // missing and VT_RETCODE is 5, the detail becomes "vorn.tape Failed, Exit Code 5" instead
        // of "Read Blocksize Failed".
        error.set_detail(format_text(TAPE_EXIT_CODE, static_cast<int>(*retcode)).c_str());
        f.failed = true;
    } else if (!cannot_open && (!r.started || r.status != 0)) {
        error.set_detail(TAPE_FAILED);
        f.failed = true;
    }
    if (f.failed) cache_needed_ = true;
    devinfo_needed_ = true;
    // Only a reply without failure is held, and only while check_media asks for it, so a failed
    // read is never reused.
    if (!f.failed && keep_state_reply_) {
        state_reply_ = std::move(held);
        state_result_ = r;
    }
    return f.failed ? 1 : 0;
}

// Takes the settings to give back later, so it must run before anything is changed. Once they are
// saved, save_needed_ keeps later calls from replacing them with settings the operation made
// itself.
int archutil::save_state(op_error& error) {
    if (!save_needed_) return 0;
    if (cache_state(error) != 0) return 1;
    saved_block_ = cur_block_;
    saved_comp_ = cur_comp_;
    saved_part_ = cur_part_;
    save_needed_ = false;
    return 0;
}

// Saves the old settings, then writes only those wanted settings that differ from the current
// ones. Each step is tried even if one before it failed; the last failure supplies the detail, and
// the result is nonzero if any step failed.
int archutil::setup_state(op_error& error) {
    if (!setup_needed_) return 0;
    if (save_state(error) != 0) {
        error.prefix_detail(SAVE_STATE_FAILED);
        return 1;
    }
    // Returns at once when save_state has just read the drive; it reads again only if the cache
    // was marked stale after the saving.
    if (cache_state(error) != 0) {
        error.prefix_detail(SAVE_CACHE_FAILED);
        return 1;
    }
    setup_needed_ = false;
    // Set before the first change, so that rest_state also puts things back after a setup that
    // failed halfway.
    state_changed_ = true;
    if (resource_ == nullptr) {
        error.set_detail(NO_RESOURCE);
        return 1;
    }
    const int needed = ACCESS_DEVICE_STATE | ACCESS_SETTINGS;
    // Both rights must be present, hence the comparison with the whole mask; a test for nonzero
    // would accept either one alone.
    if (!resource_usable() || (authorized() & needed) != needed) return 0;

    const char* name = resource_->get_name() ? resource_->get_name() : "";
    the_logger.log(2, SETTING_PARAMETERS, name);
    the_logger.begin_context();
    int result = 0;
    if (want_part_ != -1 && want_part_ != cur_part_) {
        const int status = set_parameter("S", want_part_);
        if (status != 0) {
            the_logger.log(5, SET_PARTITION_LOG, want_part_, status);
            error.set_detail(SET_PARTITION_FAILED);
        } else {
            cur_part_ = want_part_;
        }
        result |= status;
    }
    // A negative size leaves the drive alone, while 0 is a size that can be asked for.
    if (want_block_ >= 0 && want_block_ != cur_block_) {
        const int status = set_parameter("B", want_block_);
        // Recorded even if the command fails, as the drive may no longer have its old size. With
        // 512 saved and 10240 wanted, rest_state sees the difference and writes 512 back.
        last_block_ = want_block_;
        info_.tape_block = want_block_;
        if (status != 0) {
            error.set_detail(SET_BLOCKSIZE_FAILED);
            the_logger.log(5, SET_BLOCKSIZE_LOG, want_block_, status);
        } else {
            cur_block_ = want_block_;
        }
        result |= status;
    }
    if (low_bits_differ(want_comp_, cur_comp_)) {
        const int status = set_parameter("C", want_comp_);
        if (status != 0) {
            error.set_detail(SET_COMPRESSION_FAILED);
            the_logger.log(5, SET_COMPRESSION_LOG, want_comp_, status);
        } else {
            cur_comp_ = want_comp_;
        }
        result |= status;
    }
    the_logger.end_context(result != 0 ? 1 : 0);
    // A failed setup is tried again by the next call.
    if (result != 0) setup_needed_ = true;
    devinfo_needed_ = true;
    return result;
}

// Gives back what save_state kept, at most once for each setup, because the flag is cleared before
// any work. As in setup_state, a failing step does not stop the following ones.
int archutil::rest_state(op_error& error) {
    if (!state_changed_) return 0;
    state_changed_ = false;
    if (resource_ == nullptr) return 1;
    if (!resource_usable() || (authorized() & ACCESS_SETTINGS) == 0) return 0;

    const char* name = resource_->get_name() ? resource_->get_name() : "";
    the_logger.log(2, RESTORING_STATE, name);
    the_logger.begin_context();
    int result = 0;
    // The eject and load come before the settings are written back, so the restored values are the
    // last thing sent to the drive.
    if (mode_ == ARCHUTIL_WRITE && resource_->get_ne()) {
        unicmd runner;
        const run_result r =
            run(runner, format_text(TAPE_EJECT_LOAD, bin().c_str(), ",", name_word().c_str()), false, true);
        const int status = r.started ? r.status : 1;
        if (status != 0) {
            the_logger.log(5, EJECT_LOAD_LOG, status);
            error.set_detail(EJECT_LOAD_FAILED);
        }
        result |= status;
    }
    // Only what was read before the operation changed it can be given back.
    if (last_block_ >= 0 && saved_block_ >= 0 && last_block_ != saved_block_) {
        const int status = set_parameter("B", saved_block_);
        if (status != 0) {
            the_logger.log(5, RESTORE_BLOCKSIZE_LOG, saved_block_, status);
            error.set_detail(RESTORE_BLOCKSIZE_FAILED);
        }
        cur_block_ = last_block_ = saved_block_;
        result |= status;
    }
    // Skipped when either side is unknown, since there is then nothing to compare or to give back.
    if (saved_comp_ >= 0 && cur_comp_ != UNKNOWN && low_bits_differ(cur_comp_, saved_comp_)) {
        const int status = set_parameter("C", saved_comp_);
        if (status != 0) {
            the_logger.log(5, RESTORE_COMPRESSION_LOG, saved_comp_, status);
            error.set_detail(RESTORE_COMPRESSION_FAILED);
        }
        cur_comp_ = saved_comp_;
        result |= status;
    }
    // Compares the wanted partition, not the current one, so the saved partition is written back
    // even when switching away from it failed. With 1 wanted and 0 saved, 0 is set.
    if (want_part_ != -1 && saved_part_ >= 0 && want_part_ != saved_part_) {
        const int status = set_parameter("S", saved_part_);
        if (status != 0) {
            the_logger.log(5, RESTORE_PARTITION_LOG, saved_part_, status);
            error.set_detail(RESTORE_PARTITION_FAILED);
        }
        cur_part_ = saved_part_;
        result |= status;
    }
    the_logger.end_context(result != 0 ? 1 : 0);
    return result;
}
