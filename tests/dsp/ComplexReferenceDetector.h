#pragma once

// The pitch detector and its power spectrum as first built, on the complex
// split FFT: the reference that the real-input and real-even transforms of
// the product must reproduce.

#include "auxkit/AlignedBuffer.h"
#include "dsp/FftSetup.h"
#include "dsp/RingBuffer.h"
#include "sig/VectorOps.h"

#include <algorithm>
#include <atomic>
#include <cmath>
#include <cstdint>

namespace reference
{
// Vector operations that only this reference uses, as the primitives had them.
namespace ops
{
inline void reverse(const float* source, float* destination, int n)
{
    for (int i = 0; i < n; ++i)
        destination[i] = source[n - 1 - i];
}

inline void log10InPlace(float* x, int n)
{
    for (int i = 0; i < n; ++i)
        x[i] = std::log10(x[i]);
}

inline void floorAt(float* x, float lowest, int n)
{
    for (int i = 0; i < n; ++i)
        x[i] = x[i] < lowest ? lowest : x[i];
}

inline void ceilInPlace(float* x, int n)
{
    for (int i = 0; i < n; ++i)
        x[i] = std::ceil(x[i]);
}

// Round to nearest, ties to even, saturating to 0..255; NaN gives 0.
inline void toByte(const float* source, std::uint8_t* destination, int n)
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

inline void bitXor(const std::uint8_t* a, const std::uint8_t* b, std::uint8_t* destination, int n)
{
    for (int i = 0; i < n; ++i)
        destination[i] = static_cast<std::uint8_t>(a[i] ^ b[i]);
}

inline void bitAnd(const std::uint8_t* a, const std::uint8_t* b, std::uint8_t* destination, int n)
{
    for (int i = 0; i < n; ++i)
        destination[i] = static_cast<std::uint8_t>(a[i] & b[i]);
}

inline int countNonZero(const std::uint8_t* x, int n)
{
    int count = 0;
    for (int i = 0; i < n; ++i)
        count += x[i] != 0 ? 1 : 0;
    return count;
}
} // namespace ops

class ComplexPowerSpectrum
{
public:
    ComplexPowerSpectrum(int windowOrder, int fftOrder);

    // Reads input[0..windowSize) and writes output[0..fftSize/2).
    void compute(const AlignedBuffer<float>& input, AlignedBuffer<float>& output, bool decibels);

    int windowOrder;
    int fftOrder;
    int windowSize;
    int fftSize;
    float enbw = 0.0f; // equivalent noise bandwidth of the scaled window, in bins
    AlignedBuffer<float> window;
    AlignedBuffer<float> re, im;
    FftSetup fft;
};


inline ComplexPowerSpectrum::ComplexPowerSpectrum(int windowOrder_, int fftOrder_)
    : windowOrder(windowOrder_), fftOrder(fftOrder_), windowSize(1 << windowOrder_), fftSize(1 << fftOrder_),
      window(static_cast<size_t>(windowSize)), re(static_cast<size_t>(fftSize)), im(static_cast<size_t>(fftSize)),
      fft(fftOrder_)
{
    sig::fill(window.data, 1.0f, windowSize);
    sig::multiplyHamming(window.data, windowSize);
    const float s = sig::sumAccurate(window.data, windowSize);
    const float e = sig::dotAccurate(window.data, window.data, windowSize);
    const float n = static_cast<float>(fftSize);
    const float m = s / n;
    const float meanSquare = e / n;
    sig::scale(window.data, 1.0f / m, windowSize);
    enbw = meanSquare / (m * m);
}

inline void ComplexPowerSpectrum::compute(const AlignedBuffer<float>& input, AlignedBuffer<float>& output, bool decibels)
{
    const int half = fftSize / 2;
    sig::zero(re.data, fftSize);
    sig::multiply(window.data, input.data, re.data, windowSize);
    sig::zero(im.data, fftSize);
    fft.forward(re.data, im.data);
    sig::magnitude(re.data, im.data, re.data, half);
    re.data[0] *= 0.5f;
    if (decibels)
    {
        const float factor = std::ldexp(1.0f, fftOrder - windowOrder + 1)
                             / (static_cast<float>(fftSize) * enbw);
        sig::scale(re.data, factor, half);
        ops::log10InPlace(re.data, half);
        sig::scale(re.data, 20.0f, half);
    }
    sig::copy(re.data, output.data, half);
}


// Estimates the f0 of the voice once per hop, from a windowed spectrum and a
// lag function derived from it. Runs on the audio thread; the level and the
// peak count are also read by the Config window.
class ComplexPitchDetector
{
public:
    struct Range
    {
        float min;
        float max;
    };

