// Restores: construction, the destructive switch and the label check.
#include "opclass/archop_rst.h"

#include "opclass/archop_lst.h"
#include "opclass/texts.h"
#include "summary/vorn_summary.h"

using namespace opclass_text;

// Marks the operation as a restore for the summary and the line name, and hands its label check to
// the one shared with verifies.
archop_rst::archop_rst(vdomain* domain, vorn_summary* summary) : archop(domain, summary) {
    op_kind_ = OP_KIND_RESTORE;
    line_name_ = LINE_RESTORE;
    if (summary_ != nullptr) summary_->set_operation(op_kind_);
}

void archop_rst::set_destructive(int flag) {
    destructive_ = flag != 0;
    // The field starts as 1, but the summary learns the type text only through this call.
    if (summary_ != nullptr) summary_->set_type_text(destructive_ ? DESTRUCTIVE : NON_DESTRUCTIVE);
}

int archop_rst::validate_medium(int slot) { return check_reading_label(*this, slot, medium_labels_[slot == 1 ? 1 : 0]); }
