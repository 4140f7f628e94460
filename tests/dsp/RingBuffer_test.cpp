/*
 * Checks that the ring buffers keep the newest samples and hand them back oldest first. RingBuffer
 * is tested by setting its write index directly, writing a ramp and comparing raw storage or read
 * output. LocalRingBuffer is then fed the same writes as a RingBuffer and must agree with it after
 * each one.
 */
#include "dsp/RingBuffer.h"

#include <gtest/gtest.h>

#include <numeric>
#include <vector>

namespace
{
// Returns the slots in storage order without going through read(), so the write cases do not
// depend on it.
std::vector<float> stored(const RingBuffer& ring)
{
    std::vector<float> out(ring.capacity);
    for (size_t i = 0; i < ring.capacity; ++i)
        out[i] = ring.data.data[i].load();
    return out;
}

std::vector<float> ramp(size_t n, float first)
{
    std::vector<float> v(n);
    std::iota(v.begin(), v.end(), first);
    return v;
}
} // namespace

TEST(RingBuffer, WriteCases)
{
    struct Case
    {
        const char* name;
        size_t startIndex;
        size_t count;
        size_t expectedIndex;
        std::vector<float> expectedStorage; // samples written are 100, 101, ...; 0 where untouched
    };
    // The write index advances modulo 8: from 6, three samples end at 1. A write longer than the
    // ring is different: of 100 to 119 only the last eight stay, laid out from slot 0, and the
    // index becomes 0, not (5 + 20) % 8 = 1.
    const std::vector<Case> cases {
        { "fills exactly", 0, 8, 0, { 100, 101, 102, 103, 104, 105, 106, 107 } },
        { "stays short of the end", 2, 3, 5, { 0, 0, 100, 101, 102, 0, 0, 0 } },
        { "ends at the end", 6, 2, 0, { 0, 0, 0, 0, 0, 0, 100, 101 } },
        { "wraps", 6, 3, 1, { 102, 0, 0, 0, 0, 0, 100, 101 } },
        { "longer than the ring", 5, 20, 0, { 112, 113, 114, 115, 116, 117, 118, 119 } },
        { "nothing", 3, 0, 3, { 0, 0, 0, 0, 0, 0, 0, 0 } },
    };
    for (const Case& c : cases)
    {
        RingBuffer ring(8);
        ring.writeIndex = c.startIndex;
        const std::vector<float> samples = ramp(c.count, 100.0f);
        ring.write(samples.data(), c.count);
        EXPECT_EQ(ring.writeIndex.load(), c.expectedIndex) << c.name;
        EXPECT_EQ(stored(ring), c.expectedStorage) << c.name;
    }
}

TEST(RingBuffer, ReadReturnsTheRingOldestFirst)
{
    RingBuffer ring(8);
    const std::vector<float> first = ramp(8, 0.0f);
    ring.write(first.data(), 8);
    std::vector<float> out(8);
    ring.read(out.data(), 8);
    EXPECT_EQ(out, first);

    // From write index 6, three more samples: the oldest is now at position 1.
    ring.writeIndex = 6;
    // 20, 21 and 22 land in slots 6, 7 and 0, overwriting 6, 7 and 0 of the first ramp. Reading
    // starts at the write index, where the oldest sample sits.
    const std::vector<float> more = ramp(3, 20.0f);
    ring.write(more.data(), 3);
    ASSERT_EQ(ring.writeIndex.load(), 1u);
    ring.read(out.data(), 8);
    EXPECT_EQ(out, (std::vector<float> { 1, 2, 3, 4, 5, 20, 21, 22 }));

    // A count above the capacity is cut to it.
    std::vector<float> wide(12, -1.0f);
    // Only eight values are written, so wide[7] is the newest sample and wide[8] keeps its fill.
    ring.read(wide.data(), 12);
    EXPECT_EQ(wide[7], 22.0f);
    EXPECT_EQ(wide[8], -1.0f);
}

TEST(RingBuffer, ZeroCapacityIgnoresEverything)
{
    RingBuffer ring(0);
    const float x[] = { 1.0f, 2.0f };
    ring.write(x, 2);
    float out[2] = { 5.0f, 5.0f };
    ring.read(out, 2);
    EXPECT_EQ(ring.writeIndex.load(), 0u);
    EXPECT_EQ(out[0], 5.0f);
}

// The single-thread ring keeps what the shared one keeps, write for write,
// and its time-ordered view is what read() copies.
TEST(LocalRingBuffer, FollowsTheSharedRingWriteForWrite)
{
    // The counts mix writes that end exactly at the border (3 + 5), an empty one, full ones of 8
    // and ones longer than the ring (20, 9, 15).
    const size_t counts[] = { 3, 5, 0, 8, 1, 7, 20, 2, 6, 9, 4, 8, 15, 1 };
    RingBuffer shared(8);
    LocalRingBuffer local(8);
    float next = 1.0f;
    for (const size_t n : counts)
    {
        const std::vector<float> samples = ramp(n, next);
        // The ramp continues across writes, so no sample value repeats and a stale slot cannot
        // pass for a new one.
        next += static_cast<float>(n);
        shared.write(samples.data(), n);
        local.write(samples.data(), n);
        ASSERT_EQ(local.writeIndex, shared.writeIndex.load()) << "after writing " << n;
        std::vector<float> expected(8), got(8);
        shared.read(expected.data(), 8);
        local.read(got.data(), 8);
        ASSERT_EQ(got, expected) << "after writing " << n;
        // timeOrdered() must give eight samples in one contiguous run, even when the stored data
        // wraps.
        ASSERT_EQ(std::vector<float>(local.timeOrdered(), local.timeOrdered() + 8), expected);
    }
}
