/*
 * Maps blocks of inputs through a sampled curve, either not at all, by the nearest entry, or by
 * linear interpolation. makeSIMDTransform picks the variant; the two that read the table pass
 * their input to forEachBlock, which cuts it into pieces that fit the work buffers, and each piece
 * then goes through one vector operation after another. The buffers belong to the object, so it
 * must not run two transforms at once or change its block size during one. The table is held by
 * reference and has to outlive the object.
 */
#include "auxkit/SIMDTransform.h"

#include "auxkit/ShaperTable.h"
#include "sig/VectorOps.h"

#include <algorithm>
#include <climits>
#include <cmath>

namespace auxkit
{
namespace detail
{
namespace
{
// Keeps the size in 1..INT_MAX: with 0, the loop in forEachBlock would advance by nothing and
// never end.
int clampBlockSize(size_t count) { return static_cast<int>(std::clamp<size_t>(count, 1, INT_MAX)); }

// Runs chunk(in, out, m, lastIndex, last) over the inputs in pieces of at most
// blockSize, the size of the work buffers.
template <typename T, typename Chunk>
void forEachBlock(const ShaperTable& table, int blockSize, const T* in, T* out, int count, Chunk&& chunk)
{
    const size_t n = table.entries.size;
    // Leaves the output untouched. The test for 0 also keeps n - 1 below from wrapping round.
    if (count < 1 || n == 0 || table.entries.data == nullptr)
        return;

    // The last position, as an int to limit indices and as a T to scale inputs; 1024 entries give
    // 1023 for both.
    const int lastIndex = static_cast<int>(std::min<size_t>(n - 1, INT_MAX));
    const T last = static_cast<T>(n - 1);
    for (int offset = 0; offset < count;)
    {
        // With a block size of 256 and a count of 600 the pieces are 256, 256 and 88.
        const int m = std::min(blockSize, count - offset);
        chunk(in + offset, out + offset, m, lastIndex, last);
        offset += m;
    }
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

// The count is ignored, as there are no work buffers to match; getBlockSize goes on reporting the
// constructor's value.
template <typename T>
void SIMDTransformOff<T>::setBlockSize(size_t)
{
}

template <typename T>
int SIMDTransformOff<T>::getType()
{
    return 0;
}

// The class declares blockSize before the buffers, so it is initialised first and they can take
// their length from it. Keep that member order.
template <typename T>
SIMDTransformRound<T>::SIMDTransformRound(ShaperTable& t, size_t count)
    : table(t), blockSize(clampBlockSize(count)), scaled(static_cast<size_t>(blockSize)),
      index(static_cast<size_t>(blockSize))
{
}

template <typename T>
void SIMDTransformRound<T>::transform(const T* in, T* out, int count)
{
    T* s = scaled.data;
    int* idx = index.data;
    forEachBlock(table, blockSize, in, out, count, [&](const T* src, T* dst, int m, int lastIndex, T last) {
        // Clamped before any index is formed: no input, NaN included, reads outside the table.
        sig::scale(src, last, s, m);
        sig::clamp(s, 0.0f, last, m);
        // With 5 entries, 0.6 becomes position 2.4 and reads entry 2, while 0.7 becomes 2.8 and
        // reads entry 3.
        sig::toInt32Nearest(s, idx, m);
        // A float cannot hold every n - 1 above 2^24, so last may have been rounded up and the
        // clamp alone is not enough.
        sig::limitAbove(idx, lastIndex, m);
        for (int k = 0; k < m; ++k)
            dst[k] = table.readEntry(static_cast<size_t>(idx[k]));
    });
}

template <typename T>
int SIMDTransformRound<T>::getBlockSize()
{
    return blockSize;
}

template <typename T>
void SIMDTransformRound<T>::setBlockSize(size_t count)
{
    // The buffers take the clamped size, so their length stays equal to blockSize, which bounds
    // each piece.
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
    T* pos = position.data;
    int* lo = lowerIndex.data;
    int* hi = upperIndex.data;
    T* lv = lowerValue.data;
    T* uv = upperValue.data;
    forEachBlock(table, blockSize, in, out, count, [&](const T* src, T* dst, int m, int lastIndex, T last) {
        sig::scale(src, last, pos, m);
        sig::clamp(pos, 0.0f, last, m);
        sig::toInt32TowardZero(pos, lo, m);
        sig::limitAbove(lo, lastIndex, m);
        // The upper neighbour is the lower index plus 1, held at the last entry. For input 1 both
        // indices are the last entry.
        sig::copy(lo, hi, m);
        sig::addConstantSaturating(hi, 1, m);
        sig::limitAbove(hi, lastIndex, m);
        // Overwrites the positions in place, so the indices must have been taken from them before.
        sig::fraction(pos, pos, m);
        for (int k = 0; k < m; ++k)
        {
            lv[k] = table.readEntry(static_cast<size_t>(lo[k]));
            uv[k] = table.readEntry(static_cast<size_t>(hi[k]));
        }
        // The weight is turned from f into 1 - f between the two products, so the upper value has
        // to be weighted first. Entries 0.2 and 0.6 at position 2.25 give 0.25 * 0.6 + 0.75 * 0.2
        // = 0.3.
        sig::multiply(pos, uv, dst, m);
        sig::subtractFromConstant(1.0f, pos, m);
        sig::addProduct(pos, lv, dst, m);
    });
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
