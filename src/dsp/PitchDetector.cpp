#include "dsp/PitchDetector.h"

#include "sig/Fft.h"
#include "sig/VectorOps.h"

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

} // namespace

bool climbToPeak(const float* values, int& b, int bound)
{
    return climbToPeakOf([values](int i) { return values[i]; }, b, bound);
}

float parabolicVertex(const float* values, int count, int i)
{
    return parabolicVertexOf([values](int j) { return values[j]; }, count, i);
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
      scratch(count(fftSize / 2)), lagFft(fftOrder), mirror(count(fftSize / 2 + 1)), longRing(count(longSize)),
      longMagnitudes(count(fftSize)), shortRing(count(shortSize))
{
    const float r = static_cast<float>(sampleRate);
    const float k = static_cast<float>(fftSize / 2);
    rangeUsable = sampleRate > 0 && minF0 > 0.0f && maxF0 > minF0 && r / minF0 < k && 4.0f * maxF0 <= r;
}

void PitchDetector::measurePlans(int a, int e)
{
    const int order = fftOrderOf(a, e);
    // The lag function's transform is a real FFT of the spectra's size.
    PowerSpectrum::measurePlans(order);
}

sig::Range PitchDetector::computeLagFunction()
{
    // The lag function is three unscaled DFTs of N points, each keeping only
    // the real part: two inverse ones of the band mirrored to N points (m,
    // with m[N - 1 - j] = m[j]), then, with the lags from N/32 up to
    // N - N/32 cleared, a forward one. For a real sequence
    // Re(IDFT(x)) = (IDFT(x) + DFT(x)) / 2, and IDFT(IDFT(x))[n] = N x[-n],
    // IDFT(DFT(x)) = N x, so the first two give (N/2) (m[n] + m[-n]) exactly:
    // with m[-n] = m[n - 1], the mean of two neighbouring band values.
    const int n = fftSize;
    const int kept = n / 32;
    const float half = 0.5f * static_cast<float>(n);
    const float* band = scratch.data;
    float* in = lagFft.input();
    in[0] = half * (band[0] + band[0]);
    for (int i = 1; i < kept; ++i)
        in[i] = in[n - i] = half * (band[i] + band[i - 1]);
    // Index N - N/32 survives the clearing; its mirror N/32 does not.
    in[n - kept] = half * (band[kept] + band[kept - 1]);
    lagFft.execute();
    return sig::realParts(lagFft.bins(), mirror.data, n / 2 + 1);
}

float PitchDetector::process(const AlignedBuffer<float>& block, int n)
{
    n = std::clamp(n, 0, static_cast<int>(block.size));
    longRing.write(block.data, count(n));
    shortRing.write(block.data, count(n));

    const int m = std::min(levelLength, n);
    sig::square(block.data, levelScratch.data, m);
    levelSquares.write(levelScratch.data, count(m));
    const float s = sig::sumNonNegative(levelSquares.timeOrdered(), levelLength);
    const float rms = std::sqrt(s / static_cast<float>(levelLength));
    const float decibels = rms > 0.0f ? std::max(20.0f * std::log10(rms), -100.0f) : -100.0f;
    levelDecibels.store(decibels, std::memory_order_relaxed);
    if (1.0f - decibels / -100.0f < 0.5f)
        return f0;

    // The estimate reads the band and the voicing test's range of the
    // spectrum; the bins above are taken only if its last climb walks there.
    longSpectrum.transform(longRing.timeOrdered());
    const Bounds bounds = indexBounds();
    const int ready = std::max(bounds.bandEnd, std::min(bounds.peaksEnd, fftSize / 4 - 1) + 1);
    longSpectrum.magnitudes(longMagnitudes.data, 0, ready);
    f0 = estimate(longMagnitudes.data, ready);

    if (unvoiced == 0 && f0 > 100.0f)
        f0 = refine(f0);
    return f0;
}

float PitchDetector::refine(float estimate)
{
    // The climb and the vertex read a few bins near the estimate: those are
    // computed as they are asked for, not the whole spectrum.
    shortSpectrum.setFrame(shortRing.timeOrdered());
    const int k = fftSize / 2;
    const float h = static_cast<float>(sampleRate / 2);
    int b = truncIndex(estimate / h * static_cast<float>(k - 1), 0, k);
    auto bin = [this](int i) { return shortSpectrum.at(i); };
    const bool peak = climbToPeakOf(bin, b, k);
    const float f = parabolicVertexOf(bin, k, b) * h / static_cast<float>(k - 1);
    return std::isfinite(f) && peak && minF0 < f && f < maxF0 ? f : estimate;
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

float PitchDetector::estimate(const AlignedBuffer<float>& magnitudes) { return estimate(magnitudes.data, fftSize); }

float PitchDetector::estimate(const float* mag, int ready)
{
    unvoiced = 1;
    if (!rangeUsable)
        return f0;
    const Bounds bounds = indexBounds();
    float offset = 0.0f, span = 0.0f;
    if (!normaliseBand(mag, bounds, offset, span))
        return f0;
    const int peaks = countVoicingPeaks(mag, bounds, offset, span);
    peakCount.store(peaks, std::memory_order_relaxed);
    if (peaks > peakCountLimit.load(std::memory_order_relaxed))
        return f0;
    const int lagIndex = searchDip(bounds);
    if (lagIndex < 0)
        return f0;
    return refineLagPeak(mag, ready, lagIndex);
}

bool PitchDetector::normaliseBand(const float* mag, Bounds bounds, float& offset, float& span)
{
    // Normalised to 0..1 over [w, a), straight into the lag function's input.
    const int k = fftSize / 2;
    const int w = bounds.bandBegin, a = bounds.bandEnd;
    float* band = bandInput();
    const sig::Range range = sig::minMax(mag + w, a - w);
    offset = range.min;
    span = range.max - range.min;
    if (!(span > 0.0f) || !std::isfinite(span))
        return false; // a flat (or non-finite) band cannot be normalised
    sig::zero(band, w);
    sig::normalise(mag + w, offset, span, band + w, a - w);
    sig::zero(band + a, k - a);
    return true;
}

int PitchDetector::countVoicingPeaks(const float* mag, Bounds bounds, float offset, float span) const
{
    // The indices j where the normalised spectrum (floored at 0.05) does not
    // fall from j - 1 to j but falls from j to j + 1, over [lo, hi) within
    // [1, K/2 - 1).
    const int k = fftSize / 2;
    const int quarter = k / 2;
    auto level = [mag, offset, span](int i) { return std::max((mag[i] - offset) / span, 0.05f); };
    const int first = std::max(bounds.peaksBegin, 1);
    const int last = std::min(bounds.peaksEnd, quarter - 1);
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
    return peaks;
}

int PitchDetector::searchDip(Bounds bounds)
{
    // Lag function, normalised to 0..1 (it mirrors around N/2, so its half
    // holds its minimum and maximum). The normalising pass also finds the
    // first dip search's minimum over [0, hi) and the maximum over [hi, K).
    const int k = fftSize / 2;
    const int hi = bounds.peaksEnd;
    const sig::Range lag = computeLagFunction();
    const float lagSpan = lag.max - lag.min;
    if (!(lagSpan > 0.0f) || !std::isfinite(lagSpan))
        return -1;
    const sig::Extrema extrema = sig::normaliseFindingExtrema(mirror.data, lag.min, lagSpan, mirror.data, k, hi, hi);
    mirror.data[k] = (mirror.data[k] - lag.min) / lagSpan;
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
            const sig::Extremum found = length == hi ? extrema.minimum : sig::minimumAt(mirror.data, length);
            minimum = found.value;
            index = found.index;
        }
        start = length;
        if (++searches == 16)
            break;
        length = index;
    }

    if (start >= k)
        return -1;
    // The maximum over [start, K): the pass's over [hi, K), unless [start, hi)
    // holds one at least as high (the first index wins ties).
    sig::Extremum highest = extrema.maximum;
    if (start < hi)
    {
        const sig::Extremum below = sig::maximumAt(mirror.data + start, hi - start);
        if (!(below.value < highest.value))
            highest = { below.value, start + below.index };
    }
    return highest.index;
}

float PitchDetector::refineLagPeak(const float* mag, int ready, int lagIndex)
{
    // The lag peak's vertex gives the period; the f0 it gives is then moved
    // to the vertex of the nearest peak of the spectrum.
    const int k = fftSize / 2;
    const float r = static_cast<float>(sampleRate);
    const float h = static_cast<float>(sampleRate / 2);
    int p = lagIndex;
    const bool lagPeak = climbToPeak(mirror.data, p, k);
    const float q = parabolicVertex(mirror.data, k, p);
    if (std::isnan(q) || q == 0.0f || !lagPeak)
        return f0;

    float f = r / q;
    int b = truncIndex(f / h * static_cast<float>(k - 1), 0, k);
    auto magnitude = [this, mag, ready](int i) { return i < ready ? mag[i] : longSpectrum.magnitudeAt(i); };
    const bool peak = climbToPeakOf(magnitude, b, k);
    f = parabolicVertexOf(magnitude, k, b) * h / static_cast<float>(k - 1);
    if (minF0 < f && f < maxF0 && peak)
    {
        f0 = f;
        unvoiced = 0;
        return f;
    }
    return f0;
}
