/*
 * Provides the array arithmetic, accurate sums, extremum searches, windows and filter used by the
 * signal code, together with FFT objects built on FFTW. Array loops do nothing for a count of zero
 * or less. FFTW's planner state is process-wide, so planning, plan destruction and wisdom calls
 * take one mutex, while executing a transform takes none. Measured plans reach a transform only if
 * measurePlans() or importPlans() ran before its construction; otherwise it gets an estimated
 * plan. exportPlans() and importPlans() carry the measurements between runs as a checked text.
 */
#include "dsp/SignalOps.h"

#include <fftw3.h>

#if defined(__SSE2__)
#include <emmintrin.h>
#endif

#include <algorithm>
#include <atomic>
#include <cmath>
#include <cstdlib>
#include <cstring>
#include <limits>
#include <mutex>
#include <new>

namespace sig
{

namespace
{
constexpr double twoPi = 6.283185307179586476925286766559;

// 2^31 as a float: the first value above the int32 range.
constexpr float int32Limit = 2147483648.0f;

// Converting an out-of-range float to an integer is undefined, so the limits are tested first.
// -2^31 itself is representable and passes to the cast; NaN becomes 0.
std::int32_t saturateToInt32(float rounded)
{
    if (rounded != rounded)
        return 0;
    if (rounded >= int32Limit)
        return std::numeric_limits<std::int32_t>::max();
    if (rounded < -int32Limit)
        return std::numeric_limits<std::int32_t>::min();
    return static_cast<std::int32_t>(rounded);
}

template <typename T>
void zeroAny(T* x, int n)
{
    // A negative count would turn into a huge size_t.
    if (n > 0)
        std::memset(x, 0, sizeof(T) * static_cast<size_t>(n));
}

// FFTW's planner keeps process-wide state and is not thread-safe.
std::mutex& plannerMutex()
{
    // A local static is built on first use, under the language's own thread-safe initialisation,
    // so it is ready even for a transform made during static initialisation.
    static std::mutex mutex;
    return mutex;
}

std::atomic<int>& measuredPlanCount()
{
    static std::atomic<int> count { 0 };
    return count;
}
} // namespace

void zero(float* x, int n) { zeroAny(x, n); }
void zero(std::int32_t* x, int n) { zeroAny(x, n); }
void zero(std::uint8_t* x, int n) { zeroAny(x, n); }

void fill(float* x, float value, int n)
{
    for (int i = 0; i < n; ++i)
        x[i] = value;
}

// memcpy requires spans that do not overlap; equal pointers are skipped, and partly overlapping
// spans need move().
void copy(const float* source, float* destination, int n)
{
    if (n > 0 && source != destination)
        std::memcpy(destination, source, sizeof(float) * static_cast<size_t>(n));
}

void copy(const std::int32_t* source, std::int32_t* destination, int n)
{
    if (n > 0 && source != destination)
        std::memcpy(destination, source, sizeof(std::int32_t) * static_cast<size_t>(n));
}

void move(const float* source, float* destination, int n)
{
    if (n > 0 && source != destination)
        std::memmove(destination, source, sizeof(float) * static_cast<size_t>(n));
}

// Not for use in place: the second half would read samples already overwritten by the first.
void reverse(const float* source, float* destination, int n)
{
    for (int i = 0; i < n; ++i)
        destination[i] = source[n - 1 - i];
}

// Each value is computed from its index, so rounding does not build up along the ramp. The end
// value offset + n * slope is not written; a following ramp can start there.
void ramp(float* x, int n, float offset, float slope)
{
    for (int i = 0; i < n; ++i)
        x[i] = offset + static_cast<float>(i) * slope;
}

void scale(float* x, float factor, int n)
{
    for (int i = 0; i < n; ++i)
        x[i] *= factor;
}

void scale(const float* source, float factor, float* destination, int n)
{
    for (int i = 0; i < n; ++i)
        destination[i] = source[i] * factor;
}

void addConstant(float* x, float value, int n)
{
    for (int i = 0; i < n; ++i)
        x[i] += value;
}

void subtractFromConstant(float value, float* x, int n)
{
    for (int i = 0; i < n; ++i)
        x[i] = value - x[i];
}

// A divisor of 0 gives infinities or NaN, so callers with a flat input must handle that case
// themselves.
void normalise(const float* source, float offset, float divisor, float* destination, int n)
{
    for (int i = 0; i < n; ++i)
        destination[i] = (source[i] - offset) / divisor;
}

void add(const float* a, const float* b, float* destination, int n)
{
    for (int i = 0; i < n; ++i)
        destination[i] = a[i] + b[i];
}

void addInPlace(const float* source, float* x, int n)
{
    for (int i = 0; i < n; ++i)
        x[i] += source[i];
}

void subtract(const float* a, const float* b, float* destination, int n)
{
    for (int i = 0; i < n; ++i)
        destination[i] = a[i] - b[i];
}

void multiply(const float* a, const float* b, float* destination, int n)
{
    for (int i = 0; i < n; ++i)
        destination[i] = a[i] * b[i];
}

void multiplyInPlace(const float* source, float* x, int n)
{
    for (int i = 0; i < n; ++i)
        x[i] *= source[i];
}

void addProduct(const float* a, const float* b, float* accumulator, int n)
{
    for (int i = 0; i < n; ++i)
        accumulator[i] += a[i] * b[i];
}

void square(const float* source, float* destination, int n)
{
    for (int i = 0; i < n; ++i)
        destination[i] = source[i] * source[i];
}

void squareRoot(float* x, int n)
{
    for (int i = 0; i < n; ++i)
        x[i] = std::sqrt(x[i]);
}

void log10InPlace(float* x, int n)
{
    for (int i = 0; i < n; ++i)
        x[i] = std::log10(x[i]);
}

void magnitude(const float* re, const float* im, float* destination, int n)
{
    int i = 0;
#if defined(__SSE2__)
    // std::sqrt keeps the loop scalar (it may set errno); the spectra of
    // every hop go through here.
    for (; i + 4 <= n; i += 4)
    {
        const __m128 a = _mm_loadu_ps(re + i);
        const __m128 b = _mm_loadu_ps(im + i);
        _mm_storeu_ps(destination + i, _mm_sqrt_ps(_mm_add_ps(_mm_mul_ps(a, a), _mm_mul_ps(b, b))));
    }
#endif
    for (; i < n; ++i)
        destination[i] = std::sqrt(re[i] * re[i] + im[i] * im[i]);
}

void magnitude(const float* pairs, float* destination, int n)
{
    int i = 0;
#if defined(__SSE2__)
    for (; i + 4 <= n; i += 4)
    {
        const __m128 a = _mm_loadu_ps(pairs + 2 * i);
        const __m128 b = _mm_loadu_ps(pairs + 2 * i + 4);
        // a holds re0 im0 re1 im1 and b holds re2 im2 re3 im3; the two shuffles gather re0..re3
        // and im0..im3.
        const __m128 re = _mm_shuffle_ps(a, b, _MM_SHUFFLE(2, 0, 2, 0));
        const __m128 im = _mm_shuffle_ps(a, b, _MM_SHUFFLE(3, 1, 3, 1));
        _mm_storeu_ps(destination + i, _mm_sqrt_ps(_mm_add_ps(_mm_mul_ps(re, re), _mm_mul_ps(im, im))));
    }
#endif
    for (; i < n; ++i)
    {
        const float re = pairs[2 * i], im = pairs[2 * i + 1];
        destination[i] = std::sqrt(re * re + im * im);
    }
}

// NaN fails the comparison and stays NaN here, unlike in clamp().
void floorAt(float* x, float lowest, int n)
{
    for (int i = 0; i < n; ++i)
        x[i] = x[i] < lowest ? lowest : x[i];
}

void clamp(float* x, float lowest, float highest, int n)
{
    for (int i = 0; i < n; ++i)
    {
        // Written so that NaN lands on `lowest`.
        const float v = x[i] > lowest ? x[i] : lowest;
        x[i] = v < highest ? v : highest;
    }
}

void ceilInPlace(float* x, int n)
{
    for (int i = 0; i < n; ++i)
        x[i] = std::ceil(x[i]);
}

// The sign is kept: -1.25 gives -0.25, not 0.75.
void fraction(const float* source, float* destination, int n)
{
    for (int i = 0; i < n; ++i)
        destination[i] = source[i] - std::trunc(source[i]);
}

// In the default rounding mode ties go to the even neighbour, so 2.5 becomes 2 and 3.5 becomes 4.
void toInt32Nearest(const float* source, std::int32_t* destination, int n)
{
    for (int i = 0; i < n; ++i)
        destination[i] = saturateToInt32(std::nearbyint(source[i]));
}

// Drops the fraction on both sides of zero: -2.7 becomes -2.
void toInt32TowardZero(const float* source, std::int32_t* destination, int n)
{
    for (int i = 0; i < n; ++i)
        destination[i] = saturateToInt32(std::trunc(source[i]));
}

void toFloat(const std::int32_t* source, float* destination, int n)
{
    for (int i = 0; i < n; ++i)
        destination[i] = static_cast<float>(source[i]);
}

void toByte(const float* source, std::uint8_t* destination, int n)
{
    for (int i = 0; i < n; ++i)
    {
        const float v = source[i];
        if (!(v > 0.0f))
            destination[i] = 0; // also NaN
        else if (v >= 255.0f)
            destination[i] = 255;
        else
            destination[i] = static_cast<std::uint8_t>(std::nearbyint(v));
    }
}

void addConstantSaturating(std::int32_t* x, std::int32_t value, int n)
{
    for (int i = 0; i < n; ++i)
    {
        // Summed in 64 bits, where two 32-bit values cannot overflow: 2147483647 + 1 is held at
        // 2147483647.
        const std::int64_t sum = static_cast<std::int64_t>(x[i]) + value;
        x[i] = static_cast<std::int32_t>(std::clamp<std::int64_t>(
            sum, std::numeric_limits<std::int32_t>::min(), std::numeric_limits<std::int32_t>::max()));
    }
}

void limitAbove(std::int32_t* x, std::int32_t highest, int n)
{
    for (int i = 0; i < n; ++i)
        x[i] = x[i] > highest ? highest : x[i];
}

void bitXor(const std::uint8_t* a, const std::uint8_t* b, std::uint8_t* destination, int n)
{
    for (int i = 0; i < n; ++i)
        destination[i] = static_cast<std::uint8_t>(a[i] ^ b[i]);
}

void bitAnd(const std::uint8_t* a, const std::uint8_t* b, std::uint8_t* destination, int n)
{
    for (int i = 0; i < n; ++i)
        destination[i] = static_cast<std::uint8_t>(a[i] & b[i]);
}

int countNonZero(const std::uint8_t* x, int n)
{
    int count = 0;
    for (int i = 0; i < n; ++i)
        count += x[i] != 0 ? 1 : 0;
    return count;
}

namespace
{
// Neumaier's compensated summation in double.
class CompensatedSum
{
public:
    // Collects in compensation the low bits that each addition loses, taken from whichever operand
    // is smaller. Adding 1e16, 1 and -1e16 leaves sum at 0 but compensation at 1, so total() gives
    // 1. Compiler options that reorder floating-point arithmetic would cancel the correction.
    void add(double v)
    {
        const double t = sum + v;
        if (std::fabs(sum) >= std::fabs(v))
            compensation += (sum - t) + v;
        else
            compensation += (v - t) + sum;
        sum = t;
    }