    ComplexPitchDetector(int shortOrder, int extraOrder, int sampleRate, Range f0Range);

    // Feeds one hop of n samples and returns the current f0 (also in `f0`).
    float process(const AlignedBuffer<float>& block, int n);

    // One estimate from a linear magnitude spectrum of N entries.
    float estimate(const AlignedBuffer<float>& magnitudes);

    // Spectrum index ranges of the estimate, all half-open: the band that is
    // normalised, the peaks of the voicing test, and the first dip search
    // [0, peaksEnd).
    struct Bounds
    {
        int bandBegin, bandEnd;
        int peaksBegin, peaksEnd;
    };
    Bounds indexBounds() const;

    int shortOrder;
    int longOrder;
    int fftOrder;
    int shortSize, longSize, fftSize;
    int sampleRate;
    float minF0, maxF0;
    float f0;
    std::uint8_t unvoiced = 1;
    std::atomic<int> peakCountLimit { 15 };
    std::atomic<int> peakCount { 0 };

    int levelLength;
    std::atomic<float> gateDecibels { -60.0f }; // set by the rebuild; not read here
    std::atomic<float> levelDecibels { -100.0f };
    RingBuffer levelSquares;
    AlignedBuffer<float> levelScratch;

    ComplexPowerSpectrum longSpectrum;
    ComplexPowerSpectrum shortSpectrum;

    int maskLength;
    AlignedBuffer<float> slopeSteps;
    AlignedBuffer<std::uint8_t> slopeMask;

    AlignedBuffer<float> mirror, scratch, normalised;
    AlignedBuffer<std::uint8_t> peakMask;
    FftSetup fft; // the transforms of the lag search
    RingBuffer longRing;
    AlignedBuffer<float> longFrame;
    AlignedBuffer<float> longMagnitudes;
    RingBuffer shortRing;
    AlignedBuffer<float> shortFrame;
    AlignedBuffer<float> shortMagnitudes;

