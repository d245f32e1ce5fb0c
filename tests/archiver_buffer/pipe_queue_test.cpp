// The pipe queue on its own: records come out in the order they went in,
// in memory up to the limit and from the spill file beyond it, slots are
// used again, and patches reach the record wherever it is kept.
#include <gtest/gtest.h>

#include <deque>
#include <string>

#include "pipe_queue.h"

namespace {

using vorn::record_buffer;

constexpr std::size_t record_size = 1024;

record_buffer record_of(unsigned seed) {
    record_buffer r(record_size);
    for (std::size_t i = 0; i < r.size(); ++i) r[i] = static_cast<unsigned char>(seed * 31 + i * 7);
    return r;
}

class PipeQueue : public ::testing::Test {
protected:
    void SetUp() override {
        vorn::set_queue_memory_limit(2 * record_size);   // two records in memory, the rest spilled
        vorn::queue_open();
    }
    void TearDown() override { vorn::queue_close(); }
};

TEST_F(PipeQueue, RecordsComeOutInOrderFromMemoryAndFromTheSpillFile) {
    for (unsigned i = 0; i < 5; ++i) {
        record_buffer r = record_of(i);
        vorn::queue_put(r);
        EXPECT_EQ(r.size(), record_size) << "the caller keeps a record buffer";
    }
    EXPECT_EQ(vorn::queue_count(), 5u);
    for (unsigned i = 0; i < 5; ++i) {
        record_buffer out(record_size);
        ASSERT_EQ(vorn::queue_get(out), 0);
        EXPECT_TRUE(out == record_of(i)) << "record " << i;
    }
    record_buffer untouched = record_of(99);
    EXPECT_EQ(vorn::queue_get(untouched), 1);
    EXPECT_TRUE(untouched == record_of(99));
}

// Puts and gets interleaved, as the emit step does, so that freed memory
// and spill slots are taken again in every order.
TEST_F(PipeQueue, SlotsAreUsedAgainWithoutMixingRecords) {
    std::deque<unsigned> expected;
    unsigned next = 0;
    const int pattern[] = {3, -2, 4, -5, 2, 1, -3, 5, -5};
    for (int step : pattern) {
        for (int i = 0; i < step; ++i) {
            record_buffer r = record_of(next);
            vorn::queue_put(r);
            expected.push_back(next++);
        }
        for (int i = 0; i < -step; ++i) {
            record_buffer out(record_size);
            ASSERT_EQ(vorn::queue_get(out), 0);
            EXPECT_TRUE(out == record_of(expected.front())) << "record " << expected.front();
            expected.pop_front();
        }
        EXPECT_EQ(vorn::queue_count(), expected.size());
    }
}

TEST_F(PipeQueue, PatchesReachMemoryAndSpilledRecords) {
    for (unsigned i = 0; i < 4; ++i) {
        record_buffer r = record_of(i);
        vorn::queue_put(r);
    }
    const unsigned char patch[] = "HEADER";
    EXPECT_EQ(vorn::queue_patch(1, 512, patch, 6), 6);   // in memory
    EXPECT_EQ(vorn::queue_patch(3, 100, patch, 6), 6);   // in the spill file
    EXPECT_EQ(vorn::queue_patch(4, 0, patch, 6), -1);    // no such record
    for (unsigned i = 0; i < 4; ++i) {
        record_buffer out(record_size);
        ASSERT_EQ(vorn::queue_get(out), 0);
        record_buffer want = record_of(i);
        if (i == 1) std::copy(patch, patch + 6, want.begin() + 512);
        if (i == 3) std::copy(patch, patch + 6, want.begin() + 100);
        EXPECT_TRUE(out == want) << "record " << i;
    }
}

}  // namespace
