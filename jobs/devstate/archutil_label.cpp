// Reading the label of the medium in the drive.
#include <cstdint>
#include <cstring>

#include "base/fdio.h"
#include "base/strutil.h"
#include "devstate/archutil.h"
#include "devstate/texts.h"
#include "label/label.h"
#include "logger/logger.h"
#include "resource/resource.h"
#include "resource/command_template.h"

using namespace devstate_text;

namespace {

// Bytes of the medium's beginning that hold the label member: its header
// and the longest record form (the old binary one of early media).
constexpr size_t LABEL_READ_MAX = LABEL_AREA_SIZE;
constexpr size_t HEADER_SIZE = 512;
// The member's size: 12 octal characters at byte 124 of its header.
constexpr size_t SIZE_FIELD_AT = 124;
constexpr size_t SIZE_FIELD_WIDTH = 12;

// Leading blanks are skipped, and the first other character that is not an octal digit ends the
// number. The field "00000001750" followed by a blank gives 512 + 448 + 40 = 1000. A field without
// digits gives 0.
long member_size(const uint8_t* header) {
    long size = 0;
    for (size_t i = 0; i < SIZE_FIELD_WIDTH; ++i) {
        const uint8_t c = header[SIZE_FIELD_AT + i];
        if (c == ' ' && size == 0) continue;
        if (c < '0' || c > '7') break;
        size = size * 8 + (c - '0');
    }
    return size;
}

// A medium nothing was written to yet (a blank CD or DVD).
bool blank_disc(int media_type, bool cdrom_resource, long written) {
    // Media type 0 counts as a disc only on a CD-ROM resource; on others it is not taken for a
    // blank disc.
    const bool disc = media_type == 3 || media_type == 4 || media_type == 7 || (media_type == 0 && cdrom_resource);
    if (!disc) return false;
    // An amount of -1, the value before any was reported, counts as blank as well. For type 3 an
    // amount of 1 or 2 still does, while 3 does not.
    return written == 0 || written == -1 || (media_type == 3 && written < 3);
}

}  // namespace

int archutil::read_label(archive_label* label_out, op_error& error) {
    the_logger.log(2, "%s", READING_LABEL);
    the_logger.begin_context();
    if (resource_ != nullptr) resource_->clear_barcode();
    // A null reason leaves the error record to the step that failed, which has already filled it
    // in.
    auto fail = [&](const char* log_text, const char* reason) {
        if (log_text != nullptr) the_logger.log(5, "%s", log_text);
        if (reason != nullptr) error.set_detail(reason);
        the_logger.end_context(1);
        return 1;
    };
    if (cache_state(error) != 0) return fail(LABEL_NO_PARAMETERS, nullptr);
    if ((authorized() & ACCESS_READ) == 0) return fail(LABEL_NOT_AUTHORIZED_LOG, NOT_AUTHORIZED);

    // Cleared before the medium is examined, so a failure from here on cannot leave the label of
    // an earlier medium behind.
    clear_label(last_label_);
    label_member_.clear();
    label_volume_kb_ = 0;
    if (fill_dynamic_devinfo() != 0) return fail(LABEL_NO_CHECK_LOG, NO_CHECK);
    if (!info_.medium_present) return fail(LABEL_NO_MEDIA_LOG, NO_MEDIA);

    // A blank disc has nothing to read, so writing succeeds at once with a cleared label and the
    // drive is not set up.
    if (mode_ == ARCHUTIL_WRITE &&
        blank_disc(media_type_, resource_->get_rtype() == RTYPE_CDROM, written_)) {
        the_logger.end_context(0);
        if (label_out != nullptr) *label_out = last_label_;
        return 0;
    }
    if (setup_state(error) != 0) return fail(nullptr, nullptr);
    // A writer reads the label at the beginning of the medium, whatever dataset is selected; a
    // reader goes to the chosen dataset first.
    if (dataset_ >= 0) {
        if (mode_ == ARCHUTIL_WRITE)
            rewind_resc();
        else if (position_to_dataset(error) != 0)
            return fail(nullptr, nullptr);
    }

    const char* node = resource_->get_dnode() ? resource_->get_dnode() : "";
    unicmd runner;
    int output = -1;
    // The command uses the drive's current block size, so it is built only after setup_state.
    const std::string line = format_text(READ_LABEL, bin().c_str(), shell_word(node).c_str(),
                                         resource_->get_eblk(), cur_block_);
    if (runner.run(resource_->get_machine(), line, &output) != 0) {
        the_logger.log(5, LABEL_CANNOT_OPEN_LOG, node);
        error.set_detail(CANNOT_OPEN_RESOURCE);
        the_logger.end_context(1);
        return 1;
    }
    uint8_t bytes[LABEL_READ_MAX];
    // Reading comes before the wait, because a program blocked on a full pipe would not exit. Its
    // exit status is not used: an empty or short result is judged by the byte count.
    const ssize_t n = read_full(output, bytes, sizeof bytes);
    const size_t got = n > 0 ? static_cast<size_t>(n) : 0;
    runner.wait();
    // Reading has moved the medium, so the cached state and setup no longer hold.
    cache_needed_ = setup_needed_ = true;

    if (got >= HEADER_SIZE) {
        long size = member_size(bytes);
        // A size beyond the bytes read is treated as 0, and only the header is parsed. With 1024
        // bytes read, a claimed size of 600 exceeds the 512 after the header.
        if (size > static_cast<long>(got - HEADER_SIZE)) size = 0;
        parse_label_block(last_label_, bytes, static_cast<long>(HEADER_SIZE) + size);
        if (last_label_.kind != 0) label_member_ = copy_label_member_name(bytes, static_cast<long>(got));
    }

    rewind_resc();
    the_logger.log(2, "%s", LABEL_READ);
    the_logger.end_context(0);

    // When appending, only the medium's identity is kept from the old label; the other fields
    // start afresh.
    if (mode_ == ARCHUTIL_WRITE && append_dataset_) {
        const uint64_t media_id = last_label_.media_id;
        clear_label(last_label_);
        last_label_.media_id = media_id;
    } else if (mode_ == ARCHUTIL_READ && last_label_.kind != 0) {
        // A reader has to use the sizes the medium was written with. want_block_ is changed along
        // with info_, so a later setup or refresh of the device information keeps the label's
        // block size.
        if (last_label_.block_factor > 0) info_.blocking = last_label_.block_factor;
        if (last_label_.tape_block >= 0) want_block_ = info_.tape_block = last_label_.tape_block;
        label_volume_kb_ = static_cast<long>(last_label_.volume_size);
        info_.volume_kb = label_volume_kb_;
    }
    if (label_out != nullptr) *label_out = last_label_;
    return 0;
}
