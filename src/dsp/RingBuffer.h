#pragma once

#include "auxkit/AlignedBuffer.h"

#include <atomic>

// Keeps the newest `capacity` samples of a stream.
class RingBuffer
{
public:
    explicit RingBuffer(size_t capacity);

    // Appends n samples; of more than `capacity`, only the newest are kept.
    void write(const float* samples, size_t n);

    // Copies the n newest samples, oldest first.
    void read(float* destination, size_t n) const;

    size_t capacity;
    std::atomic<size_t> writeIndex { 0 };
    AlignedBuffer<float> data;
};
