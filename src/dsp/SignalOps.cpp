#include "dsp/SignalOps.h"

#include <fftw3.h>

#include <algorithm>
#include <cmath>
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
    if (n > 0)
        std::memset(x, 0, sizeof(T) * static_cast<size_t>(n));
}

// FFTW's planner keeps process-wide state and is not thread-safe.
std::mutex& plannerMutex()
{
    static std::mutex mutex;
    return mutex;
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

void reverse(const float* source, float* destination, int n)
{
    for (int i = 0; i < n; ++i)
        destination[i] = source[n - 1 - i];
}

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
    for (int i = 0; i < n; ++i)
        destination[i] = std::sqrt(re[i] * re[i] + im[i] * im[i]);
}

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

void fraction(const float* source, float* destination, int n)
{
    for (int i = 0; i < n; ++i)
        destination[i] = source[i] - std::trunc(source[i]);
}

void toInt32Nearest(const float* source, std::int32_t* destination, int n)
{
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
    void add(double v)
    {
        const double t = sum + v;
        if (std::fabs(sum) >= std::fabs(v))
            compensation += (sum - t) + v;
        else
            compensation += (v - t) + sum;
        sum = t;
    }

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

Extremum minimumAt(const float* x, int n)
{
    if (n <= 0)
        return { 0.0f, -1 };
    Extremum e { x[0], 0 };
    for (int i = 1; i < n; ++i)
        if (x[i] < e.value)
            e = { x[i], i };
    return e;
}

Extremum maximumAt(const float* x, int n)
{
    if (n <= 0)
        return { 0.0f, -1 };
    Extremum e { x[0], 0 };
    for (int i = 1; i < n; ++i)
        if (x[i] > e.value)
            e = { x[i], i };
    return e;
}

void multiplyHamming(float* x, int n)
{
    if (n < 3)
        return;
    const double step = twoPi / static_cast<double>(n - 1);
    for (int i = 0; i < n; ++i)
        x[i] *= static_cast<float>(0.54 - 0.46 * std::cos(step * i));
}

void multiplyHann(float* x, int n)
{
    if (n < 3)
        return;
    const double step = twoPi / static_cast<double>(n - 1);
    for (int i = 0; i < n; ++i)
        x[i] *= static_cast<float>(0.5 - 0.5 * std::cos(step * i));
}

void zeroInsert(const float* source, int n, float* destination, int factor, int phase)
{
    if (n <= 0 || factor <= 0)
        return;
    zero(destination, n * factor);
    phase = std::clamp(phase, 0, factor - 1);
    for (int k = 0; k < n; ++k)
        destination[k * factor + phase] = source[k];
}

Biquad::Biquad(const float taps[6])
    : b0(taps[0] / taps[3]), b1(taps[1] / taps[3]), b2(taps[2] / taps[3]),
      a1(taps[4] / taps[3]), a2(taps[5] / taps[3])
{
}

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

void Biquad::resetState() { x1 = x2 = y1 = y2 = 0.0f; }

// Plans for the bound arrays (when given) and for the internal arrays that
// carry every other pair. The split interface computes the forward transform;
// swapping real and imaginary parts gives the inverse, which needs its own
// plan because the plan depends on the imaginary array's offset from the real.
struct SplitFft::Plans
{
    float* ownRe = nullptr;
    float* ownIm = nullptr;
    fftwf_plan ownForward = nullptr;
    fftwf_plan ownInverse = nullptr;
    float* boundRe = nullptr;
    float* boundIm = nullptr;
    fftwf_plan boundForward = nullptr;
    fftwf_plan boundInverse = nullptr;

    void destroy()
    {
        for (fftwf_plan plan : { ownForward, ownInverse, boundForward, boundInverse })
            if (plan != nullptr)
                fftwf_destroy_plan(plan);
        fftwf_free(ownRe);
        fftwf_free(ownIm);
    }
};

namespace
{
fftwf_plan planSplit(int size, float* re, float* im)
{
    fftwf_iodim dim { size, 1, 1 };
    // Estimating keeps a rebuild short; measuring would hold the engine lock
    // for a second or more the first time a size is planned.
    return fftwf_plan_guru_split_dft(1, &dim, 0, nullptr, re, im, re, im, FFTW_ESTIMATE);
}
} // namespace

SplitFft::SplitFft(int fftOrder) : SplitFft(fftOrder, nullptr, nullptr) {}

SplitFft::SplitFft(int fftOrder, float* boundRe, float* boundIm)
    : order(fftOrder), size(1 << fftOrder), plans(new Plans())
{
    std::lock_guard<std::mutex> lock(plannerMutex());
    Plans& p = *plans;
    p.ownRe = fftwf_alloc_real(static_cast<size_t>(size));
    p.ownIm = fftwf_alloc_real(static_cast<size_t>(size));
    bool ok = p.ownRe != nullptr && p.ownIm != nullptr;
    if (ok)
    {
        p.ownForward = planSplit(size, p.ownRe, p.ownIm);
        p.ownInverse = planSplit(size, p.ownIm, p.ownRe);
        ok = p.ownForward != nullptr && p.ownInverse != nullptr;
    }
    if (ok && boundRe != nullptr && boundIm != nullptr)
    {
        p.boundRe = boundRe;
        p.boundIm = boundIm;
        p.boundForward = planSplit(size, boundRe, boundIm);
        p.boundInverse = planSplit(size, boundIm, boundRe);
        ok = p.boundForward != nullptr && p.boundInverse != nullptr;
    }
    if (!ok)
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

void SplitFft::run(bool isForward, float* re, float* im) const
{
    Plans& p = *plans;
    if (re == p.boundRe && im == p.boundIm && re != nullptr)
    {
        if (isForward)
            fftwf_execute_split_dft(p.boundForward, re, im, re, im);
        else
            fftwf_execute_split_dft(p.boundInverse, im, re, im, re);
        return;
    }
    copy(re, p.ownRe, size);
    copy(im, p.ownIm, size);
    if (isForward)
        fftwf_execute_split_dft(p.ownForward, p.ownRe, p.ownIm, p.ownRe, p.ownIm);
    else
        fftwf_execute_split_dft(p.ownInverse, p.ownIm, p.ownRe, p.ownIm, p.ownRe);
    copy(p.ownRe, re, size);
    copy(p.ownIm, im, size);
}

void SplitFft::forward(float* re, float* im) const { run(true, re, im); }
void SplitFft::inverse(float* re, float* im) const { run(false, re, im); }

} // namespace sig
