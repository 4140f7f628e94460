/*
 * Stores a stream's newest samples in fixed rings, where the write index marks both the next slot
 * to fill and the oldest sample. The shared ring moves samples through relaxed atomics and splits
 * a copy at the end of the storage. The single-thread ring instead writes each sample twice, which
 * lets a reader take the whole history as one span.
 */
#include "dsp/RingBuffer.h"

#include <algorithm>

namespace
{
void store(std::atomic<float>* destination, const float* source, size_t n)
{
    for (size_t k = 0; k < n; ++k)
        destination[k].store(source[k], std::memory_order_relaxed);
}

void load(float* destination, const std::atomic<float>* source, size_t n)
{
    for (size_t k = 0; k < n; ++k)
        destination[k] = source[k].load(std::memory_order_relaxed);
}
} // namespace

RingBuffer::RingBuffer(size_t count) : capacity(count), data(count) {}

void RingBuffer::write(const float* samples, size_t n)
{
    const size_t c = capacity;
    if (c == 0 || n == 0)
        return;
    const size_t i = writeIndex.load(std::memory_order_relaxed);
    size_t next;
    if (i + n < c)
    {
        store(data.data + i, samples, n);
        next = i + n;
    }
    else if (i + n == c)
    {
        store(data.data + i, samples, n);
        next = 0;
    }
    else if (n > c)
    {
        // The kept samples fill the storage from slot 0, so the oldest sits there and the index
        // restarts at 0.
        store(data.data, samples + (n - c), c);
        next = 0;
    }
    else
    {
        // With capacity 8, index 6 and n = 5, two samples fill slots 6 and 7, three go to 0 to 2,
        // and the next index is 3.
        const size_t first = c - i;
        store(data.data + i, samples, first);
        store(data.data, samples + first, n - first);
        next = n - first;
    }
    writeIndex.store(next, std::memory_order_relaxed);
}

void RingBuffer::read(float* destination, size_t count) const
{
    const size_t c = capacity;
    if (c == 0)
        return;
    // A smaller count yields the oldest samples, not the newest.
    count = std::min(count, c);
    const size_t i = writeIndex.load(std::memory_order_relaxed);
    if (i + count >= c)
    {
        const size_t first = c - i;
        load(destination, data.data + i, first);
        load(destination + first, data.data, count - first);
    }
    else
    {
        load(destination, data.data + i, count);
    }
}

LocalRingBuffer::LocalRingBuffer(size_t count) : capacity(count), data(2 * count) {}

void LocalRingBuffer::write(const float* samples, size_t n)
{
    const size_t c = capacity;
    if (c == 0 || n == 0)
        return;
    // Both copies must stay equal: with capacity 4 and writeIndex 3, timeOrdered() spans slots 3
    // to 6, of which 4 to 6 repeat 0 to 2.
    auto put = [this, c](size_t position, const float* source, size_t count) {
        std::copy(source, source + count, data.data + position);
        std::copy(source, source + count, data.data + position + c);
    };
    const size_t i = writeIndex;
    if (n > c)
    {
        put(0, samples + (n - c), c);
        writeIndex = 0;
        return;
    }
    const size_t first = std::min(n, c - i);
    put(i, samples, first);
    put(0, samples + first, n - first);
    writeIndex = i + n < c ? i + n : n - first;
}

void LocalRingBuffer::read(float* destination, size_t count) const
{
    count = std::min(count, capacity);
    std::copy(timeOrdered(), timeOrdered() + count, destination);
}
