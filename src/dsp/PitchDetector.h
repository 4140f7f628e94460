#pragma once

#include "auxkit/AlignedBuffer.h"
#include "dsp/PowerSpectrum.h"
#include "dsp/RingBuffer.h"
#include "dsp/SignalOps.h"

#include <atomic>
#include <cstdint>

// Abscissa of the vertex of the parabola through (i-1, v[i-1]), (i, v[i]),
// (i+1, v[i+1]); 1.0 when i < 1 or i > count - 1. Reads v[count] when
// i == count - 1.
float parabolicVertex(const float* values, int count, int index);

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
    // normalised.
    float* bandInput() const { return lagFft.input(); }
    void computeLagFunction();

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
    PowerSpectrum shortSpectrum;

    // The lag function's three transforms. Each keeps only the real part of
    // a real input, so they are real-input FFTs on one plan.
    sig::RealFft lagFft;
    AlignedBuffer<float> mirror; // the lag function, N/2 + 1 values used
    LocalRingBuffer longRing;
    AlignedBuffer<float> longFrame;
    AlignedBuffer<float> longMagnitudes;
    LocalRingBuffer shortRing;
    AlignedBuffer<float> shortFrame;
    AlignedBuffer<float> shortMagnitudes;

    // False when the rate and the f0 range break the index arithmetic
    // (R/minF0 < N/2 and 4 maxF0 <= R); the detector then keeps its f0.
    bool rangeUsable;
};
