// Binary label record, versions 2 to 4 (layout in label_record.h).
#include <cstring>

#include "label/label.h"
#include "label/old_label.h"

// Assigning a fresh record brings back the defaults that are not zero as well: tape block -1 and
// directory "/".
void clear_label(archive_label& label) { label = archive_label(); }

int label_dependency_count(const archive_label& label) {
    if (label.kind == LABEL_DIFFERENTIAL)
        return 1;
    if (label.kind != LABEL_INCREMENTAL)
        return 0;
    // Incremental number 2 gives 3: the master, the differential and incremental 1. The number may
    // come from a medium, so the result is held between 0 and the array size; number 9 would give
    // 10 and is cut to the maximum. The loops over the dependencies rely on this bound.
    int n = label.incremental_number + 1;
    return n < 0 ? 0 : n > LABEL_DEPENDENCIES_MAX ? LABEL_DEPENDENCIES_MAX : n;
}

namespace {

// Decides whether the record has the section with base date and dependencies. Decoder and encoder
// must agree on it, or the texts after that section are looked for in the wrong place.
bool has_base_date(int kind) { return kind == LABEL_DIFFERENTIAL || kind == LABEL_INCREMENTAL; }

// The texts in record order; a table so that both directions walk the same list.
struct text_field {
    // The width is the longest text the field holds; the calls below pass one more than that.
    std::string archive_label::*member;
    size_t width;
};
// The order is part of the record format: a text starts where the one before it ended, so moving a
// row makes existing labels decode wrongly.
const text_field LEADING_TEXTS[] = {
    {&archive_label::system_name, LABEL_SYSTEM_NAME_MAX}, {&archive_label::directory, LABEL_DIRECTORY_MAX},
    {&archive_label::catalog_id, LABEL_CATALOG_ID_MAX},   {&archive_label::sequence_name, LABEL_NAME_MAX},
    {&archive_label::resource, LABEL_RESOURCE_MAX},       {&archive_label::barcode, LABEL_BARCODE_MAX},
};
// These follow the optional dependency section, so their position depends on the kind of label.
const text_field TRAILING_TEXTS[] = {
    {&archive_label::domain_name, LABEL_NAME_MAX},   {&archive_label::job_name, LABEL_NAME_MAX},
    {&archive_label::sequence_desc, LABEL_DESC_MAX}, {&archive_label::domain_desc, LABEL_DESC_MAX},
    {&archive_label::job_desc, LABEL_DESC_MAX},
};

// Decodes the binary versions with one routine: the layout gives the fixed offsets, and from its
// text start on the position is carried from field to field. The steps there must mirror
// encode_with exactly.
int decode_with(const label_record_layout& L, bool check_program_version, archive_label& label,
                const uint8_t* record, long length) {
    clear_label(label);
    if (length < 0)
        return 1;
    const long limit = length ? length : long(LABEL_RECORD_SIZE);
    // The mask keeps a high byte in the range 128 to 255 instead of letting it come out negative.
    auto ubyte = [&](int at) { return int(get_be_field(record, at, 1, limit) & 0xff); };

    label.version = int(get_be_field(record, L.version, 1, limit));
    label.program = int(get_be_field(record, L.program, 1, limit));
    label.program_version = int(get_be_field(record, L.program_version, 1, limit));
    // Read unsigned: a byte of 0x80 or more is no known program version either.
    if (check_program_version && ubyte(L.program_version) > LABEL_PV_CURRENT)
        return 1;
    label.date = get_be_field(record, L.date, 4, limit);
    label.extra_id = get_be_field(record, L.extra_id, 8, limit);
    label.media_usage = ubyte(L.media_usage);
    // The layout sets this width; the other numbers have the same width in the three versions.
    label.tape_block = get_be_field(record, L.tape_block, L.tape_block_width, limit);
    label.block_factor = int(get_be_field(record, L.block_factor, 2, limit));
    label.volume_size = get_be_field(record, L.volume_size, 5, limit);
    label.media_id = uint64_t(get_be_field(record, L.media_id, 8, limit));
    // A negative offset marks a layout without the version 4 fields, which then keep the zeros
    // from clear_label.
    if (L.v4_byte >= 0) {
        label.v4_byte = ubyte(L.v4_byte);
        label.v4_number = int(get_be_field(record, L.v4_number, 3, limit));
        label.v4_small = int(get_be_field(record, L.v4_small, 1, limit));
    }
    const unsigned a = unsigned(ubyte(L.flags_a)), b = unsigned(ubyte(L.flags_b));
    // Stored one higher, so that none (-1) fits an unsigned bit field: a stored 0 means -1 and a
    // stored 3 means partition 2.
    label.partition = int(a & LABEL_A_PARTITION_MASK) - 1;
    label.device_type = int((a >> LABEL_A_DEVTYPE_SHIFT) & LABEL_A_DEVTYPE_MASK);
    label.bootable = (a & LABEL_A_BOOTABLE) ? 1 : 0;
    // Must be known before the texts are walked, because the kind decides what lies between the
    // leading and the trailing ones.
    label.kind = int(b & LABEL_B_KIND_MASK);
    label.det_flag = (b & LABEL_B_DET) ? 1 : 0;
    label.expert_mode = (b & LABEL_B_EXPERT) ? 1 : 0;
    if (L.v4_byte >= 0)
        label.v4_flag = (b & LABEL_B_V4_FLAG) ? 1 : 0;

    long pos = L.text_start;
    for (const text_field& f : LEADING_TEXTS)
        pos = get_string_field(label.*f.member, f.width + 1, record, pos, limit);
    if (has_base_date(label.kind)) {
        label.base_date = get_be_field(record, pos, 4, limit);
        pos += 4;
        if (label.kind == LABEL_INCREMENTAL) {
            // Read before the count is taken, since the count is worked out from it.
            label.incremental_number = int(get_be_field(record, pos, 1, limit));
            pos += 1;
        }
        const int count = label_dependency_count(label);
        for (int i = 0; i < count; i++) {
            label.dependencies[i].date = get_be_field(record, pos, 4, limit);
            // The name starts right behind the four bytes of the date, and its end is where the
            // next dependency begins.
            pos = get_string_field(label.dependencies[i].name, LABEL_DEP_NAME_MAX + 1, record, pos + 4, limit);
        }
    }
    for (const text_field& f : TRAILING_TEXTS)
        pos = get_string_field(label.*f.member, f.width + 1, record, pos, limit);
    return 0;
}

// The version byte comes from the version argument and not from the label, so it matches the
// layout in use even if the label says otherwise.
int encode_with(const label_record_layout& L, int version, uint8_t* block, const archive_label& label,
                const char* prefix, std::string* member_name_out) {
    const long limit = long(LABEL_RECORD_SIZE);
    // Bytes that no field covers stay zero, and nothing the caller had in the block before gets
    // onto the medium.
    std::memset(block, 0, LABEL_RECORD_SIZE);
    if (member_name_out)
        *member_name_out = label_member_name(prefix);
    put_be_field(block, L.version, version, 1, limit);
    put_be_field(block, L.program, label.program, 1, limit);
    put_be_field(block, L.program_version, label.program_version, 1, limit);
    put_be_field(block, L.date, label.date, 4, limit);
    put_be_field(block, L.extra_id, label.extra_id, 8, limit);
    put_be_field(block, L.media_usage, label.media_usage, 1, limit);
    put_be_field(block, L.tape_block, label.tape_block, L.tape_block_width, limit);
    put_be_field(block, L.block_factor, label.block_factor, 2, limit);
    put_be_field(block, L.volume_size, label.volume_size, 5, limit);
    put_be_field(block, L.media_id, int64_t(label.media_id), 8, limit);
    if (L.v4_byte >= 0) {
        put_be_field(block, L.v4_byte, label.v4_byte, 1, limit);
        put_be_field(block, L.v4_number, label.v4_number, 3, limit);
        put_be_field(block, L.v4_small, label.v4_small, 1, limit);
    }
    // Masking before the bits are joined keeps an out-of-range value from spilling into the
    // neighbouring flags. Partition -1 becomes 0 here, as the decoder expects.
    unsigned a = unsigned(label.partition + 1) & LABEL_A_PARTITION_MASK;
    a |= (unsigned(label.device_type) & LABEL_A_DEVTYPE_MASK) << LABEL_A_DEVTYPE_SHIFT;
    if (label.bootable)
        a |= LABEL_A_BOOTABLE;
    unsigned b = unsigned(label.kind) & LABEL_B_KIND_MASK;
    if (label.det_flag)
        b |= LABEL_B_DET;
    if (label.expert_mode)
        b |= LABEL_B_EXPERT;
    if (L.v4_byte >= 0 && label.v4_flag)
        b |= LABEL_B_V4_FLAG;
    put_be_field(block, L.flags_a, a, 1, limit);
    put_be_field(block, L.flags_b, b, 1, limit);

    long pos = L.text_start;
    for (const text_field& f : LEADING_TEXTS)
        pos = put_string_field(block, pos, limit, label.*f.member, f.width + 1);
    if (has_base_date(label.kind)) {
        put_be_field(block, pos, label.base_date, 4, limit);
        pos += 4;
        if (label.kind == LABEL_INCREMENTAL) {
            put_be_field(block, pos, label.incremental_number, 1, limit);
            pos += 1;
        }
        // Computed by the same function as in the decoder. Incremental number 9 is written as 9,
        // yet both sides stop at the same capped count and stay in step.
        const int count = label_dependency_count(label);
        for (int i = 0; i < count; i++) {
            put_be_field(block, pos, label.dependencies[i].date, 4, limit);
            pos = put_string_field(block, pos + 4, limit, label.dependencies[i].name, LABEL_DEP_NAME_MAX + 1);
        }
    }
    for (const text_field& f : TRAILING_TEXTS)
        pos = put_string_field(block, pos, limit, label.*f.member, f.width + 1);
    return 0;
}

}  // namespace

// Version 2 is decoded without the check of the program version; versions 3 and 4 refuse one above
// LABEL_PV_CURRENT.
int decode_label_v2(archive_label& label, const uint8_t* record, long length) {
    return decode_with(LABEL_LAYOUT_V2, false, label, record, length);
}
int decode_label_v3(archive_label& label, const uint8_t* record, long length) {
    return decode_with(LABEL_LAYOUT_V3, true, label, record, length);
}
int decode_label_v4(archive_label& label, const uint8_t* record, long length) {
    return decode_with(LABEL_LAYOUT_V4, true, label, record, length);
}

int encode_label_v2(uint8_t* block, const archive_label& label, const char* prefix, std::string* name_out) {
    return encode_with(LABEL_LAYOUT_V2, 2, block, label, prefix, name_out);
}
int encode_label_v3(uint8_t* block, const archive_label& label, const char* prefix, std::string* name_out) {
    return encode_with(LABEL_LAYOUT_V3, 3, block, label, prefix, name_out);
}
int encode_label_v4(uint8_t* block, const archive_label& label, const char* prefix, std::string* name_out) {
    return encode_with(LABEL_LAYOUT_V4, 4, block, label, prefix, name_out);
}