    // The correction joins only here; folding it into sum earlier would round it away again.
    float total() const { return static_cast<float>(sum + compensation); }

private:
    double sum = 0.0, compensation = 0.0;
};
} // namespace

float sumAccurate(const float* x, int n)
{
    CompensatedSum sum;
    for (int i = 0; i < n; ++i)
        sum.add(x[i]);
    return sum.total();
}

float dotAccurate(const float* a, const float* b, int n)
{
    // Each product of two floats is exact in double.
    CompensatedSum sum;
    for (int i = 0; i < n; ++i)
        sum.add(static_cast<double>(a[i]) * static_cast<double>(b[i]));
    return sum.total();
}

// Without negative terms nothing cancels, so plain double sums are accurate enough. The four
// chains let additions overlap instead of each waiting for the last.
float sumNonNegative(const float* x, int n)
{
    double a = 0.0, b = 0.0, c = 0.0, d = 0.0; // independent chains
    int i = 0;
    for (; i + 4 <= n; i += 4)
    {
        a += x[i];
        b += x[i + 1];
        c += x[i + 2];
        d += x[i + 3];
    }
    for (; i < n; ++i)
        a += x[i];
    return static_cast<float>((a + b) + (c + d));
}

// NaN fails both comparisons, so a NaN after the first value is ignored while one in first place
// becomes both results. An empty array gives 0 and 0.
Range minMax(const float* x, int n)
{
    if (n <= 0)
        return { 0.0f, 0.0f };
    float lo = x[0], hi = x[0];
    for (int i = 1; i < n; ++i)
    {
        lo = x[i] < lo ? x[i] : lo;
        hi = x[i] > hi ? x[i] : hi;
    }
    return { lo, hi };
}

// Copies the real parts of n (re, im) pairs to destination and finds their range in the same pass.
// The results match minMax() on the copied values, which the last check ensures by falling back to
// it.
Range realParts(const float* pairs, float* destination, int n)
{
    if (n <= 0)
        return { 0.0f, 0.0f };
    int i = 0;
    float lo = std::numeric_limits<float>::infinity(), hi = -lo;
#if defined(__SSE2__)
    // min/max of a lane keep the old value when the new one is NaN, as the
    // scalar comparisons do.
    __m128 low = _mm_set1_ps(lo), high = _mm_set1_ps(hi);
    for (; i + 4 <= n; i += 4)
    {
        const __m128 a = _mm_loadu_ps(pairs + 2 * i);
        const __m128 b = _mm_loadu_ps(pairs + 2 * i + 4);
        const __m128 re = _mm_shuffle_ps(a, b, _MM_SHUFFLE(2, 0, 2, 0));
        _mm_storeu_ps(destination + i, re);
        // The operand order matters: these instructions return the second operand when either is
        // NaN, so the running value must come second.
        low = _mm_min_ps(re, low);
        high = _mm_max_ps(re, high);
    }
    alignas(16) float lanes[8];
    _mm_store_ps(lanes, low);
    _mm_store_ps(lanes + 4, high);
    for (int j = 0; j < 4; ++j)
    {
        lo = lanes[j] < lo ? lanes[j] : lo;
        hi = lanes[4 + j] > hi ? lanes[4 + j] : hi;
    }
#endif
    for (; i < n; ++i)
    {
        const float v = pairs[2 * i];
        destination[i] = v;
        lo = v < lo ? v : lo;
        hi = v > hi ? v : hi;
    }
    // A NaN first value stays, as in minMax; so do values nothing compared
    // against (infinities).
    if (destination[0] != destination[0] || !(lo <= hi))
        return minMax(destination, n);
    return { lo, hi };
}

namespace
{
// The first index of the least (or, with `Greater`, the greatest) value of
// lanes that each kept their first best; lanes with index -1 or a NaN value
// saw none.
template <bool Greater>
Extremum bestOfLanes(const float* values, const std::int32_t* indices, int lanes, Extremum best)
{
    for (int j = 0; j < lanes; ++j)
    {
        // A lane that never took a value still has index -1 and must not compete with its starting
        // infinity.
        if (indices[j] < 0 || values[j] != values[j])
            continue;
        const bool better = Greater ? values[j] > best.value : values[j] < best.value;
        // Lanes interleave the array, so equal values need the index to decide: if lane 0 holds
        // index 4 and lane 1 index 1, index 1 wins.
        if (best.index < 0 || better || (values[j] == best.value && indices[j] < best.index))
            best = { values[j], indices[j] };
    }
    return best;
}

// minimumAt (or, with `Greater`, maximumAt) of the values over [begin, end),
// its index counted from the array's start. With `Normalise` the values are
// (source - offset) / divisor, written to destination on the way.
template <bool Greater, bool Normalise>
Extremum findExtremum(const float* source, float offset, float divisor, float* destination, int begin, int end)
{
    // An empty range is reported by index -1, which callers must check before using it.
    if (begin >= end)
        return { 0.0f, -1 };
    Extremum best { 0.0f, -1 };
    int i = begin;
#if defined(__SSE2__)
    if (end - begin >= 4)
    {
        const __m128 o = _mm_set1_ps(offset), d = _mm_set1_ps(divisor);
        // Starts at the worst possible value, so a lane's first finite value replaces it.
        __m128 value = _mm_set1_ps(Greater ? -std::numeric_limits<float>::infinity()
                                           : std::numeric_limits<float>::infinity());
        __m128i index = _mm_set1_epi32(-1);
        __m128i at = _mm_setr_epi32(i, i + 1, i + 2, i + 3);
        const __m128i four = _mm_set1_epi32(4);
        for (; i + 4 <= end; i += 4)
        {
            __m128 v = _mm_loadu_ps(source + i);
            if (Normalise)
            {
                v = _mm_div_ps(_mm_sub_ps(v, o), d);
                _mm_storeu_ps(destination + i, v);
            }
            // Strictly better only: each lane keeps its first best, and NaN
            // never compares.
            const __m128 better = Greater ? _mm_cmpgt_ps(v, value) : _mm_cmplt_ps(v, value);
            // SSE2 has no blend instruction; the mask picks the new value where it is better and
            // the old one elsewhere. The index below goes through the same mask, so the pair stays
            // matched.
            value = _mm_or_ps(_mm_and_ps(better, v), _mm_andnot_ps(better, value));
            const __m128i take = _mm_castps_si128(better);
            index = _mm_or_si128(_mm_and_si128(take, at), _mm_andnot_si128(take, index));
            at = _mm_add_epi32(at, four);
        }
        alignas(16) float values[4];
        alignas(16) std::int32_t indices[4];
        _mm_store_ps(values, value);
        _mm_store_si128(reinterpret_cast<__m128i*>(indices), index);
        best = bestOfLanes<Greater>(values, indices, 4, best);
    }
#endif
    // Takes the values left after the groups of four, or all of them without SSE2. For the minimum
    // of 3, 1, 1, 5, 0 the lanes yield index 1, then this loop moves to index 4.
    for (; i < end; ++i)
    {
        float v = source[i];
        if (Normalise)
        {
            v = (v - offset) / divisor;
            destination[i] = v;
        }
        const std::int32_t here = i;
        best = bestOfLanes<Greater>(&v, &here, 1, best);
    }
    // The plain search starts from the first value: a NaN there stays, and
    // so does a first value nothing beats (an infinity).
    const float first = Normalise ? destination[begin] : source[begin];
    if (first != first || best.index < 0)
        return { first, begin };
    return best;
}
} // namespace

// Without Normalise the offset, divisor and destination are not used, so the null pointer is never
// written through. Ties give the first index.
Extremum minimumAt(const float* x, int n) { return findExtremum<false, false>(x, 0.0f, 1.0f, nullptr, 0, n); }

Extremum maximumAt(const float* x, int n) { return findExtremum<true, false>(x, 0.0f, 1.0f, nullptr, 0, n); }

// Covers the array in three adjacent parts: the minimum is sought before minimumEnd, the maximum
// from maximumBegin on, and the part between is only normalised. All of destination[0..n) is
// written, and both indices count from the array's start.
Extrema normaliseFindingExtrema(const float* source, float offset, float divisor, float* destination, int n,
                                int minimumEnd, int maximumBegin)
{
    n = std::max(n, 0);
    minimumEnd = std::clamp(minimumEnd, 0, n);
    // Keeps the parts from overlapping, so that each value is normalised once even when source and
    // destination are the same array. With n = 100, minimumEnd 30 and maximumBegin 20, the maximum
    // search starts at 30.
    maximumBegin = std::clamp(maximumBegin, minimumEnd, n);
    Extrema found;
    found.minimum = findExtremum<false, true>(source, offset, divisor, destination, 0, minimumEnd);
    normalise(source + minimumEnd, offset, divisor, destination + minimumEnd, maximumBegin - minimumEnd);
    found.maximum = findExtremum<true, true>(source, offset, divisor, destination, maximumBegin, n);
    return found;
}

// The window is symmetric, with n - 1 steps from end to end: five points get 0.08, 0.54, 1, 0.54,
// 0.08. Below three points the data stays unweighted, which also avoids a division by zero at n =
// 1.
void multiplyHamming(float* x, int n)
{
    if (n < 3)
        return;
    const double step = twoPi / static_cast<double>(n - 1);
    for (int i = 0; i < n; ++i)
        x[i] *= static_cast<float>(0.54 - 0.46 * std::cos(step * i));
}

// Symmetric with zero ends: five points get 0, 0.5, 1, 0.5, 0. Fewer than three are left as they
// are, since two would both become 0.
void multiplyHann(float* x, int n)
{
    if (n < 3)
        return;
    // cos(step * i) by rotation in double rather than a library call per
    // sample: every grain of the shifter is windowed. The rotation's error
    // stays far below float resolution over the longest grains.
    const double step = twoPi / static_cast<double>(n - 1);
    const double c1 = std::cos(step), s1 = std::sin(step);
    double c = 1.0, s = 0.0;
    for (int i = 0; i < n; ++i)
    {
        x[i] *= static_cast<float>(0.5 - 0.5 * c);
        // The new cosine is held back because the sine's update still needs the old one.
        const double next = c * c1 - s * s1;
        s = s * c1 + c * s1;
        c = next;
    }
}

// Spreads n samples over n * factor slots: two samples a and b with factor 3 and phase 1 give 0 a
// 0 0 b 0. The destination is zeroed first, so it must not overlap the source.
void zeroInsert(const float* source, int n, float* destination, int factor, int phase)
{
    if (n <= 0 || factor <= 0)
        return;
    zero(destination, n * factor);
    phase = std::clamp(phase, 0, factor - 1);
    for (int k = 0; k < n; ++k)
        destination[k * factor + phase] = source[k];
}

// taps holds three feed-forward coefficients, then three feedback ones. All are divided by
// taps[3], the weight of the current output, which must not be 0.
Biquad::Biquad(const float taps[6])
    : b0(taps[0] / taps[3]), b1(taps[1] / taps[3]), b2(taps[2] / taps[3]),
      a1(taps[4] / taps[3]), a2(taps[5] / taps[3])
{
}

// Computes y from the current input and the last two inputs and outputs. The history is loaded at
// the start and stored at the end, so a stream may be split into blocks of any size with the same
// result. Each input is read before its output is written, so source and destination may be the
// same array.
void Biquad::process(const float* source, float* destination, int n)
{
    float xm1 = x1, xm2 = x2, ym1 = y1, ym2 = y2;
    for (int k = 0; k < n; ++k)
    {
        const float x = source[k];
        const float y = b0 * x + b1 * xm1 + b2 * xm2 - a1 * ym1 - a2 * ym2;
        xm2 = xm1;
        xm1 = x;
        ym2 = ym1;
        ym1 = y;
        destination[k] = y;
    }
    x1 = xm1;
    x2 = xm2;
    y1 = ym1;
    y2 = ym2;
}

// Clears the history but keeps the coefficients, for starting on an unrelated signal.
void Biquad::resetState() { x1 = x2 = y1 = y2 = 0.0f; }

// Out-of-place plans between the object's own arrays. Swapping real and
// imaginary parts of input and output gives the inverse from a forward plan.
struct SplitFft::Plans
{
    float* inRe = nullptr;
    float* inIm = nullptr;
    float* outRe = nullptr;
    float* outIm = nullptr;
    fftwf_plan forward = nullptr;
    fftwf_plan inverse = nullptr;

