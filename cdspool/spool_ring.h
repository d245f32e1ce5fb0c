// The spooler's ring buffer between the pipe (head side) and the recording
// program (tail side). head == tail means empty; one byte always stays
// free, so a ring of size s holds at most s - 1 bytes. Transfers work on
// the contiguous part next to head or tail, so each one is a single read
// or write system call.
#pragma once

#include <cstddef>
#include <cstdint>
#include <memory>

// Smallest ring, and the KB setting of the resource from which it is used
// as given.
constexpr int64_t SPOOL_RING_MIN = 50000;

// Ring size in bytes for a resource's VM_CDWBUF (KB): cdwbuf x 1024 when
// that is above 49999, else SPOOL_RING_MIN; -1 when cdwbuf x 1024 does not
// fit in 64 bits or in this machine's address space.
int64_t spool_ring_size(long cdwbuf_kb);

class spool_ring {
public:
    // allocate() must succeed before any other call.
    spool_ring() = default;
    // false when size bytes cannot be had.
    bool allocate(size_t size);

    size_t size() const { return size_; }
    size_t filled() const { return head_ >= tail_ ? head_ - tail_ : size_ - tail_ + head_; }
    bool empty() const { return head_ == tail_; }
    bool full() const { return (head_ + 1) % size_ == tail_; }

    // Where the next bytes from the pipe go and how many fit there at once.
    char* free_span(size_t& len) {
        len = tail_ > head_ ? tail_ - head_ - 1 : size_ - head_ - (tail_ == 0 ? 1 : 0);
        return data_.get() + head_;
    }
    // The oldest bytes for the recorder and how many lie there in one piece.
    const char* filled_span(size_t& len) const {
        len = tail_ <= head_ ? head_ - tail_ : size_ - tail_;
        return data_.get() + tail_;
    }
    // n bytes arrived at free_span, or n bytes left from filled_span.
    void produced(size_t n) { head_ = (head_ + n) % size_; }
    void consumed(size_t n) { tail_ = (tail_ + n) % size_; }

private:
    std::unique_ptr<char[]> data_;
    size_t size_ = 0;
    size_t head_ = 0;
    size_t tail_ = 0;
};
