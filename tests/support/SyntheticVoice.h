#pragma once

// Test signals that behave like a sustained voiced sound, and an f0 measure
// that shares no code with the product's pitch detector.

#include <algorithm>
#include <cmath>
#include <vector>

namespace synthetic
{

struct Voice
{
    double f0 = 200.0;          // Hz at the start
    double f0End = -1.0;        // Hz at the end; below 0 means constant f0
    double sampleRate = 48000.0;
    int length = 48000;         // samples
    double amplitude = 0.3;     // peak of the fundamental
    double rolloff = 2.0;       // harmonic k has amplitude amplitude / k^rolloff (-12 dB per octave, like a voice)
    double highestHarmonicHz = -1.0; // below 0: up to 0.45 * sampleRate
};

// A harmonic series with a falling spectrum. With f0End set, the f0 glides
// exponentially from f0 to f0End over the signal (phase accumulated, so the
// waveform stays continuous).
inline std::vector<float> makeVoice(const Voice& v)
{
    constexpr double twoPi = 6.283185307179586476925286766559;
    std::vector<float> out(static_cast<size_t>(std::max(v.length, 0)), 0.0f);
    const double top = v.highestHarmonicHz > 0.0 ? v.highestHarmonicHz : 0.45 * v.sampleRate;
    const double endF0 = v.f0End > 0.0 ? v.f0End : v.f0;
    const double logStep = v.length > 1 ? std::log(endF0 / v.f0) / (v.length - 1) : 0.0;
    double phase = 0.0; // in cycles of the fundamental
    for (int i = 0; i < v.length; ++i)
    {
        const double f = v.f0 * std::exp(logStep * i);
        double sample = 0.0;
        for (int k = 1; k * f < top; ++k)
            sample += std::sin(twoPi * k * phase + 0.3 * k) / std::pow(k, v.rolloff);
        out[static_cast<size_t>(i)] = static_cast<float>(v.amplitude * sample);
        phase += f / v.sampleRate;
        phase -= std::floor(phase);
    }
    return out;
}

// f0 of x[0..n) by the cumulative-mean-normalised difference function with
// parabolic refinement of the chosen lag. Returns 0 when no period in
// [sampleRate/maxF0, sampleRate/minF0] stands out; n must exceed twice the
// longest period.
inline double measureF0(const float* x, int n, double sampleRate, double minF0, double maxF0)
{
    const int minLag = std::max(2, static_cast<int>(std::floor(sampleRate / maxF0)));
    const int maxLag = static_cast<int>(std::ceil(sampleRate / minF0)) + 1;
    const int window = n - maxLag - 1;
    if (window <= maxLag || minLag >= maxLag)
        return 0.0;

    std::vector<double> d(static_cast<size_t>(maxLag + 2), 0.0);
    for (int lag = 1; lag <= maxLag + 1; ++lag)
    {
        double sum = 0.0;
        for (int i = 0; i < window; ++i)
        {
            const double diff = static_cast<double>(x[i]) - x[i + lag];
            sum += diff * diff;
        }
        d[static_cast<size_t>(lag)] = sum;
    }
    // Cumulative mean normalisation.
    std::vector<double> c(d.size(), 1.0);
    double running = 0.0;
    for (int lag = 1; lag <= maxLag + 1; ++lag)
    {
        running += d[static_cast<size_t>(lag)];
        c[static_cast<size_t>(lag)] = running > 0.0 ? d[static_cast<size_t>(lag)] * lag / running : 1.0;
    }

    int best = -1;
    for (int lag = minLag; lag <= maxLag; ++lag)
    {
        if (c[static_cast<size_t>(lag)] < 0.15)
        {
            while (lag + 1 <= maxLag && c[static_cast<size_t>(lag + 1)] < c[static_cast<size_t>(lag)])
                ++lag;
            best = lag;
            break;
        }
    }
    if (best < 0)
    {
        double lowest = 1e300;
        for (int lag = minLag; lag <= maxLag; ++lag)
            if (c[static_cast<size_t>(lag)] < lowest)
            {
                lowest = c[static_cast<size_t>(lag)];
                best = lag;
            }
        if (lowest > 0.5)
            return 0.0;
    }

    // Refine on the raw difference function, whose minimum is sharper.
    double lag = best;
    const double y0 = d[static_cast<size_t>(best - 1)], y1 = d[static_cast<size_t>(best)],
                 y2 = d[static_cast<size_t>(best + 1)];
    const double denominator = y0 - 2.0 * y1 + y2;
    if (denominator > 0.0)
        lag += 0.5 * (y0 - y2) / denominator;
    return sampleRate / lag;
}

// Median of measureF0 over frames of frameLength samples, hop apart, from
// offset onwards. Frames without a result are left out; 0 when none has one.
inline double medianF0(const std::vector<float>& x, double sampleRate, double minF0, double maxF0,
                       int frameLength, int hop, int offset = 0)
{
    std::vector<double> found;
    for (int start = offset; start + frameLength <= static_cast<int>(x.size()); start += hop)
    {
        const double f = measureF0(x.data() + start, frameLength, sampleRate, minF0, maxF0);
        if (f > 0.0)
            found.push_back(f);
    }
    if (found.empty())
        return 0.0;
    std::nth_element(found.begin(), found.begin() + static_cast<long>(found.size() / 2), found.end());
    return found[found.size() / 2];
}

} // namespace synthetic
