/*
 * Tracks the pitch of a signal hop by hop and keeps the last accepted f0 when a hop yields nothing
 * usable. In process the samples enter the ring buffers, a level gate decides whether to go on,
 * estimate searches the long window's spectrum, and refine sharpens the result on the short
 * window. estimate reports through f0 and unvoiced, which process reads straight afterwards, so
 * the calls depend on that order.
 */
#pragma once

// The pitch detector as it stood before its refinement bins were computed
// directly and its vector passes fused: whole spectra, one pass per step.
// It shares the product's transforms and spectra, so that the comparison
// sees only what changed above them.

#include "ComplexReferenceDetector.h"
#include "auxkit/AlignedBuffer.h"
#include "dsp/PitchDetector.h"
#include "dsp/PowerSpectrum.h"
#include "dsp/RingBuffer.h"
#include "sig/Fft.h"
#include "sig/VectorOps.h"

#include <algorithm>
#include <cmath>
#include <cstdint>

namespace frozen
{
class PitchDetector
{
public:
    // The long and FFT orders are capped at 14. With a = 10 and e = 2 the windows hold 1024 and
    // 2048 samples and the FFT 8192. Until a hop is accepted, f0 is the middle of the range.
    PitchDetector(int a, int e, int rate, ::PitchDetector::Range range)
        : shortOrder(a), longOrder(std::min(a + 1, 14)), fftOrder(std::min(a + 1 + e, 14)),
          shortSize(1 << shortOrder), longSize(1 << longOrder), fftSize(1 << fftOrder), sampleRate(rate),
          minF0(range.min), maxF0(range.max), f0((range.min + range.max) * 0.5f), levelLength(longSize),
          levelSquares(count(levelLength)), levelScratch(count(levelLength)), longSpectrum(longOrder, fftOrder),
          shortSpectrum(shortOrder, fftOrder), scratch(count(fftSize / 2)), lagFft(fftOrder),
          mirror(count(fftSize / 2 + 1)), longRing(count(longSize)), longMagnitudes(count(fftSize)),
          shortRing(count(shortSize)), shortMagnitudes(count(fftSize))
    {
        const float r = static_cast<float>(sampleRate);
        const float k = static_cast<float>(fftSize / 2);
        // The longest lag, r / minF0, has to fit into k, and 4 * maxF0 <= r keeps the band, which
        // ends at twice maxF0, within half the rate. At 48 kHz and 50 to 800 Hz, 960 is below 4096
        // and 3200 below 48000. A NaN limit fails the comparisons.
        rangeUsable = sampleRate > 0 && minF0 > 0.0f && maxF0 > minF0 && r / minF0 < k && 4.0f * maxF0 <= r;
    }

    float process(const AlignedBuffer<float>& block, int n)
    {
        n = std::clamp(n, 0, static_cast<int>(block.size));
        // Both rings are fed before the gate, so a quiet hop still becomes part of the history
        // that later spectra read.
        longRing.write(block.data, count(n));
        shortRing.write(block.data, count(n));
        const int m = std::min(levelLength, n);
        sig::square(block.data, levelScratch.data, m);
        levelSquares.write(levelScratch.data, count(m));
        const float s = sig::sumNonNegative(levelSquares.timeOrdered(), levelLength);
        const float rms = std::sqrt(s / static_cast<float>(levelLength));
        const float decibels = rms > 0.0f ? std::max(20.0f * std::log10(rms), -100.0f) : -100.0f;
        levelDecibels = decibels;
        // The left side equals 1 + decibels / 100: -60 gives 0.4 and returns, -50 gives 0.5 and
        // goes on. On return unvoiced keeps the value of the last estimated hop.
        if (1.0f - decibels / -100.0f < 0.5f)
            return f0;

        longSpectrum.compute(longRing.timeOrdered(), longMagnitudes.data, false);
        f0 = estimate(longMagnitudes.data);
        estimateOfLastHop = f0;

        if (unvoiced == 0 && f0 > 100.0f)
            f0 = refine(f0);
        return f0;
    }

    float refine(float estimate)
    {
        shortSpectrum.compute(shortRing.timeOrdered(), shortMagnitudes.data, false);
        const int k = fftSize / 2;
        const float h = static_cast<float>(sampleRate / 2);
        // Bin k - 1 stands for h, so 200 Hz at 48 kHz is 200 / 24000 * 4095 = 34.1 and the climb
        // starts at bin 34. The way back to Hz must use the same k - 1.
        int b = truncIndex(estimate / h * static_cast<float>(k - 1), 0, k);
        const bool peak = climbToPeak(shortMagnitudes.data, b, k);
        const float f = parabolicVertex(shortMagnitudes.data, k, b) * h / static_cast<float>(k - 1);
        return std::isfinite(f) && peak && minF0 < f && f < maxF0 ? f : estimate;
    }

