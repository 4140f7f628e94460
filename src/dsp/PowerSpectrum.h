#pragma once

#include "auxkit/AlignedBuffer.h"
#include "dsp/SignalOps.h"

// Hamming-windowed, zero-padded FFT magnitude spectrum: linear for the pitch
// detector, in decibels for the analyzers.
class PowerSpectrum
{
public:
    PowerSpectrum(int windowOrder, int fftOrder);

    // Reads input[0..windowSize) and writes output[0..fftSize/2).
    void compute(const AlignedBuffer<float>& input, AlignedBuffer<float>& output, bool decibels);
    void compute(const float* input, float* output, bool decibels);

    // Measures the plan of an FFT order for later constructions (slow;
    // message thread, outside any lock the audio thread takes).
    static void measurePlans(int fftOrder);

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
