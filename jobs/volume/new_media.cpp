// Getting the next media of a run: validation and preparation, with a
// Retry/Abort question after each refusal.
#include <cstring>

#include "archop/archop.h"
#include "base/strutil.h"
#include "logger/logger.h"
#include "volume/texts.h"
#include "volume/volume.h"

using namespace volume_text;

// Returns 0 with the media validated and prepared, else OP_PREPARATION_FAILED.
int archop::get_new_media(int kind) {
    (void)kind;  // the medium requests of the run carry op_kind itself
    pending_message_.clear();
    // Counts media in a row that took nothing. The count is also the starting value of refusals,
    // so after two such media the loop begins at 2 and fewer tries remain.
    media_took_nothing_ = medium_took_nothing_ ? media_took_nothing_ + 1 : 0;
    medium_took_nothing_ = 0;
    for (int refusals = media_took_nothing_;;) {
        if (refusals >= MEDIA_TRIES_MAX) {
            the_logger.log(5, TOO_MANY_TRIES, refusals);
            break;
        }
        error_->clear();
        const int validated = validate_media();
        // A failed load ends the run at once, without a question.
        if (validated < 0) {
            the_logger.log(5, "%s", VALIDATION_OF_DRIVES_FAILED);
            return OP_PREPARATION_FAILED;
        }
        if (validated == 0 && prepare_media() == 0) return 0;
        // The last permitted refusal asks nothing: the loop returns to its top, logs the number of
        // tries and stops.
        if (++refusals < MEDIA_TRIES_MAX && ask_retry(1) != 0) break;
    }
    error_->set_code_once(OP_PREPARATION_FAILED);
    return OP_PREPARATION_FAILED;
}

// Returns 0 to try again, 1 to give up. With keep set, the text is also shown in the next load
// request.
int archop::ask_retry(int keep) {
    const char* message = error_->get_message();
    const char* detail = error_->get_detail();
    // The detail goes in parentheses behind the message, alone without one.
    const bool both = message != nullptr && detail != nullptr;
    const std::string text = format_text(RETRY_QUESTION, message ? message : "", both ? " (" : "",
                                         detail ? detail : "", both ? ")" : "");
    if (keep) pending_message_ = text;
    if (callback_ == nullptr) {
        if (progress_ != nullptr) {
            fprintf(progress_, "%s\n", text.c_str());
            fflush(progress_);
        }
        // With nobody to ask, the answer is retry; the limit in get_new_media ends the repetition.
        return 0;
    }
    op_question question;
    question.text = text.c_str();
    question.first = RETRY;
    question.second = ABORT;
    question.answer = 0;
    question.preset = 0;
    op_event event;
    event.code = OP_KIND_BACKUP;
    event.question = &question;
    event.operation = this;
    const int result = callback_(&event);
    // Answer 0 stands for the first choice, retry, and is preset, so a callback that leaves it
    // untouched means retry. A nonzero result means abort.
    return result == 0 && question.answer == question.preset ? 0 : 1;
}
