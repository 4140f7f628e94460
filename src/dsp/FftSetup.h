#pragma once

#include "sig/Fft.h"

// The prepared complex FFT of one order: in place on separate real and
// imaginary arrays, unscaled in both directions. The kernels run on real-input
// transforms (sig::RealFft); this serves where a complex transform is wanted.
class FftSetup
{
public:
    explicit FftSetup(int fftOrder) : order(fftOrder), transform(fftOrder) {}

    void forward(float* re, float* im) const { transform.forward(re, im); }
    void inverse(float* re, float* im) const { transform.inverse(re, im); }

    int order;

private:
    sig::SplitFft transform;
};
