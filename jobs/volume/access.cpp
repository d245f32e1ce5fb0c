// Starting and ending the use of a medium, reading its label, ejecting and
// rewinding it.
#include "archop/archop.h"
#include "base/base.h"
#include "base/strutil.h"
#include "logger/logger.h"
#include "resource/resource.h"
#include "volume/texts.h"

using namespace volume_text;

namespace {

// Medium types of the CD and DVD writers.
constexpr int MEDIUM_FORMATTED = 8;
// The list only selects the status text in end_access: a medium of one of these types is reported
// as being finished, and another disc of a backup as waiting for the spooler.
constexpr int MEDIUM_TYPES_FINISHED[] = {7, 9, 10};

const char* slot_word(int slot) { return slot == 1 ? OVERFLOW_WORD : PRIMARY_WORD; }

bool is_disc(const resource* r) { return r->get_rtype() == RTYPE_CDROM || r->get_rtype() == RTYPE_DVD; }

}  // namespace

// Returns 0 or 1. Only slot 0 must have an archutil; another slot without one counts as nothing to
// start and gives 0. On failure the text is prefixed to what the archutil left in error_, so the
// cause stays readable behind it.
int archop::start_access(int slot) {
    archutil* util = get_util(slot);
    if (util == nullptr) {
        if (slot != 0) return 0;
        error_->prefix(PRIMARY_NOT_SET);
        return 1;
    }
    const resource* r = resources_[slot];
    // Blanking has to come before prep_access, which opens the medium for use; a failure here
    // leaves nothing that end_access would have to undo.
    if (util->needs_format()) {
        notify(EVENT_STATUS, util->get_mediatype() == MEDIUM_FORMATTED ? FORMATTING : BLANKING);
        if (util->blank_medium(*error_, 1) != 0) {
            error_->prefix(format_text(CANNOT_BLANK, slot_word(slot)).c_str());
            return 1;
        }
    }
    const char* text = is_disc(r) && op_kind_ == OP_KIND_BACKUP ? STARTING_SPOOLER
                       : r->get_rtype() == RTYPE_TAPE           ? SETTING_TAPE
                                                                : ACCESSING;
    notify(EVENT_STATUS, text);
    if (util->prep_access(*error_) != 0) {
        error_->prefix(format_text(CANNOT_PREPARE, slot_word(slot)).c_str());
        return 1;
    }
    // Only the primary slot announces the start, so a run with an overflow medium sends this event
    // once per pair.
    if (slot == 0) notify(EVENT_STATUS, ACCESS_STARTED, util->get_mediatype());
    return 0;
}

// Counterpart of start_access, but stricter: a slot without an archutil gives 1 here, whichever
// slot it is. Callers therefore ask for slot 1 only when an overflow resource is set, as
// release_media does.
int archop::end_access(int slot) {
    const resource* r = slot >= 0 && slot < SLOTS ? resources_[slot] : nullptr;
    const char* text = CLOSING;
    if (r != nullptr && is_disc(r) && op_kind_ == OP_KIND_BACKUP) {
        archutil* util = get_util(slot);
        // Without an archutil the type becomes 0, which matches no entry of the list, so the
        // waiting text stays.
        const int type = util != nullptr ? util->get_mediatype() : 0;
        text = WAITING_FOR_SPOOLER;
        for (int finished : MEDIUM_TYPES_FINISHED)
            if (type == finished) text = FINISHING_DISC;
    } else if (r != nullptr && r->get_rtype() == RTYPE_TAPE) {
        text = RESETTING_TAPE;
    }
    notify(EVENT_STATUS, text);
    archutil* util = get_util(slot);
    if (util == nullptr) return 1;
    if (util->end_access(*error_) != 0) {
        // A held record keeps the failure that came first, the archiver's;
        // on a spooled medium that is mostly the echo of the spooler's (its
        // pipe's reader went away), so the spooler's own words go to the
        // summary beside it: which program failed, with which status.
        if (error_->held() && summary_ != nullptr && !util->spooler_failure().empty())
            summary_->add_detail("%s", util->spooler_failure().c_str());
        error_->prefix(format_text(CANNOT_UNPREPARE, slot_word(slot)).c_str());
        return 1;
    }
    return 0;
}

// Fills label from the medium and returns 0, or 1 with the error text set. error_ is cleared
// first, so a caller that still needs an earlier error must save it. Each way out ends the log
// context begun here.
int archop::read_label(int slot, archive_label& label) {
    the_logger.log(2, "%s", READING_LABEL);
    the_logger.begin_context();
    error_->clear();
    notify(EVENT_STATUS, READING_LABEL_FROM_MEDIA);
    archutil* util = get_util(slot);
    if (util == nullptr) {
        the_logger.end_context(1);
        the_logger.log(2, "%s", NO_LABEL_RESOURCE);
        the_logger.log(2, "%s", NO_LABEL_PRIMARY);
        error_->prefix(NO_LABEL_PRIMARY);
        return 1;
    }
    if (util->read_label(&label, *error_) != 0) {
        error_->prefix(READ_LABEL_ERROR);
        the_logger.end_context(1);
        return 1;
    }
    the_logger.end_context(0);
    return 0;
}

void archop::eject(int slot) {
    // A slot out of range or without a resource is ignored silently, as there is no result to
    // report it with.
    if (slot < 0 || slot >= SLOTS || resources_[slot] == nullptr) return;
    vtrace(TRACE_ALWAYS, EJECTING, slot);
    get_util(slot)->unload();
}

int archop::rewind(int slot) {
    notify(EVENT_STATUS, REWINDING);
    archutil* util = get_util(slot);
    // No archutil means nothing to rewind and counts as success, unlike in end_access.
    return util != nullptr ? util->rewind_resc() : 0;
}
