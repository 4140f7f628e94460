#pragma once

#include "auxkit/AlignedBuffer.h"

#include <atomic>
#include <cstddef>

// Keeps the newest `capacity` samples of a stream. One thread writes; another
// may read at the same time (the analyzer copy on the message thread): the
// samples and the write index are relaxed atomics, so a concurrent copy never
// tears a sample, though near the write position it may mix old and new ones.
class RingBuffer
{
public:
    explicit RingBuffer(size_t capacity);

    // Appends n samples; of more than `capacity`, only the newest are kept.
    void write(const float* samples, size_t n);

    // Copies count samples starting at the oldest, wrapping at the end of the
    // storage; a count above `capacity` is cut to `capacity`.
    void read(float* destination, size_t count) const;

    size_t capacity;
    std::atomic<size_t> writeIndex { 0 };
    AlignedBuffer<std::atomic<float>> data;

    static_assert(std::atomic<float>::is_always_lock_free, "samples must be published without a lock");
    static_assert(std::atomic<size_t>::is_always_lock_free, "the write index must be published without a lock");
};

// The same ring for a stream that only one thread touches (the kernels'
// histories): plain samples, each stored twice, at p and p + capacity, so
// that the whole ring in time order is one contiguous span and reading it
// costs no copy.
class LocalRingBuffer
{
public:
    explicit LocalRingBuffer(size_t capacity);

    void write(const float* samples, size_t n);
    void read(float* destination, size_t count) const;

    // The `capacity` samples oldest first; valid until the next write.
    const float* timeOrdered() const { return data.data + writeIndex; }

    size_t capacity;
    size_t writeIndex = 0;
    AlignedBuffer<float> data; // 2 * capacity
};
