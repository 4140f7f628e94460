/*
 * Pins down how AlignedBuffer owns its storage: new memory is zeroed, copies are separate, moves
 * hand over the pointer, and a failed reset changes nothing. Each test builds its own buffers, so
 * they can run in any order.
 */
#include "auxkit/AlignedBuffer.h"

#include <gtest/gtest.h>

#include <cstdint>
#include <limits>
#include <new>

TEST(AlignedBuffer, NewBuffersAreZeroed)
{
    AlignedBuffer<float> floats(1024);
    // Stops the test here, before the loop could read through a null pointer.
    ASSERT_NE(floats.data, nullptr);
    for (size_t i = 0; i < floats.size; ++i)
        ASSERT_EQ(floats.data[i], 0.0f) << i;
    AlignedBuffer<std::uint8_t> bytes(5000);
    for (size_t i = 0; i < bytes.size; ++i)
        ASSERT_EQ(bytes.data[i], 0) << i;
}

TEST(AlignedBuffer, EmptyAndReleasedBuffersHoldNoStorage)
{
    AlignedBuffer<int> empty(0);
    EXPECT_EQ(empty.data, nullptr);
    EXPECT_EQ(empty.size, 0u);
    empty.release();

    AlignedBuffer<int> buffer(16);
    buffer.release();
    buffer.release(); // frees once; the sanitizer build catches a double free
    EXPECT_EQ(buffer.data, nullptr);
    // release() drops the storage but keeps the size, so code must look at data, not size, before
    // reading elements.
    EXPECT_EQ(buffer.size, 16u);

    // Copying a released buffer must not read through its null pointer.
    AlignedBuffer<int> copy(buffer);
    EXPECT_EQ(copy.data, nullptr);
    AlignedBuffer<int> assigned(4);
    assigned = buffer;
    EXPECT_EQ(assigned.data, nullptr);
}

TEST(AlignedBuffer, CopiesAreIndependent)
{
    AlignedBuffer<int> source(3);
    source.data[0] = 1;
    source.data[1] = 2;
    source.data[2] = 3;

    AlignedBuffer<int> copy(source);
    copy.data[1] = 20;
    // Starts with another size, so the assignment has to replace the size as well as the contents.
    AlignedBuffer<int> assigned(7);
    assigned = source;
    assigned.data[2] = 30;

    // Each copy changed a different element, so storage shared with the source would show here.
    EXPECT_EQ(source.data[0], 1);
    EXPECT_EQ(source.data[1], 2);
    EXPECT_EQ(source.data[2], 3);
    EXPECT_EQ(assigned.size, 3u);
    EXPECT_EQ(assigned.data[1], 2);
    EXPECT_EQ(copy.data[2], 3);
}

TEST(AlignedBuffer, ReplacementKeepsTheOldStorageUntilTheNewOneExists)
{
    AlignedBuffer<float> table(1024);
    table.data[5] = 7.0f;

    // Self-assignment keeps the contents.
    AlignedBuffer<float>& alias = table;
    table = alias;
    ASSERT_NE(table.data, nullptr);
    EXPECT_EQ(table.data[5], 7.0f);

    // An allocation that fails leaves the buffer as it was.
    EXPECT_THROW(table.reset(std::numeric_limits<size_t>::max() / 2), std::bad_alloc);
    ASSERT_NE(table.data, nullptr);
    EXPECT_EQ(table.size, 1024u);
    EXPECT_EQ(table.data[5], 7.0f);

    // A reset that succeeds discards the old contents: element 5, which held 7, must read 0 as
    // well.
    table.reset(4096);
    EXPECT_EQ(table.size, 4096u);
    for (size_t i = 0; i < table.size; ++i)
        ASSERT_EQ(table.data[i], 0.0f) << i;
}

TEST(AlignedBuffer, MoveTransfersTheStorage)
{
    AlignedBuffer<int> source(4);
    source.data[3] = 9;
    int* storage = source.data;
    AlignedBuffer<int> moved(std::move(source));
    // The same address proves that the storage was handed over, not copied.
    EXPECT_EQ(moved.data, storage);
    // The source must let go, or both destructors would free the same block.
    EXPECT_EQ(source.data, nullptr);
    AlignedBuffer<int> target(2);
    target = std::move(moved);
    EXPECT_EQ(target.data, storage);
    EXPECT_EQ(target.size, 4u);
    EXPECT_EQ(target.data[3], 9);
}
