#pragma once

#include "auxkit/AlignedBuffer.h"

#include <cstddef>
#include <memory>

class ShaperTable;

namespace auxkit
{
namespace detail
{
// Maps a block of inputs in 0..1 through a curve table at once: the block
// counterpart of ShaperTable::lookup. Use only while the table is idle.
template <typename T>
class SIMDTransform
{
public:
    virtual ~SIMDTransform() = default;
    virtual void transform(const T* in, T* out, int count) = 0;
    virtual int getBlockSize() = 0;
    virtual void setBlockSize(size_t count) = 0;
    virtual int getType() = 0; // 0 off, 1 round, 2 linear
};

// Writes nothing.
template <typename T>
class SIMDTransformOff : public SIMDTransform<T>
{
public:
    explicit SIMDTransformOff(size_t blockSize);
    void transform(const T* in, T* out, int count) override;
    int getBlockSize() override;
    void setBlockSize(size_t count) override;
    int getType() override;

    int blockSize;
};

// The entry nearest to each input's position (ties to even).
template <typename T>
class SIMDTransformRound : public SIMDTransform<T>
{
public:
    SIMDTransformRound(ShaperTable& table, size_t blockSize);
    void transform(const T* in, T* out, int count) override;
    int getBlockSize() override;
    void setBlockSize(size_t count) override;
    int getType() override;

    ShaperTable& table;
    int blockSize;
    AlignedBuffer<T> scaled;
    AlignedBuffer<int> index;
};

// Linear interpolation between the two entries around each input.
template <typename T>
class SIMDTransformLinear : public SIMDTransform<T>
{
public:
    SIMDTransformLinear(ShaperTable& table, size_t blockSize);
    void transform(const T* in, T* out, int count) override;
    int getBlockSize() override;
    void setBlockSize(size_t count) override;
    int getType() override;

    ShaperTable& table;
    int blockSize;
    AlignedBuffer<T> position;
    AlignedBuffer<int> lowerIndex;
    AlignedBuffer<int> upperIndex;
    AlignedBuffer<T> lowerValue;
    AlignedBuffer<T> upperValue;
};

extern template class SIMDTransformOff<float>;
extern template class SIMDTransformRound<float>;
extern template class SIMDTransformLinear<float>;

// type 0 off, 1 round, 2 linear; any other type gives null.
std::unique_ptr<SIMDTransform<float>> makeSIMDTransform(ShaperTable& table, size_t blockSize, int type);
} // namespace detail
} // namespace auxkit
