#include "dsp/PowerSpectrum.h"

#include <cmath>

PowerSpectrum::PowerSpectrum(int windowOrder_, int fftOrder_)
    : windowOrder(windowOrder_), fftOrder(fftOrder_), windowSize(1 << windowOrder_), fftSize(1 << fftOrder_),
      window(static_cast<size_t>(windowSize)), fft(fftOrder_)
{
    sig::fill(window.data, 1.0f, windowSize);
    sig::multiplyHamming(window.data, windowSize);
    const float s = sig::sumAccurate(window.data, windowSize);
    const float e = sig::dotAccurate(window.data, window.data, windowSize);
    const float n = static_cast<float>(fftSize);
    const float m = s / n;
    const float meanSquare = e / n;
    sig::scale(window.data, 1.0f / m, windowSize);
    enbw = meanSquare / (m * m);
}

void PowerSpectrum::measurePlans(int order) { sig::RealFft::measurePlans(order); }

void PowerSpectrum::compute(const AlignedBuffer<float>& input, AlignedBuffer<float>& output, bool decibels)
{
    compute(input.data, output.data, decibels);
}

void PowerSpectrum::compute(const float* input, float* output, bool decibels)
{
    const int half = fftSize / 2;
    // Only the first windowSize samples are ever written: the tail stays zero.
    sig::multiply(window.data, input, fft.input(), windowSize);
    fft.execute();
    sig::magnitude(fft.real(), fft.imaginary(), output, half);
    output[0] *= 0.5f;
    if (decibels)
    {
        const float factor = std::ldexp(1.0f, fftOrder - windowOrder + 1)
                             / (static_cast<float>(fftSize) * enbw);
        for (int k = 0; k < half; ++k)
            output[k] = 20.0f * std::log10(output[k] * factor);
    }
}
