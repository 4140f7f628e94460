#include "dsp/PitchDetector.h"

#include "dsp/SignalOps.h"

#include <algorithm>
#include <cmath>

namespace
{
size_t count(int n) { return static_cast<size_t>(std::max(n, 0)); }

// trunc() into an index; NaN, infinities and values outside [low, high] land
// on the nearer end (NaN on low), so no conversion overflows.
int truncIndex(float value, int low, int high)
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
bool climbToPeak(const float* s, int& b, int bound)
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
} // namespace

float parabolicVertex(const float* values, int count, int i)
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

namespace
{
int longOrderOf(int a) { return std::min(a + 1, 14); }
int fftOrderOf(int a, int e) { return std::min(a + 1 + e, 14); }
} // namespace

PitchDetector::PitchDetector(int a, int e, int rate, Range f0Range)
    : shortOrder(a), longOrder(longOrderOf(a)), fftOrder(fftOrderOf(a, e)),
      shortSize(1 << shortOrder), longSize(1 << longOrder), fftSize(1 << fftOrder), sampleRate(rate),
      minF0(f0Range.min), maxF0(f0Range.max), f0((f0Range.min + f0Range.max) * 0.5f),
      levelLength(longSize), levelSquares(count(levelLength)), levelScratch(count(levelLength)),
      longSpectrum(longOrder, fftOrder), shortSpectrum(shortOrder, fftOrder),
      lagFft(fftOrder), mirror(count(fftSize)), longRing(count(longSize)),
      longFrame(count(longSize)), longMagnitudes(count(fftSize)), shortRing(count(shortSize)),
      shortFrame(count(shortSize)), shortMagnitudes(count(fftSize))
{
    const float r = static_cast<float>(sampleRate);
    const float k = static_cast<float>(fftSize / 2);
    rangeUsable = sampleRate > 0 && minF0 > 0.0f && maxF0 > minF0 && r / minF0 < k && 4.0f * maxF0 <= r;
}

void PitchDetector::measurePlans(int a, int e)
{
    const int order = fftOrderOf(a, e);
    // The lag function runs on a real FFT of the spectra's size.
    PowerSpectrum::measurePlans(order);
}

void PitchDetector::computeLagFunction()
{
    // Three DFTs of N points, each keeping only the real part, so each is a
    // real-input FFT: the band mirrored to N points, the real part of its
    // transform (even, so mirrored the same way), and that with the lags from
    // N/32 up to N - N/32 cleared.
    const int n = fftSize;
    const int k = n / 2;
    float* in = lagFft.input();
    const float* re = lagFft.real();
    sig::reverse(in, in + k, k);
    lagFft.execute();
    in[0] = re[0];
    for (int i = 1; i < k; ++i)
        in[i] = in[n - i] = re[i];
    in[k] = re[k];
    lagFft.execute();
    const int kept = n / 32;
    in[0] = re[0];
    for (int i = 1; i < kept; ++i)
        in[i] = re[i];
    for (int i = 1; i <= kept; ++i)
        in[n - i] = re[i];
    sig::zero(in + kept, n - 2 * kept);
    lagFft.execute();
    sig::copy(re, mirror.data, k + 1);
}

float PitchDetector::process(const AlignedBuffer<float>& block, int n)
{
    n = std::clamp(n, 0, static_cast<int>(block.size));
    longRing.write(block.data, count(n));
    shortRing.write(block.data, count(n));

    const int m = std::min(levelLength, n);
    sig::square(block.data, levelScratch.data, m);
    levelSquares.write(levelScratch.data, count(m));
    const float s = sig::sumAccurate(levelSquares.timeOrdered(), levelLength);
    const float rms = std::sqrt(s / static_cast<float>(levelLength));
    const float decibels = rms > 0.0f ? std::max(20.0f * std::log10(rms), -100.0f) : -100.0f;
    levelDecibels.store(decibels, std::memory_order_relaxed);
    if (1.0f - decibels / -100.0f < 0.5f)
        return f0;

    longSpectrum.compute(longRing.timeOrdered(), longMagnitudes.data, false);
    f0 = estimate(longMagnitudes);

    if (unvoiced == 0 && f0 > 100.0f)
    {
        shortSpectrum.compute(shortRing.timeOrdered(), shortMagnitudes.data, false);
        const int k = fftSize / 2;
        const float h = static_cast<float>(sampleRate / 2);
        int b = truncIndex(f0 / h * static_cast<float>(k - 1), 0, k);
        const bool peak = climbToPeak(shortMagnitudes.data, b, k);
        const float f = parabolicVertex(shortMagnitudes.data, k, b) * h / static_cast<float>(k - 1);
        if (std::isfinite(f) && peak && minF0 < f && f < maxF0)
            f0 = f;
    }
    return f0;
}

