#pragma once

#include "auxkit/AlignedBuffer.h"
#include "dsp/PowerSpectrum.h"
#include "dsp/RingBuffer.h"
#include "sig/Fft.h"
#include "sig/VectorOps.h"

#include <atomic>
#include <cstdint>

// Abscissa of the vertex of the parabola through (i-1, v[i-1]), (i, v[i]),
// (i+1, v[i+1]); 1.0 when i < 1 or i > count - 1. Reads v[count] when
// i == count - 1.
float parabolicVertex(const float* values, int count, int index);
// The same on value(i - 1), value(i) and value(i + 1).
template <typename Value>
float parabolicVertexOf(Value&& value, int count, int i)
{
    if (i < 1 || i > count - 1)
        return 1.0f;
    // Squares of indices up to 2^14 are exact in double, not in float.
    const double x0 = i - 1, x1 = i, x2 = i + 1;
    const double y0 = value(i - 1), y1 = value(i), y2 = value(i + 1);
    const double numerator = (x1 * x1 - x2 * x2) * y0 + (x2 * x2 - x0 * x0) * y1 + (x0 * x0 - x1 * x1) * y2;
    const double denominator = (x1 - x2) * y0 + (x2 - x0) * y1 + (x0 - x1) * y2;
    return static_cast<float>(0.5 * numerator / denominator);
}

// Climbs from b to the nearest local maximum of value(i) (a plateau counts),
// reading value(b - 1), value(b) and value(b + 1) at each step. Returns false
// when it walks off [1, bound). The step cap keeps values poisoned by NaN
// from trapping the audio thread between two samples.
template <typename Value>
bool climbToPeakOf(Value&& value, int& b, int bound)
{
    for (int steps = 0; steps <= bound; ++steps)
    {
        if (b <= 0 || b >= bound)
            return false;
        const float x = value(b), left = value(b - 1), right = value(b + 1);
        if ((x > left && x > right) || x == left || x == right)
            return true;
        b = left <= x ? b + 1 : b - 1;
    }
    return false;
}
// The same on values[0..bound].
bool climbToPeak(const float* values, int& b, int bound);

// Estimates the f0 of the voice once per hop, from a windowed spectrum and a
// lag function derived from it. Runs on the audio thread; the level and the
// peak count are also read by the Config window.
class PitchDetector
{
public:
    struct Range
    {
        float min;
        float max;
    };

    PitchDetector(int shortOrder, int extraOrder, int sampleRate, Range f0Range);

    // Measures the transforms of a detector of these orders for later
    // constructions (slow; message thread, outside any lock the audio
    // thread takes).
    static void measurePlans(int shortOrder, int extraOrder);

    // Feeds one hop of n samples and returns the current f0 (also in `f0`).
    float process(const AlignedBuffer<float>& block, int n);

    // One estimate from a linear magnitude spectrum of N entries.
    float estimate(const AlignedBuffer<float>& magnitudes);

    // An accepted estimate refined on the spectrum of the newest shortSize
    // samples in shortRing; the estimate itself when the refinement fails.
    float refine(float estimate);

    // Spectrum index ranges of the estimate, all half-open: the band that is
    // normalised, the peaks of the voicing test, and the first dip search
    // [0, peaksEnd).
    struct Bounds
    {
        int bandBegin, bandEnd;
        int peaksBegin, peaksEnd;
    };
    Bounds indexBounds() const;

    // The lag function of the band spectrum in bandInput()[0..N/2): writes
    // mirror[0..N/2] (the rest of the N-point function mirrors it), not yet
    // normalised, and returns the minimum and maximum of those values.
    float* bandInput() const { return scratch.data; }
    sig::Range computeLagFunction();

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
    LocalRingBuffer levelSquares;
    AlignedBuffer<float> levelScratch;

    PowerSpectrum longSpectrum;
    SpectrumBins shortSpectrum; // only the bins the refinement reads

    AlignedBuffer<float> scratch; // the band spectrum, N/2 values
    // The lag function's last transform; its input keeps only the shortest
    // and longest N/32 lags, the rest stays zero.
    sig::RealFft lagFft;
    AlignedBuffer<float> mirror; // the lag function at lags 0..N/2
    LocalRingBuffer longRing;
    AlignedBuffer<float> longMagnitudes;
    LocalRingBuffer shortRing;

    // The estimate on magnitudes of which only [0, ready) are written; from
    // ready on, the bins come from longSpectrum's last transform as they are
    // read.
    float estimate(const float* magnitudes, int ready);

    // False when the rate and the f0 range break the index arithmetic
    // (R/minF0 < N/2 and 4 maxF0 <= R); the detector then keeps its f0.
    bool rangeUsable;

private:
    // The steps of estimate(), in order. The estimate keeps its f0 when a
    // step fails (false, -1) or the count is above peakCountLimit.
    // The band spectrum into bandInput(), normalised as (m - offset) / span.
    bool normaliseBand(const float* magnitudes, Bounds bounds, float& offset, float& span);
    // The voicing test: the peaks of the normalised spectrum in the peaks' range.
    int countVoicingPeaks(const float* magnitudes, Bounds bounds, float offset, float span) const;
    // The index of the lag function's highest value past its first dip
    // below 0.15; -1 when there is none.
    int searchDip(Bounds bounds);
    // The f0 of the lag peak climbed to from lagIndex, refined on the
    // spectrum; accepted (and voiced) only inside the f0 range.
    float refineLagPeak(const float* magnitudes, int ready, int lagIndex);
};
