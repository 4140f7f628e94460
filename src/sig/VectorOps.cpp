/*
 * Loops over plain arrays: elementwise arithmetic, conversions, reductions, extremum searches,
 * windows and zero insertion, with nothing kept between calls. Where SSE2 is compiled in,
 * magnitude, realParts and findExtremum take four values a step with unaligned loads, and a scalar
 * loop finishes the remainder, or does the whole range without SSE2. Both float-to-int conversions
 * round first and then pass through saturateToInt32, and both accurate sums feed CompensatedSum.
 * The position searches share findExtremum, which gathers its candidates through bestOfLanes, so
 * vector and scalar parts follow one tie rule.
 */
#include "sig/VectorOps.h"

#if defined(__SSE2__)
#include <emmintrin.h>
#endif

#include <algorithm>
#include <cmath>
#include <cstring>
#include <limits>

namespace sig
{

namespace
{
constexpr double twoPi = 6.283185307179586476925286766559;

// 2^31 as a float: the first value above the int32 range.
constexpr float int32Limit = 2147483648.0f;

// Expects a value already rounded to an integer. Casting NaN or an out-of-range float to int32 is
// undefined in C++, so the tests must all come before the cast.
std::int32_t saturateToInt32(float rounded)
{
    // Only NaN differs from itself; it would fail both range comparisons below and reach the cast.
    if (rounded != rounded)
        return 0;
    // The largest float below 2^31 is 2147483520, so whatever passes this test fits.
    if (rounded >= int32Limit)
        return std::numeric_limits<std::int32_t>::max();
    // Strict, because -2^31 is itself a valid int32 and may go through the cast; the next float
    // down, -2147483904, saturates.
    if (rounded < -int32Limit)
        return std::numeric_limits<std::int32_t>::min();
    return static_cast<std::int32_t>(rounded);
}

template <typename T>
void zeroAny(T* x, int n)
{
    // Without this test a negative n would become a huge size_t. Zero bytes read as 0 for the
    // integer types and as +0.0 for float.
    if (n > 0)
        std::memset(x, 0, sizeof(T) * static_cast<size_t>(n));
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

void copy(const float* source, float* destination, int n)
{
    // memcpy is undefined on overlapping ranges, a copy onto itself included, so equal pointers
    // skip the call.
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

void ramp(float* x, int n, float offset, float slope)
{
    // Each value comes from its index rather than from adding slope repeatedly, so rounding errors
    // do not build up along the ramp.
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

void subtractFromConstant(float value, float* x, int n)
{
    for (int i = 0; i < n; ++i)
        x[i] = value - x[i];
}

void normalise(const float* source, float offset, float divisor, float* destination, int n)
{
    // Same subtraction and division as in findExtremum, so the stretches of
    // normaliseFindingExtrema come out alike; multiplying by a reciprocal here could round
    // differently.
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
    // Takes what the vector loop left: with n = 10 that loop stops at i = 8, leaving elements 8
    // and 9.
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
        // With a = r0 i0 r1 i1 and b = r2 i2 r3 i3, lanes 0 and 2 of each give r0 r1 r2 r3, and
        // lanes 1 and 3 give i0 i1 i2 i3.
        const __m128 re = _mm_shuffle_ps(a, b, _MM_SHUFFLE(2, 0, 2, 0));
        const __m128 im = _mm_shuffle_ps(a, b, _MM_SHUFFLE(3, 1, 3, 1));
        // Writes at i never pass the reads at 2 * i, so destination may start at pairs itself.
        _mm_storeu_ps(destination + i, _mm_sqrt_ps(_mm_add_ps(_mm_mul_ps(re, re), _mm_mul_ps(im, im))));
    }
#endif
    for (; i < n; ++i)
    {
        const float re = pairs[2 * i], im = pairs[2 * i + 1];
        destination[i] = std::sqrt(re * re + im * im);
    }
}

void clamp(float* x, float lowest, float highest, int n)
{
    for (int i = 0; i < n; ++i)
    {
        // Written so that NaN lands on `lowest`.
        const float v = x[i] > lowest ? x[i] : lowest;
        // If lowest is above highest, this second comparison decides and the element becomes
        // highest.
        x[i] = v < highest ? v : highest;
    }
}

void fraction(const float* source, float* destination, int n)
{
    // The result keeps the sign of the source: -1.25 gives -0.25, not 0.75.
    for (int i = 0; i < n; ++i)
        destination[i] = source[i] - std::trunc(source[i]);
}

void toInt32Nearest(const float* source, std::int32_t* destination, int n)
{
    // nearbyint follows the current rounding mode; under the default one 2.5 gives 2 and 3.5 gives
    // 4.
    for (int i = 0; i < n; ++i)
        destination[i] = saturateToInt32(std::nearbyint(source[i]));
}

void toInt32TowardZero(const float* source, std::int32_t* destination, int n)
{
    for (int i = 0; i < n; ++i)
        destination[i] = saturateToInt32(std::trunc(source[i]));
}

void toFloat(const std::int32_t* source, float* destination, int n)
{
    // Integers beyond 2^24 in magnitude may be rounded: 16777217 becomes 16777216.
    for (int i = 0; i < n; ++i)
        destination[i] = static_cast<float>(source[i]);
}

void addConstantSaturating(std::int32_t* x, std::int32_t value, int n)
{
    for (int i = 0; i < n; ++i)
    {
        // Summed in 64 bits because int32 overflow is undefined: 2147483647 + 1 gives 2147483648
        // here, which the clamp brings back to 2147483647.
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

namespace
{
// Neumaier's compensated summation in double.
class CompensatedSum
{
public:
    // Recovers the low bits that sum + v rounds away, taking them from the smaller operand. With
    // sum = 1e16 and v = 1, t stays 1e16 and (sum - t) + v puts the lost 1 into compensation. This
    // relies on the written order of operations: a compiler allowed to reassociate could reduce
    // the correction to zero.
    void add(double v)
    {
        const double t = sum + v;
        if (std::fabs(sum) >= std::fabs(v))
            compensation += (sum - t) + v;
        else
            compensation += (v - t) + sum;
        sum = t;
    }

    // The correction joins only here, at the end; folded into sum earlier, it could be rounded
    // away again.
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
    // Two 24-bit significands multiply to at most 48 bits, within the 53 of a double, so only the
    // summing can round.
    for (int i = 0; i < n; ++i)
        sum.add(static_cast<double>(a[i]) * static_cast<double>(b[i]));
    return sum.total();
}

float sumNonNegative(const float* x, int n)
{
    // Each addition has to wait for the previous one into the same variable; four separate totals
    // let the processor overlap them.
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

Range minMax(const float* x, int n)
{
    if (n <= 0)
        return { 0.0f, 0.0f };
    float lo = x[0], hi = x[0];
    // Comparisons with NaN are false, so a later NaN is passed over, while a NaN in x[0] stays as
    // both results.
    for (int i = 1; i < n; ++i)
    {
        lo = x[i] < lo ? x[i] : lo;
        hi = x[i] > hi ? x[i] : hi;
    }
    return { lo, hi };
}

Range realParts(const float* pairs, float* destination, int n)
{
    if (n <= 0)
        return { 0.0f, 0.0f };
    int i = 0;
    // Inverted limits, so that the first finite value replaces both.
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
    // Folds the four lane results into lo and hi, from which the scalar loop carries on.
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
        if (indices[j] < 0 || values[j] != values[j])
            continue;
        const bool better = Greater ? values[j] > best.value : values[j] < best.value;
        // The first candidate is taken whatever its value, since best.value means nothing while
        // the index is -1. Ties go to the lower index because lanes interleave: with equal values
        // at 4 (lane 0) and 1 (lane 1), lane 0 is seen first, yet 1 must win.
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
    if (begin >= end)
        return { 0.0f, -1 };
    Extremum best { 0.0f, -1 };
    int i = begin;
#if defined(__SSE2__)
    if (end - begin >= 4)
    {
        const __m128 o = _mm_set1_ps(offset), d = _mm_set1_ps(divisor);
        __m128 value = _mm_set1_ps(Greater ? -std::numeric_limits<float>::infinity()
                                           : std::numeric_limits<float>::infinity());
        __m128i index = _mm_set1_epi32(-1);
        // The array index held by each lane, moved on by four per step; lane 0 sees begin, begin +
        // 4 and so on.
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
            // A comparison mask is all ones or all zeros per lane, so and, andnot and or pick v
            // where it is better and the old value elsewhere. The same mask then picks the index,
            // keeping the two in step.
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
    for (; i < end; ++i)
    {
        float v = source[i];
        if (Normalise)
        {
            v = (v - offset) / divisor;
            destination[i] = v;
        }
        const std::int32_t here = i;
        // Each leftover value goes in as a single lane. Its index is above those already seen, so
        // an equal value does not displace an earlier best.
        best = bestOfLanes<Greater>(&v, &here, 1, best);
    }
    // The plain search starts from the first value: a NaN there stays, and
    // so does a first value nothing beats (an infinity).
    const float first = Normalise ? destination[begin] : source[begin];
    // When normalising, first is read from destination, as an in-place run has already overwritten
    // source[begin].
    if (first != first || best.index < 0)
        return { first, begin };
    return best;
}
} // namespace

// Without Normalise the offset and divisor have no effect and the null destination is never
// touched.
Extremum minimumAt(const float* x, int n) { return findExtremum<false, false>(x, 0.0f, 1.0f, nullptr, 0, n); }

Extremum maximumAt(const float* x, int n) { return findExtremum<true, false>(x, 0.0f, 1.0f, nullptr, 0, n); }

Extrema normaliseFindingExtrema(const float* source, float offset, float divisor, float* destination, int n,
                                int minimumEnd, int maximumBegin)
{
    // The clamps must run in this order, since each uses the one before as a bound. Keeping
    // maximumBegin at or above minimumEnd stops the stretches from overlapping, which would
    // normalise elements twice when working in place.
    n = std::max(n, 0);
    minimumEnd = std::clamp(minimumEnd, 0, n);
    maximumBegin = std::clamp(maximumBegin, minimumEnd, n);
    Extrema found;
    // Three adjoining stretches cover the array once: with n = 10, minimumEnd = 4 and maximumBegin
    // = 6, the minimum is sought in 0..3, 4..5 are only normalised, and the maximum is sought in
    // 6..9. An empty search stretch yields index -1.
    found.minimum = findExtremum<false, true>(source, offset, divisor, destination, 0, minimumEnd);
    normalise(source + minimumEnd, offset, divisor, destination + minimumEnd, maximumBegin - minimumEnd);
    found.maximum = findExtremum<true, true>(source, offset, divisor, destination, maximumBegin, n);
    return found;
}

void multiplyHamming(float* x, int n)
{
    if (n < 3)
        return;
    // Dividing by n - 1 puts the ends of the cosine on the first and last samples: n = 5 gives
    // weights 0.08, 0.54, 1, 0.54, 0.08. The early return also keeps n = 1 from dividing by zero.
    const double step = twoPi / static_cast<double>(n - 1);
    for (int i = 0; i < n; ++i)
        x[i] *= static_cast<float>(0.54 - 0.46 * std::cos(step * i));
}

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
        // Angle addition moves (c, s) on by one step. The new cosine waits in next because the
        // sine update still needs the old c.
        const double next = c * c1 - s * s1;
        s = s * c1 + c * s1;
        c = next;
    }
}

void zeroInsert(const float* source, int n, float* destination, int factor, int phase)
{
    if (n <= 0 || factor <= 0)
        return;
    zero(destination, n * factor);
    // Keeps the last write, at (n - 1) * factor + phase, inside the n * factor samples. For
    // example, factor 2 and phase 1 turn a, b, c into 0, a, 0, b, 0, c.
    phase = std::clamp(phase, 0, factor - 1);
    for (int k = 0; k < n; ++k)
        destination[k * factor + phase] = source[k];
}

} // namespace sig