PitchDetector::Bounds PitchDetector::indexBounds() const
{
    const int k = fftSize / 2;
    const float r = static_cast<float>(sampleRate);
    const float h = static_cast<float>(sampleRate / 2);
    const float l = static_cast<float>(fftSize) / r;
    // With a usable range these stay inside the arrays; the clamps only make
    // that explicit (and keep an unusable range from overflowing a cast).
    const int hi = truncIndex(r / (std::floor(minF0 / l) * l), 1, k - 1);
    const int lo = truncIndex(r / (std::ceil(maxF0 / l) * l), 0, hi);
    const int a = truncIndex(2.0f * static_cast<float>(k - 1) * maxF0 / h, 1, k);
    const int w = truncIndex(static_cast<float>(k - 1) * minF0 / h, 0, a - 1);
    return { w, a, lo, hi };
}

float PitchDetector::estimate(const AlignedBuffer<float>& magnitudes)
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

    // Band spectrum, normalised to 0..1 over [w, a), straight into the lag
    // function's input.
    float* band = bandInput();
    const sig::Range range = sig::minMax(mag + w, a - w);
    const float span = range.max - range.min;
    if (!(span > 0.0f) || !std::isfinite(span))
        return f0; // a flat (or non-finite) band cannot be normalised
    sig::zero(band, w);
    sig::normalise(mag + w, range.min, span, band + w, a - w);
    sig::zero(band + a, k - a);

    // Voicing test: count the indices j where the normalised spectrum (floored
    // at 0.05) does not fall from j - 1 to j but falls from j to j + 1, over
    // [lo, hi) within [1, K/2 - 1).
    const int quarter = k / 2;
    auto level = [mag, &range, span](int i) { return std::max((mag[i] - range.min) / span, 0.05f); };
    const int first = std::max(lo, 1);
    const int last = std::min(hi, quarter - 1);
    int peaks = 0;
    if (first < last)
    {
        float previous = level(first - 1);
        float here = level(first);
        bool fellBefore = previous - here > 0.0f;
        for (int j = first; j < last; ++j)
        {
            const float next = level(j + 1);
            const bool falls = here - next > 0.0f;
            peaks += falls && !fellBefore ? 1 : 0;
            fellBefore = falls;
            here = next;
        }
    }
    peakCount.store(peaks, std::memory_order_relaxed);
    if (peaks > peakCountLimit.load(std::memory_order_relaxed))
        return f0;

    // Lag function, normalised to 0..1 (it mirrors around N/2, so its half
    // holds its minimum and maximum).
    computeLagFunction();
    const sig::Range lag = sig::minMax(mirror.data, k + 1);
    const float lagSpan = lag.max - lag.min;
    if (!(lagSpan > 0.0f) || !std::isfinite(lagSpan))
        return f0;
    sig::normalise(mirror.data, lag.min, lagSpan, mirror.data, k + 1);
    // First dip below 0.15, narrowing towards short lags.
    int length = hi;
    float minimum = 0.0f;
    int index = 0;
    int start = hi;
    int searches = 0;
    while (minimum < 0.15f)
    {
        if (length > 0)
        {
            const sig::Extremum found = sig::minimumAt(mirror.data, length);
            minimum = found.value;
            index = found.index;
        }
        start = length;
        if (++searches == 16)
            break;
        length = index;
    }

    if (start >= k)
        return f0;
    int p = start + sig::maximumAt(mirror.data + start, k - start).index;
    const bool lagPeak = climbToPeak(mirror.data, p, k);
    const float q = parabolicVertex(mirror.data, k, p);
    if (std::isnan(q) || q == 0.0f || !lagPeak)
        return f0;

    float f = r / q;
    int b = truncIndex(f / h * static_cast<float>(k - 1), 0, k);
    const bool peak = climbToPeak(mag, b, k);
    f = parabolicVertex(mag, k, b) * h / static_cast<float>(k - 1);
    if (minF0 < f && f < maxF0 && peak)
    {
        f0 = f;
        unvoiced = 0;
        return f;
    }
    return f0;
}
