/*
 * Turns a windowed, zero-padded frame into FFT magnitudes, either many bins from one transform or
 * single bins from a direct DFT. Both paths share scaledWindow() and the halving of bin 0, so a
 * bin reads the same from either, up to rounding. On the first path transform() must run before
 * magnitudes() or magnitudeAt(), and toDecibels() works on linear values already written. On the
 * second, setFrame() starts a frame and at() evaluates a bin on its first request, then remembers
 * it.
 */
#include "dsp/PowerSpectrum.h"

#include "sig/VectorOps.h"

#include <algorithm>
#include <cmath>

#if defined(__SSE2__)
#include <emmintrin.h>
#endif

// Dividing by m = s / n makes the weights sum to n, so a constant input of 1 gives n in bin 0
// before the halving. enbw works out as e * n / s^2, which does not depend on the scaling.
AlignedBuffer<float> PowerSpectrum::scaledWindow(int windowOrder, int fftOrder, float& enbw)
{
    const int size = 1 << windowOrder;
    AlignedBuffer<float> window(static_cast<size_t>(size));
    sig::fill(window.data, 1.0f, size);
    sig::multiplyHamming(window.data, size);
    const float s = sig::sumAccurate(window.data, size);
    const float e = sig::dotAccurate(window.data, window.data, size);
    const float n = static_cast<float>(1 << fftOrder);
    const float m = s / n;
    const float meanSquare = e / n;
    sig::scale(window.data, 1.0f / m, size);
    enbw = meanSquare / (m * m);
    return window;
}

// enbw is declared before window, so its zero initialiser runs before scaledWindow() writes the
// result; the opposite order would wipe it. windowOrder must not exceed fftOrder, since the
// windowed frame goes into the transform's input array.
PowerSpectrum::PowerSpectrum(int windowOrder_, int fftOrder_)
    : windowOrder(windowOrder_), fftOrder(fftOrder_), windowSize(1 << windowOrder_), fftSize(1 << fftOrder_),
      window(scaledWindow(windowOrder_, fftOrder_, enbw)), fft(fftOrder_)
{
}

void PowerSpectrum::measurePlans(int order) { sig::RealFft::measurePlans(order); }

void PowerSpectrum::compute(const AlignedBuffer<float>& input, AlignedBuffer<float>& output, bool decibels)
{
    compute(input.data, output.data, decibels);
}

void PowerSpectrum::transform(const float* input)
{
    // Only the first windowSize samples are ever written: the tail stays zero.
    sig::multiply(window.data, input, fft.input(), windowSize);
    fft.execute();
}

void PowerSpectrum::magnitudes(float* output, int begin, int end) const
{
    begin = std::max(begin, 0);
    end = std::min(end, fftSize / 2);
    if (begin >= end)
        return;
    // The bins are interleaved (re, im) pairs, hence 2 * begin, while output is indexed by the
    // absolute bin number.
    sig::magnitude(fft.bins() + 2 * begin, output + begin, end - begin);
    // Bin 0 has no mirrored partner in a real signal's spectrum; halving it cancels the factor of
    // 2 that toDecibels() applies to the whole range.
    if (begin == 0)
        output[0] *= 0.5f;
}

float PowerSpectrum::magnitudeAt(int bin) const
{
    if (bin < 0 || bin >= fftSize / 2)
        return 0.0f;
    float value = 0.0f;
    sig::magnitude(fft.bins() + 2 * bin, &value, 1);
    return bin == 0 ? 0.5f * value : value;
}

void PowerSpectrum::compute(const float* input, float* output, bool decibels)
{
    const int half = fftSize / 2;
    if (half <= 0)
        return; // a one-point transform has no bins to give
    transform(input);
    magnitudes(output, 0, half);
    if (decibels)
        toDecibels(output, 0, half);
}

void PowerSpectrum::toDecibels(float* output, int begin, int end) const
{
    begin = std::max(begin, 0);
    end = std::min(end, fftSize / 2);
    // Equals 2 / (windowSize * enbw): orders 10 and 12 give 8 / (4096 * enbw) = 2 / (1024 * enbw).
    // A magnitude of 0 then becomes minus infinity.
    const float factor = std::ldexp(1.0f, fftOrder - windowOrder + 1) / (static_cast<float>(fftSize) * enbw);
    for (int k = begin; k < end; ++k)
        output[k] = 20.0f * std::log10(output[k] * factor);
}

namespace
{
constexpr double twoPi = 6.283185307179586476925286766559;
// Samples per block of the DFT: the twiddle of sample b * block + c is the
// block's times the offset's, so a bin needs 2 * windowSize / block table
// reads instead of 2 * windowSize.
constexpr int block = 32;
} // namespace

