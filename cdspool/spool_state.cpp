/*
 * Converts the state record between its struct and the fixed block kept on disk. Both directions
 * use the same offset table, so a new or moved field has to change in the table, the encoder and
 * the decoder together. Numbers are copied as raw bytes, and texts are cut to their field and
 * closed with a NUL.
 */
#include "spool_state.h"

#include <cstring>

namespace {

enum offset : size_t {
    AT_ERROR = 0,
    AT_RESOURCE = 4,
    AT_REPORT_PENDING = 504,
    AT_RECEIVED = 508,
    AT_WRITTEN = 516,
    AT_BURN_RATE = 524,
    AT_BUFFER_AVERAGE = 528,
    AT_BUFFER_MINIMUM = 532,
    AT_MESSAGE = 536,
    AT_MEDIA_TYPE = 5536,
    AT_VOLUME_SIZE = 5540,
};
// These tie the table to the size constants: 4 + 499 + 1 = 504 and 536 + 4999 + 1 = 5536, so
// changing one without the other stops the build.
static_assert(AT_VOLUME_SIZE + 4 == SPOOL_STATE_SIZE, "state record layout");
static_assert(AT_RESOURCE + SPOOL_RESOURCE_MAX + 1 == AT_REPORT_PENDING, "resource field");
static_assert(AT_MESSAGE + SPOOL_MESSAGE_MAX + 1 == AT_MEDIA_TYPE, "message field");

// T follows the struct member passed in and so sets the width written; the type named at the
// matching get() must agree. memcpy copes with offsets such as 508, which is not a multiple of 8.
template <typename T>
void put(unsigned char* block, size_t at, T value) {
    memcpy(block + at, &value, sizeof value);
}

template <typename T>
T get(const unsigned char* block, size_t at) {
    T value;
    memcpy(&value, block + at, sizeof value);
    return value;
}

void put_text(unsigned char* block, size_t at, size_t max, const std::string& text) {
    // A resource of 600 characters keeps 499, and its NUL goes to offset 4 + 499 = 503.
    const size_t n = text.size() < max ? text.size() : max;
    memcpy(block + at, text.data(), n);
    block[at + n] = 0;
}

std::string get_text(const unsigned char* block, size_t at, size_t max) {
    const char* start = reinterpret_cast<const char*>(block + at);
    // max + 1 is the full field width, so the search for a NUL stays inside the field.
    return std::string(start, strnlen(start, max + 1));
}

}  // namespace

void encode_spool_state(const spool_state& s, unsigned char (&block)[SPOOL_STATE_SIZE]) {
    // Zeroes the bytes behind each text's NUL, which would otherwise carry leftover memory into
    // the block.
    memset(block, 0, SPOOL_STATE_SIZE);
    put(block, AT_ERROR, s.error);
    put_text(block, AT_RESOURCE, SPOOL_RESOURCE_MAX, s.resource);
    put(block, AT_REPORT_PENDING, s.report_pending);
    put(block, AT_RECEIVED, s.received);
    put(block, AT_WRITTEN, s.written);
    put(block, AT_BURN_RATE, s.burn_rate);
    put(block, AT_BUFFER_AVERAGE, s.buffer_average);
    put(block, AT_BUFFER_MINIMUM, s.buffer_minimum);
    put_text(block, AT_MESSAGE, SPOOL_MESSAGE_MAX, s.message);
    put(block, AT_MEDIA_TYPE, s.media_type);
    put(block, AT_VOLUME_SIZE, s.volume_size);
}

spool_state decode_spool_state(const unsigned char (&block)[SPOOL_STATE_SIZE]) {
    spool_state s;
    s.error = get<int32_t>(block, AT_ERROR);
    s.resource = get_text(block, AT_RESOURCE, SPOOL_RESOURCE_MAX);
    s.report_pending = get<int32_t>(block, AT_REPORT_PENDING);
    s.received = get<int64_t>(block, AT_RECEIVED);
    s.written = get<int64_t>(block, AT_WRITTEN);
    s.burn_rate = get<int32_t>(block, AT_BURN_RATE);
    s.buffer_average = get<int32_t>(block, AT_BUFFER_AVERAGE);
    s.buffer_minimum = get<int32_t>(block, AT_BUFFER_MINIMUM);
    s.message = get_text(block, AT_MESSAGE, SPOOL_MESSAGE_MAX);
    s.media_type = get<int32_t>(block, AT_MEDIA_TYPE);
    s.volume_size = get<int32_t>(block, AT_VOLUME_SIZE);
    return s;
}
