// The archive label: the first member of every medium the suite writes, and
// the user block of every archive catalog. This header offers the in-memory
// record, its binary forms (versions 2 to 4; the old forms 0 and 1 are read
// through old_label.h), the label member and the queries on a label.
//
// A label read from a medium or a catalog is outside input: decoding bounds
// every text by its field width and never reads past the given length.
#pragma once

#include <cstddef>
#include <cstdint>
#include <string>

#include "label/label_record.h"

// Field widths (longest text each field holds).
constexpr size_t LABEL_SYSTEM_NAME_MAX = 31;
constexpr size_t LABEL_CATALOG_ID_MAX = 385;
constexpr size_t LABEL_DIRECTORY_MAX = 127;
constexpr size_t LABEL_RESOURCE_MAX = 63;
constexpr size_t LABEL_BARCODE_MAX = 31;
constexpr size_t LABEL_DEP_NAME_MAX = 31;
constexpr size_t LABEL_NAME_MAX = 63;   // domain, sequence and job names
constexpr size_t LABEL_DESC_MAX = 255;  // domain, sequence and job descriptions

// Kinds of media (4 bits in the record).
enum label_kind {
    LABEL_UNLABELED = 0,
    LABEL_BLANK = 1,
    LABEL_MASTER = 2,
    LABEL_DIFFERENTIAL = 3,
    LABEL_INCREMENTAL = 4,
    LABEL_DATABASE = 5,
    LABEL_HD_SCAN = 6,
    LABEL_BOOT_ONLY = 7,
};

// Programs that write labels, and their versions.
enum label_program { LABEL_PROG_UNKNOWN = 0, LABEL_PROG_VORNMENU = 1, LABEL_PROG_NIGHTLY = 2,
                     LABEL_PROG_EMX = 3, LABEL_PROG_RESCUE = 4, LABEL_PROG_SCRIPT = 5 };
enum label_program_version { LABEL_PV_LEGACY = 0, LABEL_PV_BETA = 1, LABEL_PV_CURRENT = 2 };

// Device type of the writer (5 bits in the record).
enum label_device_type { LABEL_DEV_UNKNOWN = 0, LABEL_DEV_CHANGER = 1, LABEL_DEV_TAPE = 2,
                         LABEL_DEV_CDROM = 3, LABEL_DEV_OTHER = 4, LABEL_DEV_DVD = 5 };

// Version new labels are written as.
constexpr int LABEL_CURRENT_VERSION = 3;

struct label_dependency {
    int64_t date = 0;
    std::string name;  // written empty by the suite
};

struct archive_label {
    int version = 0;          // 0/1 old forms, 2..4 binary forms
    uint64_t media_id = 0;    // 0 = none
    int64_t extra_id = 0;     // carried, not interpreted
    int program = 0;
    int program_version = 0;
    int device_type = 0;
    int kind = 0;
    int64_t date = 0;         // seconds since 1970, 0 = none
    int media_usage = 0;
    int64_t volume_size = 0;  // 0 = unlimited
    int64_t tape_block = -1;  // -1 = none
    int block_factor = 0;
    int det_flag = 0;
    int bootable = 0;
    int partition = 0;        // -1 (none) .. 2
    int expert_mode = 0;
    std::string system_name;  // the machine backed up
    std::string catalog_id;   // machine ':' catalog name
    std::string directory = "/";
    std::string resource;     // machine ':' resource name
    int v4_byte = 0, v4_number = 0, v4_flag = 0, v4_small = 0;  // version 4 only, carried
    std::string barcode;
    int64_t base_date = 0;    // kinds 3 and 4
    int incremental_number = 0;
    label_dependency dependencies[LABEL_DEPENDENCIES_MAX];  // 0 master, 1 differential, 2.. incrementals
    std::string domain_name, domain_desc, sequence_name, sequence_desc, job_name, job_desc;
};