SpectrumBins::SpectrumBins(int windowOrder_, int fftOrder_)
    : windowOrder(windowOrder_), fftOrder(fftOrder_), windowSize(1 << windowOrder_), fftSize(1 << fftOrder_),
      window(PowerSpectrum::scaledWindow(windowOrder_, fftOrder_, enbw)), frame(static_cast<size_t>(windowSize)),
      cosines(static_cast<size_t>(fftSize)), known(static_cast<size_t>(fftSize / 2 + 1)),
      stamps(static_cast<size_t>(fftSize / 2 + 1))
{
    for (int m = 0; m < fftSize; ++m)
        cosines.data[m] = std::cos(twoPi * m / fftSize);
}

void SpectrumBins::setFrame(const float* input)
{
    // The product rounded to float, as the transform of PowerSpectrum sees it.
    for (int t = 0; t < windowSize; ++t)
        frame.data[t] = static_cast<double>(window.data[t] * input[t]);
    // A new generation number outdates the remembered bins at once, without clearing the arrays
    // for each frame.
    if (++generation == 0)
    {
        // After 2^32 frames: old stamps would look current.
        std::fill(stamps.data, stamps.data + stamps.size, 0u);
        generation = 1;
    }
}

float SpectrumBins::at(int bin)
{
    const int half = fftSize / 2;
    bin = std::clamp(bin, 0, half);
    if (stamps.data[bin] != generation)
    {
        // Bin fftSize / 2 has its own slot, so a reader of bin + 1 at the upper end gets 0 rather
        // than a repeat of the last bin.
        known.data[bin] = bin < half ? evaluate(bin) : 0.0f;
        stamps.data[bin] = generation;
    }
    return known.data[bin];
}

float SpectrumBins::evaluate(int bin) const
{
    // X = sum_t x[t] exp(-2 pi i bin t / N), with cos and -sin of angle
    // index m read as cosines[m] and cosines[(m - N/4) mod N].
    const int mask = fftSize - 1;
    const int quarter = fftSize / 4;
    const double* c = cosines.data;
    const int size = fftSize;
    // The mask wraps angle indices because fftSize is a power of two, negative ones included: with
    // 1024 points, i = 0 reads entry (0 - 256) & 1023 = 768. The index is 64-bit since bin times
    // sample can pass the int range, as 65536 * 32768 = 2^31 does.
    auto twiddle = [c, mask, quarter, size](std::int64_t m, double& re, double& im) {
        const int i = static_cast<int>(m & mask);
        re = c[i];
        // Below 4 points there is no quarter turn in the table.
        im = size >= 4 ? -c[(i - quarter) & mask] : -std::sin(twoPi * i / size);
    };
    alignas(16) double offsetRe[block], offsetIm[block];
    for (int j = 0; j < block; ++j)
        twiddle(static_cast<std::int64_t>(bin) * j, offsetRe[j], offsetIm[j]);

    // windowSize is a power of two, so below 32 samples there are no blocks and the last loop does
    // all the work; from 32 up that loop has nothing left.
    const int blocks = windowSize / block;
    double sumRe = 0.0, sumIm = 0.0;
    for (int b = 0; b < blocks; ++b)
    {
        const double* x = frame.data + b * block;
        double re = 0.0, im = 0.0;
#if defined(__SSE2__)
        __m128d r = _mm_setzero_pd(), q = _mm_setzero_pd();
        for (int j = 0; j < block; j += 2)
        {
            // Aligned loads need 16-byte boundaries; blocks start at multiples of 256 bytes from
            // frame.data.
            const __m128d v = _mm_load_pd(x + j);
            r = _mm_add_pd(r, _mm_mul_pd(v, _mm_load_pd(offsetRe + j)));
            q = _mm_add_pd(q, _mm_mul_pd(v, _mm_load_pd(offsetIm + j)));
        }
        alignas(16) double lanes[4];
        _mm_store_pd(lanes, r);
        _mm_store_pd(lanes + 2, q);
        re = lanes[0] + lanes[1];
        im = lanes[2] + lanes[3];
#else
        for (int j = 0; j < block; ++j)
        {
            re += x[j] * offsetRe[j];
            im += x[j] * offsetIm[j];
        }
#endif
        double wr, wi;
        // Turns the block's sum by the angle of its first sample: sample 70 is block 2, offset 6,
        // and its twiddle is that of 64 times that of 6.
        twiddle(static_cast<std::int64_t>(bin) * block * b, wr, wi);
        sumRe += re * wr - im * wi;
        sumIm += re * wi + im * wr;
    }
    for (int t = blocks * block; t < windowSize; ++t)
    {
        double wr, wi;
        twiddle(static_cast<std::int64_t>(bin) * t, wr, wi);
        sumRe += frame.data[t] * wr;
        sumIm += frame.data[t] * wi;
    }
    const float magnitude = static_cast<float>(std::sqrt(sumRe * sumRe + sumIm * sumIm));
    return bin == 0 ? 0.5f * magnitude : magnitude;
}