    // The caller must hold plannerMutex, since destroying a plan touches planner state. A plan
    // that was never made is skipped, so this also serves a half-built object.
    void destroy()
    {
        for (fftwf_plan plan : { forward, inverse })
            if (plan != nullptr)
                fftwf_destroy_plan(plan);
        fftwf_free(inRe); // the one block of all four arrays
    }
};

namespace
{
float* allocateReals(int n)
{
    // Asks for at least one element, so that a null pointer can only mean failure. FFTW's
    // allocator provides the alignment its SIMD code wants.
    float* p = fftwf_alloc_real(static_cast<size_t>(std::max(n, 1)));
    if (p == nullptr)
        throw std::bad_alloc();
    zero(p, n);
    return p;
}

// Asks for the measured plan first (free when measurePlans has made it),
// then estimates. Runs under plannerMutex.
template <typename MakePlan>
fftwf_plan planFast(MakePlan makePlan, bool& measured)
{
    // With FFTW_WISDOM_ONLY the planner returns null instead of starting a measurement, so
    // constructing a transform never waits for one.
    if (fftwf_plan plan = makePlan(FFTW_MEASURE | FFTW_WISDOM_ONLY))
    {
        measured = true;
        return plan;
    }
    measured = false;
    return makePlan(FFTW_ESTIMATE);
}

// Leaves behind only wisdom: the plan is destroyed once made. The mutex is held throughout the
// measurement, so creating or destroying a transform on another thread waits until it ends. Only
// new measurements are counted.
template <typename MakePlan>
void measure(MakePlan makePlan)
{
    // FFTW keeps what it measured as wisdom (no time limit: a search cut
    // short is not kept). Already measured problems return at once.
    std::lock_guard<std::mutex> lock(plannerMutex());
    if (fftwf_plan known = makePlan(FFTW_MEASURE | FFTW_WISDOM_ONLY))
    {
        fftwf_destroy_plan(known);
        return;
    }
    if (fftwf_plan plan = makePlan(FFTW_MEASURE))
    {
        fftwf_destroy_plan(plan);
        measuredPlanCount().fetch_add(1, std::memory_order_relaxed);
    }
}

// One dimension with stride 1 and no batch dimensions. The guru split interface has no direction
// argument and transforms forwards, so the inverse has to come from swapped arrays.
fftwf_plan planSplit(int size, float* inRe, float* inIm, float* outRe, float* outIm, unsigned flags)
{
    fftwf_iodim dim { size, 1, 1 };
    return fftwf_plan_guru_split_dft(1, &dim, 0, nullptr, inRe, inIm, outRe, outIm, flags);
}

} // namespace

SplitFft::SplitFft(int fftOrder) : SplitFft(fftOrder, nullptr, nullptr) {}

// The destructor does not run when this constructor throws, so each failure path releases what
// exists by then: only the Plans object if the allocation failed, the plans and arrays as well if
// planning did.
SplitFft::SplitFft(int fftOrder, float*, float*) : order(fftOrder), size(1 << fftOrder), plans(new Plans())
{
    std::lock_guard<std::mutex> lock(plannerMutex());
    Plans& p = *plans;
    try
    {
        // One block, so that FFTW's wisdom (which holds the distances between
        // split arrays) applies to every object of a size.
        p.inRe = allocateReals(4 * size);
        p.inIm = p.inRe + size;
        p.outRe = p.inRe + 2 * size;
        p.outIm = p.inRe + 3 * size;
    }
    catch (...)
    {
        delete plans;
        throw;
    }
    bool measured = false;
    p.forward = planFast([&](unsigned flags) { return planSplit(size, p.inRe, p.inIm, p.outRe, p.outIm, flags); },
                         measured);
    // Exchanging real and imaginary parts on both sides turns the forward transform into the
    // inverse. Neither direction is scaled, so forward() followed by inverse() multiplies the data
    // by size: by 8 for order 3.
    p.inverse = planFast([&](unsigned flags) { return planSplit(size, p.inIm, p.inRe, p.outIm, p.outRe, flags); },
                         measured);
    if (p.forward == nullptr || p.inverse == nullptr)
    {
        p.destroy();
        delete plans;
        throw std::bad_alloc();
    }
}

SplitFft::~SplitFft()
{
    std::lock_guard<std::mutex> lock(plannerMutex());
    plans->destroy();
    delete plans;
}

// Works in place for the caller by way of the object's own arrays, to which the plans are bound.
// Although const, it overwrites those arrays, so two threads must not run the same object at once.
// No lock is needed, because FFTW allows execution alongside planning.
void SplitFft::run(bool isForward, float* re, float* im) const
{
    Plans& p = *plans;
    copy(re, p.inRe, size);
    copy(im, p.inIm, size);
    fftwf_execute(isForward ? p.forward : p.inverse);
    copy(p.outRe, re, size);
    copy(p.outIm, im, size);
}

void SplitFft::forward(float* re, float* im) const { run(true, re, im); }
void SplitFft::inverse(float* re, float* im) const { run(false, re, im); }

// Reads the input array and writes the bins, without locking. The input survives, which
// PowerSpectrum::transform() relies on: it rewrites only the first windowSize samples and expects
// the zero tail to remain.
void RealFft::execute() const { fftwf_execute(static_cast<fftwf_plan>(plan)); }

namespace
{
// FFTW's wisdom holds the arrays' alignment and whether they overlap, so the
// arrays of a transform are laid out in one block, the same way for the
// measurement and for every later plan: the input, then the bins on a
// 64-byte boundary.
struct RealFftLayout
{
    // Rounds the input up to whole groups of 16 floats, or 64 bytes, then adds size / 2 + 1
    // complex bins: size 1024 needs 1024 + 1026 floats. The initialisers depend on offset, block,
    // in and out being declared in this order. There is no destructor, so whoever builds a layout
    // must free the block.
    explicit RealFftLayout(int size)
        : offset((size + 15) / 16 * 16), block(allocateReals(offset + 2 * (size / 2 + 1))), in(block),
          out(block + offset)
    {
    }