    float estimate(const float* mag)
    {
        // Set first, so that each early return below reports an unvoiced hop with f0 untouched.
        unvoiced = 1;
        if (!rangeUsable)
            return f0;
        const int n = fftSize;
        const int k = n / 2;
        const float r = static_cast<float>(sampleRate);
        const float h = static_cast<float>(sampleRate / 2);
        const float l = static_cast<float>(fftSize) / r;
        // At 48 kHz, 50 to 800 Hz and an FFT of 8192, hi is 963, lo 59, a 273 and w 8. The limits
        // chain them: lo stays within hi, and w below a, so the band has at least one bin.
        const int hi = truncIndex(r / (std::floor(minF0 / l) * l), 1, k - 1);
        const int lo = truncIndex(r / (std::ceil(maxF0 / l) * l), 0, hi);
        const int a = truncIndex(2.0f * static_cast<float>(k - 1) * maxF0 / h, 1, k);
        const int w = truncIndex(static_cast<float>(k - 1) * minF0 / h, 0, a - 1);

        float* band = scratch.data;
        const sig::Range range = sig::minMax(mag + w, a - w);
        const float span = range.max - range.min;
        if (!(span > 0.0f) || !std::isfinite(span))
            return f0;
        sig::zero(band, w);
        sig::normalise(mag + w, range.min, span, band + w, a - w);
        sig::zero(band + a, k - a);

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
                // A peak is a fall after a step that did not fall, so a plateau counts once: 0.2,
                // 0.6, 0.6, 0.3 adds one, at the last step.
                peaks += falls && !fellBefore ? 1 : 0;
                fellBefore = falls;
                here = next;
            }
        }
        peakCount = peaks;
        if (peaks > peakCountLimit)
            return f0;

        const int kept = n / 32;
        const float half = 0.5f * static_cast<float>(n);
        float* in = lagFft.input();
        // Writing the band at both i and n - i makes these samples symmetric, which puts their
        // transform into the real parts read below. With n = 8192, kept is 256, so band bins above
        // 256 do not enter. The samples between kept and n - kept are not written here.
        in[0] = half * (band[0] + band[0]);
        for (int i = 1; i < kept; ++i)
            in[i] = in[n - i] = half * (band[i] + band[i - 1]);
        in[n - kept] = half * (band[kept] + band[kept - 1]);
        lagFft.execute();
        for (int i = 0; i <= k; ++i)
            mirror.data[i] = lagFft.bins()[2 * i];

        const sig::Range lag = sig::minMax(mirror.data, k + 1);
        const float lagSpan = lag.max - lag.min;
        if (!(lagSpan > 0.0f) || !std::isfinite(lagSpan))
            return f0;
        sig::normalise(mirror.data, lag.min, lagSpan, mirror.data, k + 1);
        const int start = reference::detail::firstDipStart(mirror.data, hi);
        if (start >= k)
            return f0;
        int p = start + sig::maximumAt(mirror.data + start, k - start).index;
        const bool lagPeak = climbToPeak(mirror.data, p, k);
        const float q = parabolicVertex(mirror.data, k, p);
        if (std::isnan(q) || q == 0.0f || !lagPeak)
            return f0;

        // q is a period in samples: 240 at 48 kHz gives 200 Hz. This value just picks the starting
        // bin; the frequency that is kept comes from the magnitude peak reached from there.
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

    static size_t count(int n) { return reference::detail::count(n); }
    static int truncIndex(float value, int low, int high) { return reference::detail::truncIndex(value, low, high); }
    static bool climbToPeak(const float* s, int& b, int bound) { return reference::detail::climbToPeak(s, b, bound); }

    // Members are initialised in the order declared here, so the orders must stay before the
    // sizes, and the sizes and levelLength before the buffers built from them.
    int shortOrder, longOrder, fftOrder;
    int shortSize, longSize, fftSize;
    int sampleRate;
    float minF0, maxF0;
    float f0;
    float estimateOfLastHop = 0.0f; // before the refinement
    std::uint8_t unvoiced = 1;
    int peakCountLimit = 15;
    int peakCount = 0;
    int levelLength;
    float levelDecibels = -100.0f;
    LocalRingBuffer levelSquares;
    AlignedBuffer<float> levelScratch;
    PowerSpectrum longSpectrum;
    PowerSpectrum shortSpectrum;
    AlignedBuffer<float> scratch;
    sig::RealFft lagFft;
    AlignedBuffer<float> mirror;
    LocalRingBuffer longRing;
    AlignedBuffer<float> longMagnitudes;
    LocalRingBuffer shortRing;
    AlignedBuffer<float> shortMagnitudes;
    bool rangeUsable;
};
} // namespace frozen
