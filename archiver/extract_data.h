// Reading the data of the current member (the one the header reader
// decoded last) straight out of the record buffer, in spans of whole
// records, across the extents of a member split over volumes.
#pragma once

#include <cstddef>
#include <cstdint>
#include <functional>

#include "lzw.h"

namespace vorn {

// Moves from the end of the current member's extent to its continuation
// on the next volume: the volume is changed (volume_switch.h, which arms
// the volume check) and the continuation header read. False when no header
// came.
// This is the one place the reading side changes volumes inside a member.
bool next_extent();

// The data of the current member, extent after extent.
class member_reader {
public:
    struct hooks {
        std::function<void()> before_switch;   // this extent is used up
        std::function<void()> after_switch;    // the continuation header was read
    };
    member_reader() : member_reader(hooks{}) {}
    explicit member_reader(hooks h);

    // The next span of data (a pointer into the record buffer, valid until
    // the next call) and its length; 0 once the member's data has ended.
    std::size_t next(const unsigned char** data);
    // Skips what is left of this extent (a member continuing on the next
    // volume then moves on to it, as the header reader's skip does).
    void skip_rest();
    // Bytes of data left in the current extent.
    std::uint64_t left() const { return left_; }

private:
    hooks hooks_;
    std::uint64_t left_;
    bool ended_ = false;
};

// The compressed stream of the current member as the codec's input. The
// first span is kept, so that data found not to be a stream can be stored
// as it is (rewind_first).
class member_input : public lzw::input {
public:
    explicit member_input(member_reader& reader) : reader_(reader) {}
    std::size_t read(std::uint8_t* dest, std::size_t n) override;
    // Back to the start of the member when only the first span was used.
    bool rewind_first();
    // Reads the member's data to its end.
    void drain();

private:
    member_reader& reader_;
    const unsigned char* span_ = nullptr;
    std::size_t span_len_ = 0, span_pos_ = 0;
    int spans_ = 0;
};

// Writes all of n bytes (continuing short writes); false on a failure.
bool write_all(int fd, const void* data, std::size_t n);

}  // namespace vorn