    int offset;
    float* block;
    float *in, *out;
};

fftwf_plan planReal(int size, float* in, float* out, unsigned flags)
{
    // The flag belongs to the problem FFTW looks up, so it is added here, for measuring and for
    // later planning alike.
    return fftwf_plan_dft_r2c_1d(size, in, reinterpret_cast<fftwf_complex*>(out), flags | FFTW_PRESERVE_INPUT);
}
} // namespace

RealFft::RealFft(int order) : size(1 << order)
{
    std::lock_guard<std::mutex> lock(plannerMutex());
    const RealFftLayout layout(size);
    in = layout.in;
    // From here the object owns the block through in, which is its start.
    out = layout.out;
    plan = planFast([&](unsigned flags) { return planReal(size, in, out, flags); }, measured);
    if (plan == nullptr)
    {
        fftwf_free(in);
        throw std::bad_alloc();
    }
    zero(in, size); // planning may have written the arrays
}

RealFft::~RealFft()
{
    {
        // The lock covers only the plan; freeing the arrays does not touch the planner.
        std::lock_guard<std::mutex> lock(plannerMutex());
        fftwf_destroy_plan(static_cast<fftwf_plan>(plan));
    }
    fftwf_free(in); // the one block of both arrays
}

// Measures on a temporary block because FFTW_MEASURE overwrites the arrays. Using the same layout
// as the constructor is what lets a later RealFft of this order find the result.
void RealFft::measurePlans(int order)
{
    const int size = 1 << order;
    const RealFftLayout layout(size);
    measure([&](unsigned flags) { return planReal(size, layout.in, layout.out, flags); });
    fftwf_free(layout.block);
}

} // namespace sig

