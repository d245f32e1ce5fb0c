/*
 * Works out the ring's size in bytes and allocates its storage, reporting failure through return
 * values.
 */
#include "spool_ring.h"

#include <cstdint>
#include <limits>
#include <new>

int64_t spool_ring_size(long cdwbuf_kb) {
    const int64_t kb = cdwbuf_kb;
    if (kb > std::numeric_limits<int64_t>::max() / 1024) return -1;
    const int64_t bytes = kb * 1024;
    // 48 KB is 49152 bytes and becomes 50000; 49 KB is 50176 and stays.
    if (bytes <= SPOOL_RING_MIN - 1) return SPOOL_RING_MIN;
    if (uint64_t(bytes) > std::numeric_limits<size_t>::max()) return -1;
    return bytes;
}

bool spool_ring::allocate(size_t size) {
    if (size < 2) return false;
    data_.reset(new (std::nothrow) char[size]);
    if (!data_) return false;
    size_ = size;
    head_ = tail_ = 0;
    return true;
}