    // False when the rate and the f0 range break the index arithmetic
    // (R/minF0 < N/2 and 4 maxF0 <= R); the detector then keeps its f0.
    bool rangeUsable;
};


namespace detail
{
inline size_t count(int n) { return static_cast<size_t>(std::max(n, 0)); }

// trunc() into an index; NaN, infinities and values outside [low, high] land
// on the nearer end (NaN on low), so no conversion overflows.
inline int truncIndex(float value, int low, int high)
{
    if (!(value > static_cast<float>(low)))
        return low;
    if (!(value < static_cast<float>(high)))
        return high;
    return static_cast<int>(value);
}

// Climbs from b to the nearest local maximum (a plateau counts). Returns false
// when it walks off [1, bound). The step cap keeps a spectrum poisoned by NaN
// from trapping the audio thread between two samples.
inline bool climbToPeak(const float* s, int& b, int bound)
{
    for (int steps = 0; steps <= bound; ++steps)
    {
        if (b <= 0 || b >= bound)
            return false;
        const float x = s[b], left = s[b - 1], right = s[b + 1];
        if ((x > left && x > right) || x == left || x == right)
            return true;
        b = left <= x ? b + 1 : b - 1;
    }
    return false;
}
// Where the search for the lag peak starts: the first dip of the normalised
// lag function below 0.15, narrowing towards short lags from [0, hi).
inline int firstDipStart(const float* mirror, int hi)
{
    int length = hi;
    float minimum = 0.0f;
    int index = 0;
    int start = hi;
    int searches = 0;
    while (minimum < 0.15f)
    {
        if (length > 0)
        {
            const sig::Extremum found = sig::minimumAt(mirror, length);
            minimum = found.value;
            index = found.index;
        }
        start = length;
        if (++searches == 16)
            break;
        length = index;
    }
    return start;
}
} // namespace detail

inline float parabolicVertex(const float* values, int count, int i)
{
    if (i < 1 || i > count - 1)
        return 1.0f;
    // Squares of indices up to 2^14 are exact in double, not in float.
    const double x0 = i - 1, x1 = i, x2 = i + 1;
    const double y0 = values[i - 1], y1 = values[i], y2 = values[i + 1];
    const double numerator = (x1 * x1 - x2 * x2) * y0 + (x2 * x2 - x0 * x0) * y1 + (x0 * x0 - x1 * x1) * y2;
    const double denominator = (x1 - x2) * y0 + (x2 - x0) * y1 + (x0 - x1) * y2;
    return static_cast<float>(0.5 * numerator / denominator);
}

inline ComplexPitchDetector::ComplexPitchDetector(int a, int e, int rate, Range f0Range)
    : shortOrder(a), longOrder(std::min(a + 1, 14)), fftOrder(std::min(a + 1 + e, 14)),
      shortSize(1 << shortOrder), longSize(1 << longOrder), fftSize(1 << fftOrder), sampleRate(rate),
      minF0(f0Range.min), maxF0(f0Range.max), f0((f0Range.min + f0Range.max) * 0.5f),
      levelLength(longSize), levelSquares(detail::count(levelLength)), levelScratch(detail::count(levelLength)),
      longSpectrum(longOrder, fftOrder), shortSpectrum(shortOrder, fftOrder), maskLength(fftSize),
      slopeSteps(detail::count(fftSize - 1)), slopeMask(detail::count(fftSize - 1)), mirror(detail::count(fftSize)),
      scratch(detail::count(fftSize)), normalised(detail::count(fftSize)), peakMask(detail::count(fftSize)),
      fft(fftOrder), longRing(detail::count(longSize)), longFrame(detail::count(longSize)),
      longMagnitudes(detail::count(fftSize)), shortRing(detail::count(shortSize)), shortFrame(detail::count(shortSize)),
      shortMagnitudes(detail::count(fftSize))
{
    const float r = static_cast<float>(sampleRate);
    const float k = static_cast<float>(fftSize / 2);
    rangeUsable = sampleRate > 0 && minF0 > 0.0f && maxF0 > minF0 && r / minF0 < k && 4.0f * maxF0 <= r;
}

inline float ComplexPitchDetector::process(const AlignedBuffer<float>& block, int n)
{
    n = std::clamp(n, 0, static_cast<int>(block.size));
    longRing.write(block.data, detail::count(n));
    shortRing.write(block.data, detail::count(n));

    const int m = std::min(levelLength, n);
    sig::square(block.data, levelScratch.data, m);
    levelSquares.write(levelScratch.data, detail::count(m));
    levelSquares.read(levelScratch.data, detail::count(levelLength));
    const float s = sig::sumAccurate(levelScratch.data, levelLength);
    const float rms = std::sqrt(s / static_cast<float>(levelLength));
    const float decibels = rms > 0.0f ? std::max(20.0f * std::log10(rms), -100.0f) : -100.0f;
    levelDecibels.store(decibels, std::memory_order_relaxed);
    if (1.0f - decibels / -100.0f < 0.5f)
        return f0;

    longRing.read(longFrame.data, detail::count(longSize));
    longSpectrum.compute(longFrame, longMagnitudes, false);
    f0 = estimate(longMagnitudes);

    if (unvoiced == 0 && f0 > 100.0f)
    {
        shortRing.read(shortFrame.data, detail::count(shortSize));
        shortSpectrum.compute(shortFrame, shortMagnitudes, false);
        const int k = fftSize / 2;
        const float h = static_cast<float>(sampleRate / 2);
        int b = detail::truncIndex(f0 / h * static_cast<float>(k - 1), 0, k);
        const bool peak = detail::climbToPeak(shortMagnitudes.data, b, k);
        const float f = parabolicVertex(shortMagnitudes.data, k, b) * h / static_cast<float>(k - 1);
        if (std::isfinite(f) && peak && minF0 < f && f < maxF0)
            f0 = f;
    }
    return f0;
}

inline ComplexPitchDetector::Bounds ComplexPitchDetector::indexBounds() const
{
    const int k = fftSize / 2;
    const float r = static_cast<float>(sampleRate);
    const float h = static_cast<float>(sampleRate / 2);
    const float l = static_cast<float>(fftSize) / r;
    // With a usable range these stay inside the arrays; the clamps only make
    // that explicit (and keep an unusable range from overflowing a cast).
    const int hi = detail::truncIndex(r / (std::floor(minF0 / l) * l), 1, k - 1);
    const int lo = detail::truncIndex(r / (std::ceil(maxF0 / l) * l), 0, hi);
    const int a = detail::truncIndex(2.0f * static_cast<float>(k - 1) * maxF0 / h, 1, k);
    const int w = detail::truncIndex(static_cast<float>(k - 1) * minF0 / h, 0, a - 1);
    return { w, a, lo, hi };
}

inline float ComplexPitchDetector::estimate(const AlignedBuffer<float>& magnitudes)
{
    unvoiced = 1;
    if (!rangeUsable)
        return f0;

    const int n = fftSize;
    const int k = n / 2;
    const float r = static_cast<float>(sampleRate);
    const float h = static_cast<float>(sampleRate / 2);
    const float* mag = magnitudes.data;
    const Bounds bounds = indexBounds();
    const int w = bounds.bandBegin, a = bounds.bandEnd, lo = bounds.peaksBegin, hi = bounds.peaksEnd;

    // Band spectrum, normalised to 0..1 over [w, a).
    sig::copy(mag, scratch.data, k);
    const sig::Range band = sig::minMax(scratch.data + w, a - w);
    const float span = band.max - band.min;
    if (!(span > 0.0f) || !std::isfinite(span))
        return f0; // a flat (or non-finite) band cannot be normalised
    sig::normalise(scratch.data + w, band.min, span, scratch.data + w, a - w);
    sig::zero(scratch.data, w);
    sig::zero(scratch.data + a, k - a);
    sig::normalise(mag, band.min, span, normalised.data, n);
    sig::copy(scratch.data, mirror.data, k);
    ops::reverse(scratch.data, mirror.data + k, k);

    // Voicing test: count the local maxima of the normalised spectrum.
    const int quarter = k / 2;
    ops::floorAt(normalised.data, 0.05f, quarter);
    sig::subtract(normalised.data, normalised.data + 1, slopeSteps.data, quarter - 1);
    ops::ceilInPlace(slopeSteps.data, quarter - 1);
    sig::clamp(slopeSteps.data, 0.0f, 1.0f, quarter - 1);
    ops::toByte(slopeSteps.data, slopeMask.data, quarter - 1);
    ops::bitXor(slopeMask.data, slopeMask.data + 1, peakMask.data + 1, quarter - 2);
    peakMask.data[0] = 0;
    peakMask.data[quarter - 1] = 0;
    ops::bitAnd(peakMask.data, slopeMask.data, peakMask.data, quarter - 1);
    const int peaks = ops::countNonZero(peakMask.data + lo, hi - lo);
    peakCount.store(peaks, std::memory_order_relaxed);
    if (peaks > peakCountLimit.load(std::memory_order_relaxed))
        return f0;

    // Lag function.
    sig::zero(scratch.data, n);
    fft.inverse(mirror.data, scratch.data);
    sig::zero(scratch.data, n);
    fft.inverse(mirror.data, scratch.data);
    sig::zero(mirror.data + n / 32, n - 2 * (n / 32));
    sig::zero(scratch.data, n);
    fft.forward(mirror.data, scratch.data);
    const sig::Range lag = sig::minMax(mirror.data, n);
    const float lagSpan = lag.max - lag.min;
    if (!(lagSpan > 0.0f) || !std::isfinite(lagSpan))
        return f0;
    sig::normalise(mirror.data, lag.min, lagSpan, mirror.data, n);

    const int start = detail::firstDipStart(mirror.data, hi);

    if (start >= k)
        return f0;
    int p = start + sig::maximumAt(mirror.data + start, k - start).index;
    const bool lagPeak = detail::climbToPeak(mirror.data, p, k);
    const float q = parabolicVertex(mirror.data, k, p);
    if (std::isnan(q) || q == 0.0f || !lagPeak)
        return f0;

    float f = r / q;
    int b = detail::truncIndex(f / h * static_cast<float>(k - 1), 0, k);
    const bool peak = detail::climbToPeak(mag, b, k);
    f = parabolicVertex(mag, k, b) * h / static_cast<float>(k - 1);
    if (minF0 < f && f < maxF0 && peak)
    {
        f0 = f;
        unvoiced = 0;
        return f;
    }
    return f0;
}

} // namespace reference
