#include "auxkit/SIMDTransform.h"

#include "auxkit/ShaperTable.h"

#include <algorithm>
#include <climits>
#include <cmath>

namespace auxkit
{
namespace detail
{
namespace
{
int clampBlockSize(size_t count) { return static_cast<int>(std::clamp<size_t>(count, 1, INT_MAX)); }

// Positions are clamped into the table before any index is formed, so no
// input (out of range, infinite or NaN) can read outside it.
inline float clampPosition(float position, float last)
{
    const float above = position > 0.0f ? position : 0.0f;
    return above < last ? above : last;
}
} // namespace

template <typename T>
SIMDTransformOff<T>::SIMDTransformOff(size_t count) : blockSize(clampBlockSize(count))
{
}

template <typename T>
void SIMDTransformOff<T>::transform(const T*, T*, int)
{
}

template <typename T>
int SIMDTransformOff<T>::getBlockSize()
{
    return blockSize;
}

template <typename T>
void SIMDTransformOff<T>::setBlockSize(size_t)
{
}

template <typename T>
int SIMDTransformOff<T>::getType()
{
    return 0;
}

template <typename T>
SIMDTransformRound<T>::SIMDTransformRound(ShaperTable& t, size_t count)
    : table(t), blockSize(clampBlockSize(count)), scaled(static_cast<size_t>(blockSize)),
      index(static_cast<size_t>(blockSize))
{
}

template <typename T>
void SIMDTransformRound<T>::transform(const T* in, T* out, int count)
{
    const size_t n = table.entries.size;
    if (count < 1 || n == 0 || table.entries.data == nullptr)
        return;

    const int lastIndex = static_cast<int>(std::min<size_t>(n - 1, INT_MAX));
    const T last = static_cast<T>(n - 1);
    T* s = scaled.data;
    int* idx = index.data;

    for (int offset = 0; offset < count;)
    {
        const int m = std::min(blockSize, count - offset);
        const T* src = in + offset;
        T* dst = out + offset;

        for (int k = 0; k < m; ++k)
            s[k] = src[k] * last;
        // Nearest, ties to even (default rounding mode).
        for (int k = 0; k < m; ++k)
            idx[k] = std::min(static_cast<int>(std::nearbyint(clampPosition(s[k], last))), lastIndex);
        for (int k = 0; k < m; ++k)
            dst[k] = table.readEntry(static_cast<size_t>(idx[k]));

        offset += m;
    }
}

template <typename T>
int SIMDTransformRound<T>::getBlockSize()
{
    return blockSize;
}

template <typename T>
void SIMDTransformRound<T>::setBlockSize(size_t count)
{
    blockSize = clampBlockSize(count);
    scaled.reset(static_cast<size_t>(blockSize));
    index.reset(static_cast<size_t>(blockSize));
}

template <typename T>
int SIMDTransformRound<T>::getType()
{
    return 1;
}

template <typename T>
SIMDTransformLinear<T>::SIMDTransformLinear(ShaperTable& t, size_t count)
    : table(t), blockSize(clampBlockSize(count)), position(static_cast<size_t>(blockSize)),
      lowerIndex(static_cast<size_t>(blockSize)), upperIndex(static_cast<size_t>(blockSize)),
      lowerValue(static_cast<size_t>(blockSize)), upperValue(static_cast<size_t>(blockSize))
{
}

template <typename T>
void SIMDTransformLinear<T>::transform(const T* in, T* out, int count)
{
    const size_t n = table.entries.size;
    if (count < 1 || n == 0 || table.entries.data == nullptr)
        return;

    const int lastIndex = static_cast<int>(std::min<size_t>(n - 1, INT_MAX));
    const T last = static_cast<T>(n - 1);
    T* pos = position.data;
    int* lo = lowerIndex.data;
    int* hi = upperIndex.data;
    T* lv = lowerValue.data;
    T* uv = upperValue.data;

    for (int offset = 0; offset < count;)
    {
        const int m = std::min(blockSize, count - offset);
        const T* src = in + offset;
        T* dst = out + offset;

        for (int k = 0; k < m; ++k)
            pos[k] = clampPosition(src[k] * last, last);
        // Toward zero; the positions are not negative.
        for (int k = 0; k < m; ++k)
            lo[k] = std::min(static_cast<int>(pos[k]), lastIndex);
        for (int k = 0; k < m; ++k)
            hi[k] = std::min(lo[k] + 1, lastIndex);
        for (int k = 0; k < m; ++k)
            pos[k] = pos[k] - static_cast<T>(lo[k]);
        for (int k = 0; k < m; ++k)
        {
            lv[k] = table.readEntry(static_cast<size_t>(lo[k]));
            uv[k] = table.readEntry(static_cast<size_t>(hi[k]));
        }
        for (int k = 0; k < m; ++k)
            dst[k] = pos[k] * uv[k];
        for (int k = 0; k < m; ++k)
            pos[k] = static_cast<T>(1) - pos[k];
        for (int k = 0; k < m; ++k)
            dst[k] += pos[k] * lv[k];

        offset += m;
    }
}

template <typename T>
int SIMDTransformLinear<T>::getBlockSize()
{
    return blockSize;
}

template <typename T>
void SIMDTransformLinear<T>::setBlockSize(size_t count)
{
    blockSize = clampBlockSize(count);
    const auto c = static_cast<size_t>(blockSize);
    position.reset(c);
    lowerIndex.reset(c);
    upperIndex.reset(c);
    lowerValue.reset(c);
    upperValue.reset(c);
}

template <typename T>
int SIMDTransformLinear<T>::getType()
{
    return 2;
}

template class SIMDTransformOff<float>;
template class SIMDTransformRound<float>;
template class SIMDTransformLinear<float>;

std::unique_ptr<SIMDTransform<float>> makeSIMDTransform(ShaperTable& table, size_t blockSize, int type)
{
    switch (type)
    {
        case 0: return std::make_unique<SIMDTransformOff<float>>(blockSize);
        case 1: return std::make_unique<SIMDTransformRound<float>>(table, blockSize);
        case 2: return std::make_unique<SIMDTransformLinear<float>>(table, blockSize);
        default: return nullptr;
    }
}
} // namespace detail
} // namespace auxkit
