// The state record's byte layout, the ring's capacity and spans, and the
// ring size a resource setting gives.
#include <gtest/gtest.h>

#include <cstring>
#include <limits>

#include "spool_ring.h"
#include "spool_state.h"

namespace {

template <typename T>
T at(const unsigned char* block, size_t offset) {
    T v;
    memcpy(&v, block + offset, sizeof v);
    return v;
}

TEST(StateRecord, FieldsSitAtTheirOffsetsAndTextsStayBounded) {
    spool_state s;
    s.error = 50;
    s.resource = "alpha:cd0";
    s.report_pending = 1;
    s.received = 3145728LL + (1LL << 40);  // beyond 32 bits
    s.written = 7;
    s.burn_rate = 614400;
    s.buffer_average = 87;
    s.buffer_minimum = 21;
    s.message = "Recording Program Reported Error 3 While Writing";
    s.media_type = 7;
    s.volume_size = 4472832;
    unsigned char block[SPOOL_STATE_SIZE];
    encode_spool_state(s, block);
    EXPECT_EQ(at<int32_t>(block, 0), 50);
    EXPECT_STREQ(reinterpret_cast<char*>(block + 4), "alpha:cd0");
    EXPECT_EQ(at<int32_t>(block, 504), 1);
    EXPECT_EQ(at<int64_t>(block, 508), 3145728LL + (1LL << 40));
    EXPECT_EQ(at<int64_t>(block, 516), 7);
    EXPECT_EQ(at<int32_t>(block, 524), 614400);
    EXPECT_EQ(at<int32_t>(block, 528), 87);
    EXPECT_EQ(at<int32_t>(block, 532), 21);
    EXPECT_STREQ(reinterpret_cast<char*>(block + 536), s.message.c_str());
    EXPECT_EQ(at<int32_t>(block, 5536), 7);
    EXPECT_EQ(at<int32_t>(block, 5540), 4472832);

    spool_state back = decode_spool_state(block);
    EXPECT_EQ(back.received, s.received);
    EXPECT_EQ(back.message, s.message);
    EXPECT_EQ(back.resource, s.resource);

    // Texts longer than their field are cut and still end in a NUL; a block
    // whose text field has no NUL decodes to the field's width, no more.
    s.resource = std::string(600, 'r');
    s.message = std::string(6000, 'm');
    encode_spool_state(s, block);
    EXPECT_EQ(block[503], 0);
    EXPECT_EQ(block[5535], 0);
    EXPECT_EQ(decode_spool_state(block).resource, std::string(SPOOL_RESOURCE_MAX, 'r'));
    memset(block + 4, 'x', 500);
    EXPECT_EQ(decode_spool_state(block).resource, std::string(500, 'x'));
    EXPECT_EQ(at<int32_t>(block, 504), 1);
}

TEST(Ring, HoldsOneByteLessThanItsSizeAndWrapsInSpans) {
    spool_ring ring;
    ASSERT_TRUE(ring.allocate(10));
    size_t len;
    ring.free_span(len);
    EXPECT_EQ(len, 9u);  // tail at 0: the last byte stays free
    ring.produced(9);
    EXPECT_TRUE(ring.full());
    EXPECT_EQ(ring.filled(), 9u);
    ring.free_span(len);
    EXPECT_EQ(len, 0u);

    ring.filled_span(len);
    EXPECT_EQ(len, 9u);
    ring.consumed(6);  // tail 6, head 9
    char* free_at = ring.free_span(len);
    EXPECT_EQ(len, 1u);  // up to the end of the ring
    ring.produced(1);    // head wraps to 0
    free_at = ring.free_span(len);
    EXPECT_EQ(len, 5u);  // 0 .. one before the tail
    ring.produced(5);
    EXPECT_TRUE(ring.full());
    EXPECT_EQ(ring.filled(), 9u);
    const char* filled_at = ring.filled_span(len);
    EXPECT_EQ(len, 4u);  // 6 .. end, then the wrapped part
    ring.consumed(4);
    filled_at = ring.filled_span(len);
    EXPECT_EQ(len, 5u);
    EXPECT_EQ(filled_at, free_at);
    ring.consumed(5);
    EXPECT_TRUE(ring.empty());
}

TEST(Ring, SizeFromTheResourceSetting) {
    const struct {
        long kb;
        int64_t bytes;
    } cases[] = {
        {0, 50000},          {40, 50000},      {48, 50000},
        {49, 50176},         {2048, 2097152},  {-5, 50000},
        {std::numeric_limits<long>::max(), -1},  // does not fit in 64 bits
        {std::numeric_limits<long>::max() / 1024 + 1, -1},
    };
    for (const auto& c : cases) EXPECT_EQ(spool_ring_size(c.kb), c.bytes) << c.kb;
}

}  // namespace
