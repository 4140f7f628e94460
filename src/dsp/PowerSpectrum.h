#pragma once

#include "auxkit/AlignedBuffer.h"
#include "sig/Fft.h"

#include <cstdint>

// Hamming-windowed, zero-padded FFT magnitude spectrum: linear for the pitch
// detector, in decibels for the analyzers.
class PowerSpectrum
{
public:
    PowerSpectrum(int windowOrder, int fftOrder);

    // Reads input[0..windowSize) and writes output[0..fftSize/2).
    void compute(const AlignedBuffer<float>& input, AlignedBuffer<float>& output, bool decibels);
    void compute(const float* input, float* output, bool decibels);

    // compute() in steps, for readers of part of the linear spectrum: the
    // transform of input[0..windowSize), then the magnitudes of bins
    // [begin, end) to output[begin..end), or of one bin (0 from fftSize/2 on).
    void transform(const float* input);
    void magnitudes(float* output, int begin, int end) const;
    float magnitudeAt(int bin) const;
    // Magnitudes from magnitudes() in output[begin..end) into decibels, in place.
    void toDecibels(float* output, int begin, int end) const;

    // Measures the plan of an FFT order for later constructions (slow;
    // message thread, outside any lock the audio thread takes).
    static void measurePlans(int fftOrder);

    // The Hamming window of 2^windowOrder points scaled to sum to 2^fftOrder;
    // its equivalent noise bandwidth in bins goes to enbw.
    static AlignedBuffer<float> scaledWindow(int windowOrder, int fftOrder, float& enbw);

    int windowOrder;
    int fftOrder;
    int windowSize;
    int fftSize;
    float enbw = 0.0f; // equivalent noise bandwidth of the scaled window, in bins
    AlignedBuffer<float> window;
    // The input is real, so a real-input FFT does half the work of a complex
    // one; its input array holds the windowed frame and a zero tail.
    sig::RealFft fft;
};

// The linear spectrum of PowerSpectrum, bin by bin: each bin asked for is one
// DFT of the windowed frame, evaluated in double, for readers that need a few
// bins around a known place rather than the whole spectrum. Bins from
// fftSize/2 on read 0, as the unwritten tail of a PowerSpectrum output does.
class SpectrumBins
{
public:
    SpectrumBins(int windowOrder, int fftOrder);

    // Takes a new frame of windowSize samples; forgets the bins of the last.
    void setFrame(const float* input);

    // The magnitude at one bin (0 <= bin <= fftSize/2) of the current frame.
    float at(int bin);

    int windowOrder;
    int fftOrder;
    int windowSize;
    int fftSize;

private:
    float evaluate(int bin) const;

    float enbw = 0.0f;
    AlignedBuffer<float> window;
    AlignedBuffer<double> frame;      // windowed, windowSize samples
    AlignedBuffer<double> cosines;    // cos(2 pi m / fftSize), m in [0, fftSize)
    AlignedBuffer<float> known;       // fftSize/2 + 1 magnitudes, valid where stamps match
    AlignedBuffer<std::uint32_t> stamps;
    std::uint32_t generation = 0;
};