// ---- measured FFT plans kept between runs --------------------------------

namespace sig
{

namespace
{
// The first line of the exported text; importPlans() refuses any other, so changing it discards
// plans saved earlier.
constexpr const char* planHeader = "tessivox-fft-plans 1";

// FNV-1a: enough to tell a damaged file from a whole one.
std::uint64_t checksum(const char* data, size_t n)
{
    std::uint64_t h = 14695981039346656037ull;
    for (size_t i = 0; i < n; ++i)
    {
        // Through unsigned char, since a negative char would be sign-extended and flip the upper
        // 56 bits as well.
        h ^= static_cast<unsigned char>(data[i]);
        h *= 1099511628211ull;
    }
    return h;
}

// The FFTW build: its version, compiler and codelet set, as FFTW tells them.
std::string fftwBuild()
{
    std::string build = std::string(fftwf_version) + " " + fftwf_cc + " " + fftwf_codelet_optim;
    // The build description must stay on one line, because importPlans() splits the text at
    // newlines.
    for (char& c : build)
        if (c == '\n' || c == '\r')
            c = ' ';
    return build;
}

std::string hex(std::uint64_t v)
{
    static const char digits[] = "0123456789abcdef";
    std::string s(16, '0');
    // Fills from the last digit backwards and keeps leading zeros, giving the fixed 16 characters
    // that importPlans() expects: 255 ends in ff after fourteen zeros.
    for (int i = 15; i >= 0; --i, v >>= 4)
        s[static_cast<size_t>(i)] = digits[v & 15];
    return s;
}
} // namespace

// Writes three lines (header, FFTW build, then length and checksum) followed by the wisdom text
// itself. The lock covers only FFTW's export; the checksum works on the copy. The result is empty
// if FFTW cannot produce the text.
std::string exportPlans()
{
    std::string wisdom;
    {
        std::lock_guard<std::mutex> lock(plannerMutex());
        char* text = fftwf_export_wisdom_to_string();
        if (text == nullptr)
            return {};
        wisdom = text;
        // FFTW hands over a malloc'ed string, so it is released with free rather than fftwf_free,
        // after the copy is made.
        std::free(text);
    }
    return std::string(planHeader) + "\n" + fftwBuild() + "\n" + std::to_string(wisdom.size()) + " "
           + hex(checksum(wisdom.data(), wisdom.size())) + "\n" + wisdom;
}

// Checks the whole text before FFTW sees any of it, and returns false at the first mismatch with
// the planner untouched. On success, transforms constructed afterwards can use the imported
// measurements; existing ones keep their plans.
bool importPlans(const std::string& text)
{
    // Header, build and the length-and-checksum line, each ended by a newline.
    size_t at = 0;
    std::string lines[3];
    for (auto& line : lines)
    {
        const size_t end = text.find('\n', at);
        if (end == std::string::npos)
            return false;
        line = text.substr(at, end - at);
        at = end + 1;
    }
    // Measurements depend on the FFTW build, so a text from another version, compiler or codelet
    // set is refused.
    if (lines[0] != planHeader || lines[1] != fftwBuild())
        return false;
    const size_t space = lines[2].find(' ');
    // Allows 1 to 12 digits before the space and exactly 16 characters after it. The digit limit
    // keeps the length below 10^12, within a 64-bit size_t.
    if (space == std::string::npos || space == 0 || space > 12 || lines[2].size() - space - 1 != 16)
        return false;
    size_t length = 0;
    // Parsed by hand so that signs, spaces and other characters are rejected: 120 builds up as 1,
    // 12, 120.
    for (size_t i = 0; i < space; ++i)
    {
        const char c = lines[2][i];
        if (c < '0' || c > '9')
            return false;
        length = length * 10 + static_cast<size_t>(c - '0');
    }
    // The wisdom must fill the rest exactly, so both a cut-off text and one with extra bytes fail
    // before the checksum is computed.
    if (length == 0 || text.size() - at != length)
        return false;
    const std::string wisdom = text.substr(at);
    if (lines[2].substr(space + 1) != hex(checksum(wisdom.data(), wisdom.size())))
        return false;
    // FFTW leaves its plans as they were when it refuses the text.
    std::lock_guard<std::mutex> lock(plannerMutex());
    return fftwf_import_wisdom_from_string(wisdom.c_str()) != 0;
}

// Counts the measurements made in this process; imported plans do not add to it and forgetPlans()
// does not reset it. A caller can compare two readings to see whether there is anything new to
// export.
int plansMeasured() { return measuredPlanCount().load(std::memory_order_relaxed); }

// Drops the wisdom but no plan in use: existing transforms keep working, while later ones get
// estimated plans until something is measured or imported again.
void forgetPlans()
{
    std::lock_guard<std::mutex> lock(plannerMutex());
    fftwf_forget_wisdom();
}

} // namespace sig
