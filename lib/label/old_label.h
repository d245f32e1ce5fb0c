// Old label forms of media written by earlier releases: the text form (a
// member named "/tmp/_lbl/..." holding "/tag=value" items) and the old
// binary form (label versions 0 and 1, 987 bytes, little-endian numbers).
// Both pass through the intermediate record text_label.
#pragma once

#include <array>
#include <cstdint>
#include <string>

#include "label/label.h"

// Old binary form: offset and width of each field.
namespace old_label_layout {
constexpr int VERSION = 0;             // 1
constexpr int SET_NAME = 1, SET_NAME_W = 65;
constexpr int SPARE_TEXT = 66, SPARE_TEXT_W = 257;
constexpr int DEVICE = 323, DEVICE_W = 65;
constexpr int TYPE_LETTER = 388;       // 1
constexpr int DATE = 389;              // 4
constexpr int BLOCK_SIZE = 393;        // 4, bytes
constexpr int VOLUME_SIZE = 397;       // 4
constexpr int MEDIA_USAGE = 401;       // 2
constexpr int SYSTEM_NAME = 403, SYSTEM_NAME_W = 32;
constexpr int CATALOG_NAME = 435, CATALOG_NAME_W = 386;
constexpr int DIRECTORY = 821, DIRECTORY_W = 128;
constexpr int TAPE_BLOCK = 949;        // 4
constexpr int PARTITION = 953;         // 2
constexpr int DET_FLAG = 955;          // 1
constexpr int SPARE_BLOCK = 956, SPARE_BLOCK_W = 31;
}  // namespace old_label_layout

// Longest value of a text-form item.
constexpr size_t TEXT_LABEL_VALUE_MAX = 127;

struct text_label {
    int level = 0;              // becomes the label's version
    std::string set_name;       // up to 64
    std::array<uint8_t, old_label_layout::SPARE_TEXT_W> spare_text{};  // carried
    std::string device;         // up to 64
    char type_letter = 'Z';
    int64_t date = 0;
    int64_t block_size = 0;     // bytes
    int64_t volume_size = 0;
    int media_usage = 0;
    std::string system_name;    // up to 31
    std::string catalog_name;   // up to 385
    std::string directory;      // up to 127
    int64_t tape_block = -1;
    int partition = 0;
    int det_flag = 0;
    int bootable = 0;
    std::array<uint8_t, old_label_layout::SPARE_BLOCK_W> spare_block{};  // carried
    std::string text;           // the parsed text without its final newline
};

void clear_text_label(text_label& record);
// Reads the "/tag=value" items of an old text label (local time for dates).
void parse_text_label(text_label& record, const std::string& text);
// block holds LABEL_OLD_BLOCK_SIZE bytes. 0.
int old_label_to_text_form(text_label& record, const uint8_t* block);
int text_form_to_old_label(uint8_t* block, const text_label& record);
void label_from_text_form(archive_label& label, const text_label& record);
void label_to_text_form(text_label& record, const archive_label& label);