// Record operations. Results: 0 success, 1 failure (the label then cleared,
// unless said otherwise).
void clear_label(archive_label& label);
// length: bytes of record that may be read; 0 means the whole 512-byte record.
int decode_label_v2(archive_label& label, const uint8_t* record, long length);
int decode_label_v3(archive_label& label, const uint8_t* record, long length);
int decode_label_v4(archive_label& label, const uint8_t* record, long length);
// block: 512 bytes. member_name_out receives "%s%sVornsafe.lbl" of prefix.
int encode_label_v2(uint8_t* block, const archive_label& label, const char* prefix, std::string* member_name_out);
int encode_label_v3(uint8_t* block, const archive_label& label, const char* prefix, std::string* member_name_out);
int encode_label_v4(uint8_t* block, const archive_label& label, const char* prefix, std::string* member_name_out);
// By the version byte: 2..4 binary, 0/1 the old binary form (which needs
// its 987 bytes within length), others 1.
int decode_label(archive_label& label, const uint8_t* record, long length);
int decode_label_record(archive_label& label, const uint8_t* record);  // 512 bytes
// Bytes of the old binary form (versions 0 and 1).
constexpr size_t LABEL_OLD_BLOCK_SIZE = 987;
// Bytes at the start of a medium that hold its label in every form: the
// member header and the longest record, the old binary form. A reader of a
// medium's label area hands parse_label_block this many bytes (fewer only
// where the medium ends); with fewer, labels of versions 0 and 1 are not
// found (`vorn.uci -label` gives at least this many).
constexpr size_t LABEL_AREA_SIZE = LABEL_RECORD_SIZE + LABEL_OLD_BLOCK_SIZE;
// Encodes by the label's version into block (block_size bytes: 512 for
// versions 2..4, LABEL_OLD_BLOCK_SIZE for the old form). A prefix or name
// with an old-form label is an internal error (exit 44); a block too small
// for the form gives 1.
int cnvtlog_datassl(uint8_t* block, size_t block_size, const archive_label& label, const char* prefix,
                    std::string* member_name_out);
int encode_label_record(uint8_t* block, size_t block_size, const archive_label& label);
// The label in the first bytes of a medium: the label member (a 512-byte
// header naming "...Vornsafe.lbl", then the record) or the old text form
// (member name beginning "/tmp/_lbl/"). 0, or 1 when no label was found.
int parse_label_block(archive_label& label, const uint8_t* bytes, long length);
// The first 100 bytes of block (fewer when length is shorter), terminated.
std::string copy_label_member_name(const uint8_t* block, long length);
// "%s%sVornsafe.lbl": prefix, a '/' unless the prefix ends in one.
std::string label_member_name(const char* prefix);

// Queries.
bool label_is_initialized(const archive_label& label);  // kinds 1..4
bool label_is_database(const archive_label& label);     // kind 5
// "/usr/lib/vorn/database/%s" of the catalog name; "no_database" takes the
// name's place when it holds anything but letters, digits and '.', or when
// it is "." or "..".
const char* label_database_path(const archive_label& label);
// The catalog id's machine, or the local host when it has no ':'.
const char* label_database_machine(const archive_label& label);
std::string label_database_name(const archive_label& label);
// "%s:vsequence/%s", or nullptr when the sequence name is empty or cannot be
// a record name (it holds '/', or is "." or "..").
const char* label_sequence_id(const archive_label& label);
// Dependencies a label of this kind and incremental number carries: kind 3
// one, kind 4 the incremental number + 1 (at most 7), others none.
int label_dependency_count(const archive_label& label);
void colons_to_slashes(std::string& destination, const std::string& source, int n);
// True when name can be a machine name in a command line: letters, digits,
// '-', '.', '_' only, not empty, not beginning with '-'.
bool label_machine_name_ok(const std::string& name);

constexpr const char* LABEL_MEMBER_BASENAME = "Vornsafe.lbl";
constexpr const char* LABEL_TEXT_PREFIX = "/tmp/_lbl/";
constexpr const char* LABEL_DATABASE_DIR = "/usr/lib/vorn/database/";
