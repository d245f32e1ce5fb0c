// The media of a run: validating them before the archiver uses them,
// preparing (opening and labelling) them, and releasing them after each
// volume.
#include "archop/archop.h"
#include "base/base.h"
#include "logger/logger.h"
#include "resource/resource.h"
#include "summary/vorn_summary.h"
#include "volume/texts.h"
#include "volume/volume.h"

using namespace volume_text;

namespace {

const char* slot_word(int slot) { return slot == 1 ? OVERFLOW_WORD : PRIMARY_WORD; }

}  // namespace

// The sign of the result matters to get_new_media: a negative value (a load failed) ends the run,
// a positive one (a medium was refused) leads to the retry question.
int archop::validate_media() {
    error_->clear();
    begin_validation();
    int result = configure_medium(0);
    if (result == 0 && resources_[1] != nullptr) result = configure_medium(1);
    // Checked once all media have passed; a refusal becomes 1 and so stays open to a retry.
    if (result == 0 && check_promotion() != 0) result = 1;
    if (result != 0) validation_failed();
    return result;
}

int archop::configure_medium(int slot) {
    the_logger.log(2, CONFIGURING, slot_word(slot));
    the_logger.begin_context();
    auto refused = [](int code) {
        the_logger.end_context(1);
        return code;
    };
    // Only a failed load gives -1; every later refusal in this method gives 1.
    if (load_medium(slot) != 0) {
        the_logger.log(5, "%s", CONFIGURING_FAILED);
        return refused(-1);
    }
    archutil* util = get_util(slot);
    if (util == nullptr) return refused(1);
    util->reset();
    if (util->check_media(*error_) != 0) return refused(1);
    if (multiple_datasets_) {
        // Positioning comes before validate_medium, so that validation starts with the medium at
        // the chosen data set.
        if (util->position_to_dataset(*error_) != 0) {
            error_->set_message(NO_DATASET);
            return refused(1);
        }
        if (summary_ != nullptr) summary_->add_detail(USING_DATASET, util->get_dataset());
    }
    if (validate_medium(slot) != 0) {
        the_logger.log(5, "%s", MEDIUM_INVALID);
        return refused(1);
    }
    the_logger.log(2, "%s", CONFIGURED);
    the_logger.end_context(0);
    return 0;
}

// Either all media are started or none stays in use. Must follow a successful validate_media, as
// get_new_media does it.
int archop::prepare_media() {
    if (start_access(0) != 0) {
        preparation_failed();
        the_logger.log(5, "%s", PRIMARY_PREPARATION_FAILED);
        return 1;
    }
    if (resources_[1] != nullptr && start_access(1) != 0) {
        // The primary medium is already started, so it is ended again here, and with a changer
        // also unloaded, before the failure is reported.
        done_with_medium(this, 0);
        preparation_failed();
        the_logger.log(5, "%s", OVERFLOW_PREPARATION_FAILED);
        return 1;
    }
    accept_media();
    pma(0);
    if (resources_[1] != nullptr) pma(1);
    media_accepted_ = 1;
    // Counted only after every start succeeded, so a refused medium keeps its number. With an
    // overflow medium the count goes from 0 to 2, and the next request is for volume 3.
    volume_count_ += resources_[1] != nullptr ? 2 : 1;
    return 0;
}

int archop::release_media() {
    if (done_with_medium(this, 0) != 0) return 1;
    if (resources_[1] != nullptr && done_with_medium(this, 1) != 0) return 1;
    // From here on load_medium asks for a next volume instead of the first. A failed release
    // leaves the flag as it was.
    first_volume_ = 0;
    return 0;
}

// Ends the access first and only then lets the changer take the medium; if the access cannot be
// ended, the medium stays in the drive and 1 is returned.
int done_with_medium(archop* op, int slot) {
    the_logger.log(2, UNCONFIGURING, slot_word(slot));
    the_logger.begin_context();
    vtrace(TRACE_ARCHOP, TRACE_DONE_ENTERING, slot, slot_word(slot));
    if (op->end_access(slot) != 0) {
        vtrace(TRACE_ARCHOP, "%s", TRACE_UNPREP_FAILURE);
        the_logger.log(5, "%s", UNPREPARATION_FAILED);
        the_logger.end_context(1);
        return 1;
    }
    vtrace(TRACE_ARCHOP, "%s", TRACE_UNPREP_SUCCESS);
    if (op->use_changer_) {
        // Only the primary resource is served by the changer.
        const char* drive = op->resources_[0] != nullptr ? op->resources_[0]->get_chgdte() : nullptr;
        if (tracing(TRACE_ARCHOP)) fprintf(stderr, TRACE_UNLOADING, slot, drive != nullptr ? drive : "");
        the_logger.log(2, "%s", UNLOADING_COMPLETED);
        // The slot is copied and cleared before the result is looked at, so a failed unload leaves
        // no old slot name behind for a later release.
        const std::string back = op->loaded_slot_;
        const int failed = op->unload_medium(drive, back.empty() ? nullptr : back.c_str());
        op->loaded_slot_.clear();
        if (failed != 0) {
            op->fail(UNLOADING_COMPLETED_FAILED);
            if (tracing(TRACE_ARCHOP)) fprintf(stderr, TRACE_DONE_FAILURE, slot);
            the_logger.log(5, "%s", UNLOAD_MEDIUM_FAILED);
            the_logger.end_context(1);
            return 1;
        }
    }
    the_logger.log(2, "%s", UNCONFIGURED);
    the_logger.end_context(0);
    vtrace(TRACE_ARCHOP, "%s", TRACE_DONE_SUCCESS);
    return 0;
}
