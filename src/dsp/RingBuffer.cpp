#include "dsp/RingBuffer.h"

#include <algorithm>

RingBuffer::RingBuffer(size_t count) : capacity(count), data(count) {}

void RingBuffer::write(const float* samples, size_t n)
{
    if (capacity == 0)
        return;
    if (n > capacity)
    {
        samples += n - capacity;
        n = capacity;
    }
    size_t w = writeIndex.load(std::memory_order_relaxed);
    const size_t first = std::min(n, capacity - w);
    std::copy(samples, samples + first, data.data + w);
    std::copy(samples + first, samples + n, data.data);
    w += n;
    if (w >= capacity)
        w -= capacity;
    writeIndex.store(w, std::memory_order_relaxed);
}

void RingBuffer::read(float* destination, size_t n) const
{
    if (capacity == 0)
        return;
    n = std::min(n, capacity);
    const size_t w = writeIndex.load(std::memory_order_relaxed);
    size_t start = w + capacity - n;
    if (start >= capacity)
        start -= capacity;
    const size_t first = std::min(n, capacity - start);
    std::copy(data.data + start, data.data + start + first, destination);
    std::copy(data.data, data.data + (n - first), destination + first);
}
