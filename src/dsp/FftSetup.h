#pragma once

#include "dsp/SignalOps.h"

// The prepared complex FFT of one order: in place on separate real and
// imaginary arrays, unscaled in both directions. Fastest on the arrays given
// at construction (the owner's work arrays); other arrays are accepted too.
class FftSetup
{
public:
    explicit FftSetup(int fftOrder) : order(fftOrder), transform(fftOrder) {}
    FftSetup(int fftOrder, float* re, float* im) : order(fftOrder), transform(fftOrder, re, im) {}

    void forward(float* re, float* im) const { transform.forward(re, im); }
    void inverse(float* re, float* im) const { transform.inverse(re, im); }

    int order;

private:
    sig::SplitFft transform;
};
