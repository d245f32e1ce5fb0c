// The install-info record: the facts a stage-2 installer run hands to the
// next run of the chain, in the file INSTALL_INFO_FILE. The file holds the
// record as exactly INSTALL_INFO_SIZE bytes, integers 32-bit little-endian:
//
//   offset  width  field
//        0      4  version    1 = a valid record (set by -stage2), else 0
//        4    100  ossfx      NUL-terminated text, zero-filled
//      104    100  track      NUL-terminated text: UNTRACKED, RPM, SCO_CUSTOM
//      204      4  volution   nonzero: installed in Volution mode
//      208      4  largefile  nonzero: large-file binaries chosen
#pragma once

#include <cstddef>
#include <cstdint>
#include <string>

constexpr const char* INSTALL_INFO_FILE = "/usr/lib/vorn/tmp/.install_info";
constexpr size_t INSTALL_INFO_SIZE = 212;
constexpr size_t INSTALL_INFO_OSSFX_OFFSET = 4;
constexpr size_t INSTALL_INFO_TRACK_OFFSET = 104;
constexpr size_t INSTALL_INFO_TEXT_WIDTH = 100;
constexpr size_t INSTALL_INFO_VOLUTION_OFFSET = 204;
constexpr size_t INSTALL_INFO_LARGEFILE_OFFSET = 208;
// Longest text a text field holds (one byte stays for the NUL).
constexpr size_t INSTALL_INFO_TEXT_MAX = INSTALL_INFO_TEXT_WIDTH - 1;

struct install_info {
    int32_t version = 0;
    std::string ossfx;
    std::string track;
    int32_t volution = 0;
    int32_t largefile = 0;
};

// The file form of the record. A text longer than INSTALL_INFO_TEXT_MAX
// bytes is cut there.
std::string encode_install_info(const install_info& record);
// Reads the file form: false (record untouched) when bytes is not exactly
// INSTALL_INFO_SIZE long or a text field has no NUL within its width.
bool decode_install_info(const std::string& bytes, install_info& record);

// text cut to at most max bytes, never inside a UTF-8 sequence.
std::string cut_text(const std::string& text, size_t max);
