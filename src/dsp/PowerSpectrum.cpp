#include "dsp/PowerSpectrum.h"

#include "dsp/SignalOps.h"

#include <cmath>

PowerSpectrum::PowerSpectrum(int windowOrder_, int fftOrder_)
    : windowOrder(windowOrder_), fftOrder(fftOrder_), windowSize(1 << windowOrder_), fftSize(1 << fftOrder_),
      window(static_cast<size_t>(windowSize)), re(static_cast<size_t>(fftSize)), im(static_cast<size_t>(fftSize)),
      fft(fftOrder_, re.data, im.data)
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

void PowerSpectrum::compute(const AlignedBuffer<float>& input, AlignedBuffer<float>& output, bool decibels)
{
    const int half = fftSize / 2;
    sig::zero(re.data, fftSize);
    sig::multiply(window.data, input.data, re.data, windowSize);
    sig::zero(im.data, fftSize);
    fft.forward(re.data, im.data);
    sig::magnitude(re.data, im.data, re.data, half);
    re.data[0] *= 0.5f;
    if (decibels)
    {
        const float factor = std::ldexp(1.0f, fftOrder - windowOrder + 1)
                             / (static_cast<float>(fftSize) * enbw);
        sig::scale(re.data, factor, half);
        sig::log10InPlace(re.data, half);
        sig::scale(re.data, 20.0f, half);
    }
    sig::copy(re.data, output.data, half);
}
