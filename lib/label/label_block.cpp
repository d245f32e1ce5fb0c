// Choosing the label form by its version byte, the label member and the
// first bytes of a medium.
#include <cstdio>
#include <cstdlib>
#include <cstring>

#include "base/base.h"
#include "label/label.h"
#include "label/old_label.h"

namespace {

// The old binary form needs its whole 987 bytes; anything shorter is a
// truncated label and is refused rather than read past its end.
int decode_old_binary(archive_label& label, const uint8_t* record, long limit) {
    if (limit < long(LABEL_OLD_BLOCK_SIZE))
        return 1;
    text_label old;
    old_label_to_text_form(old, record);
    label_from_text_form(label, old);
    return 0;
}

}  // namespace

std::string label_member_name(const char* prefix) {
    std::string p = prefix ? prefix : "";
    const char* slash = (!p.empty() && p.back() == '/') ? "" : "/";
    return p + slash + LABEL_MEMBER_BASENAME;
}

int decode_label(archive_label& label, const uint8_t* record, long length) {
    clear_label(label);
    if (length < 0)
        return 1;
    const long limit = length ? length : long(LABEL_RECORD_SIZE);
    switch (record[0]) {
    case 2: return decode_label_v2(label, record, length);
    case 3: return decode_label_v3(label, record, length);
    case 4: return decode_label_v4(label, record, length);
    case 0:
    case 1:
        if (decode_old_binary(label, record, limit)) {
            clear_label(label);
            return 1;
        }
        return 0;
    default: return 1;
    }
}

int decode_label_record(archive_label& label, const uint8_t* record) { return decode_label(label, record, 0); }

int cnvtlog_datassl(uint8_t* block, size_t block_size, const archive_label& label, const char* prefix,
                    std::string* member_name_out) {
    if (label.version >= 2 && label.version <= 4) {
        if (block_size < LABEL_RECORD_SIZE)
            return 1;
        if (label.version == 2)
            return encode_label_v2(block, label, prefix, member_name_out);
        if (label.version == 3)
            return encode_label_v3(block, label, prefix, member_name_out);
        return encode_label_v4(block, label, prefix, member_name_out);
    }
    if (prefix || member_name_out) {
        fputs("cnvtlog_datassl: pfx || lname\n", stderr);
        exit(IXERR_EXIT);
    }
    if (block_size < LABEL_OLD_BLOCK_SIZE)
        return 1;
    text_label old;
    label_to_text_form(old, label);
    return text_form_to_old_label(block, old);
}

int encode_label_record(uint8_t* block, size_t block_size, const archive_label& label) {
    return cnvtlog_datassl(block, block_size, label, nullptr, nullptr);
}

std::string copy_label_member_name(const uint8_t* block, long length) {
    long n = length < 100 ? (length < 0 ? 0 : length) : 100;
    const void* nul = std::memchr(block, 0, size_t(n));
    if (nul)
        n = static_cast<const uint8_t*>(nul) - block;
    return std::string(reinterpret_cast<const char*>(block), size_t(n));
}

int parse_label_block(archive_label& label, const uint8_t* bytes, long length) {
    clear_label(label);
    if (length <= 0)
        return 1;
    const size_t prefix_len = std::strlen(LABEL_TEXT_PREFIX);
    if (length < long(prefix_len) || std::memcmp(bytes, LABEL_TEXT_PREFIX, prefix_len) != 0) {
        if (copy_label_member_name(bytes, length).find(LABEL_MEMBER_BASENAME) == std::string::npos)
            return 1;
        // The record follows the 512-byte member header; with nothing after
        // the header there is no record to read.
        const long record_length = length - long(LABEL_RECORD_SIZE);
        if (record_length <= 0)
            return 1;
        int rc = decode_label(label, bytes + LABEL_RECORD_SIZE, record_length);
        if (rc)
            clear_label(label);
        return rc;
    }
    // The old text form: its items are the member's content after the
    // header, up to the last byte given (taken as the text's end) or a NUL.
    if (length <= long(LABEL_RECORD_SIZE) + 1)
        return 1;
    const char* text = reinterpret_cast<const char*>(bytes + LABEL_RECORD_SIZE);
    const size_t room = size_t(length - long(LABEL_RECORD_SIZE) - 1);
    const void* nul = std::memchr(text, 0, room);
    text_label old;
    parse_text_label(old, std::string(text, nul ? size_t(static_cast<const char*>(nul) - text) : room));
    label_from_text_form(label, old);
    return 0;
}
