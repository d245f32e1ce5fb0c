// Verifies and listings: settings of the domain and the job, and the label
// check of the reading operations.
#include "opclass/archop_lst.h"

#include <cstring>

#include "config/pconfig.h"
#include "job/vjob.h"
#include "logger/logger.h"
#include "opclass/archop_bkp.h"
#include "opclass/texts.h"
#include "records/vdomain.h"
#include "summary/vorn_summary.h"

using namespace opclass_text;

// Sets up verifies and listings and checks the labels of media that are read, for restores as
// well. The check reads the label into the caller's archive_label, compares it with the first
// label where that applies, and then has the label member excluded. For the settings, load_job
// picks the mode word and set_list_mode keeps operation kind, line name and summary in step with
// it.
int check_reading_label(archop& op, int slot, archive_label& medium) {
    the_logger.log(2, VALIDATING, archop_bkp::slot_word(slot));
    the_logger.begin_context();
    if (op.read_label(slot, medium) != 0) {
        the_logger.log(5, "%s", READ_LABEL_FAILED);
        the_logger.end_context(1);
        return 1;
    }
    // Without an initialized first label there is nothing to compare, and the medium passes. With
    // a first id of 7, a medium with id 9 is refused before its label reaches the summary.
    if (slot == 0 && op.get_first_volume()) {
        const archive_label* first = op.get_first_label();
        if (first != nullptr && label_is_initialized(*first) && medium.media_id != first->media_id) {
            op.get_error().prefix(WRONG_VOLUME);
            the_logger.log(5, "%s", WRONG_VOLUME);
            the_logger.end_context(1);
            return 1;
        }
        if (op.get_summary() != nullptr) op.get_summary()->set_label(medium);
    }
    op.exclude_label_member();
    the_logger.end_context(0);
    return 0;
}

archop_lst::archop_lst(vdomain* domain, vorn_summary* summary) : archop(domain, summary) {
    op_kind_ = OP_KIND_LISTING;
    if (summary_ != nullptr) summary_->set_operation(op_kind_);
}

int archop_lst::load_domain(vdomain* domain) {
    const char* keep = domain->get_value("VDOM_PRESERVE_ATIME");
    preserve_atime_ = keep != nullptr ? pconfig::is_true(keep) : 0;
    return 0;
}

void archop_lst::set_list_mode(int mode) {
    // Any other value falls back to LIST, so INDEX_ONLY (0) is stored as 1.
    list_mode_ = mode == VERIFY || mode == BIT_VERIFY ? mode : LIST;
    const char* type_text = TYPE_LISTING;
    if (list_mode_ == VERIFY) {
        op_kind_ = OP_KIND_VERIFY;
        type_text = TYPE_LEVEL1;
        line_name_ = LINE_VERIFY1;
    } else if (list_mode_ == BIT_VERIFY) {
        op_kind_ = OP_KIND_VERIFY;
        type_text = TYPE_BIT_LEVEL;
        line_name_ = LINE_VERIFY2;
    } else {
        op_kind_ = OP_KIND_LISTING;
        line_name_ = LINE_LISTING;
    }
    // The constructor announced a listing, so a change to a verify has to be passed on again.
    if (summary_ != nullptr) {
        summary_->set_type_text(type_text);
        summary_->set_operation(op_kind_);
    }
}

int archop_lst::load_job(vjob* job) {
    // key follows the setting actually read, so the log names the right one. VJOB_LISTING counts
    // only when VJOB_VERIFY is absent; with neither, the mode stays as it was.
    const char* key = "VJOB_VERIFY";
    const char* word = job->get_value(key);
    if (word == nullptr) {
        key = "VJOB_LISTING";
        word = job->get_value(key);
    }
    if (word != nullptr) {
        if (strcmp(word, LEVEL1_WORD) == 0)
            set_list_mode(VERIFY);
        else if (strcmp(word, BIT_LEVEL_WORD) == 0)
            set_list_mode(BIT_VERIFY);
        else if (strcmp(word, LISTING_WORD) == 0)
            set_list_mode(LIST);
        else {
            the_logger.log(5, UNKNOWN_VERIFY_TYPE, key, word);
            return 1;
        }
    }
    // An absent setting keeps an earlier set_make_index.
    if (const char* index = job->get_value("VJOB_INDEX")) make_index_ = pconfig::is_true(index);
    return 0;
}
