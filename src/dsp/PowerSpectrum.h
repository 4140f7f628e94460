#pragma once

#include "auxkit/AlignedBuffer.h"
#include "dsp/FftSetup.h"

// Hamming-windowed, zero-padded FFT magnitude spectrum: linear for the pitch
// detector, in decibels for the analyzers.
class PowerSpectrum
{
public:
    PowerSpectrum(int windowOrder, int fftOrder);

    // Reads input[0..windowSize) and writes output[0..fftSize/2).
    void compute(const AlignedBuffer<float>& input, AlignedBuffer<float>& output, bool decibels);

    int windowOrder;
    int fftOrder;
    int windowSize;
    int fftSize;
    float enbw = 0.0f; // equivalent noise bandwidth of the scaled window, in bins
    AlignedBuffer<float> window;
    AlignedBuffer<float> re, im;
    // Declared after its work arrays: its plans are made on them.
    FftSetup fft;
};
