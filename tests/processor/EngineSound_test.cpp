// What the engine does to a vowel: the spectral envelope stays in place when
// only the pitch moves (in both latency modes), follows the formant factor,
// and pitch x2 leaves no strong component between the harmonics.

#include "dsp/VoiceEngine.h"
#include "params/ParameterTable.h"
#include "processor/OrvendaleAudioProcessor.h"
#include "support/ProcessorTestSupport.h"

#include <gtest/gtest.h>

#include <cmath>
#include <iostream>
#include <vector>

namespace
{
constexpr double rate = 48000.0;
constexpr double pi = 3.14159265358979323846;
constexpr int block = 512;
constexpr size_t settled = 24000; // half a second of histories and latency
// About 0.68 seconds. At this length the main lobe of the Hann window reaches only some 3 Hz to
// either side, far less than the distance between a harmonic and the midpoint next to it.
constexpr int window = 32768;

// Three formant peaks over a falling harmonic series.
double envelope(double f)
{
    // Each peak falls to half its height 150 Hz from its centre: 1 / (1 + 1) = 0.5.
    double g = 0.0;
    for (const double formant : { 700.0, 1200.0, 2600.0 })
        g += 1.0 / (1.0 + std::pow((f - formant) / 150.0, 2.0));
    return g / f;
}

std::vector<float> vowel(double f0)
{
    // The measured window ends at sample 24000 + 32768 = 56768; the extra block leaves signal
    // beyond it.
    std::vector<float> x(settled + window + block);
    for (size_t i = 0; i < x.size(); ++i)
    {
        double s = 0.0;
        // At 220 Hz this sums 22 harmonics, up to 4840 Hz, which covers the 4000 Hz range that the
        // measurements look at.
        for (int k = 1; k * f0 < 5000.0; ++k)
            s += envelope(k * f0) * std::sin(2.0 * pi * k * f0 * static_cast<double>(i) / rate + 0.3 * k);
        x[i] = static_cast<float>(20.0 * s);
    }
    return x;
}

// Amplitude at frequency f over the settled window (Hann-weighted).
double amplitudeAt(const std::vector<float>& x, double f)
{
    double re = 0.0, im = 0.0, sum = 0.0;
    for (int i = 0; i < window; ++i)
    {
        const double w = 0.5 - 0.5 * std::cos(2.0 * pi * i / (window - 1));
        const double v = w * x[settled + static_cast<size_t>(i)];
        // This is one Fourier term taken directly at f, so f need not fall on an FFT bin.
        re += v * std::cos(2.0 * pi * f * i / rate);
        im -= v * std::sin(2.0 * pi * f * i / rate);
        sum += w;
    }
    // Dividing by the window's sum and doubling makes a sine of amplitude 1 measure as about 1,
    // since a real sine has half its amplitude at the negative frequency.
    return 2.0 * std::sqrt(re * re + im * im) / sum;
}

// The scale a of the envelope that best fits the output's harmonics
// (log-amplitude least squares over envelope(f / a)); 1 when the formants
// stayed in place.
double envelopeScale(const std::vector<float>& y, double f0)
{
    std::vector<double> f, a;
    for (int h = 1; h * f0 < 4000.0; ++h)
    {
        f.push_back(h * f0);
        // The small offset keeps the logarithm finite when a harmonic is missing.
        a.push_back(std::log(amplitudeAt(y, h * f0) + 1e-9));
    }
    double best = 0.0, bestError = 1e300;
    // The answer is one of these grid values, so it is no finer than 0.002; the check on the plain
    // input allows for that with a tolerance of 0.003.
    for (double scale = 0.7; scale <= 1.45; scale += 0.002)
    {
        double mean = 0.0;
        std::vector<double> d;
        for (size_t i = 0; i < f.size(); ++i)
        {
            // Dividing the frequency by the scale stretches the envelope: at scale 1.1 the 700 Hz
            // peak is expected at 770 Hz.
            d.push_back(a[i] - std::log(envelope(f[i] / scale)));
            mean += d.back();
        }
        // Removing the mean log difference makes the fit independent of overall gain, so only the
        // shape of the envelope counts.
        mean /= static_cast<double>(d.size());
        double error = 0.0;
        for (const double v : d)
            error += (v - mean) * (v - mean);
        if (error < bestError)
        {
            bestError = error;
            best = scale;
        }
    }
    return best;
}

// The strongest component halfway between harmonics, relative to the
// strongest harmonic, in dB.
double betweenHarmonicsDb(const std::vector<float>& y, double f0)
{
    double harmonic = 0.0, between = 0.0;
    for (int h = 1; h * f0 < 4000.0; ++h)
    {
        harmonic = std::max(harmonic, amplitudeAt(y, h * f0));
        // With the pitch doubled from 220 to 440 Hz these points are 220, 660, 1100 and so on,
        // just where odd harmonics of the input would remain.
        between = std::max(between, amplitudeAt(y, (h - 0.5) * f0));
    }
    return 20.0 * std::log10(between / harmonic);
}

std::vector<float> render(const std::vector<float>& input, int quality, bool lowLatency, float pitch, float curveHeight,
                          float* formantFactor = nullptr)
{
    OrvendaleAudioProcessor processor;
    // The quality and latency settings are written before prepare because the engine is built from
    // them there.
    processortest::setSetting(processor, newQualityTreeSpec.id, quality);
    processortest::setSetting(processor, lowLatencyModeTreeSpec.id, lowLatency);
    processortest::setParameter(processor, pitchSpec.id, pitch);
    processortest::setFlatCurve(processor, curveHeight);
    processortest::prepare(processor, rate, block);
    processortest::waitForIdleTable(processor);
    auto output = processortest::render(processor, input, block);
    // The factor is read from the engine while the processor is still alive; both are gone when
    // this function returns.
    if (formantFactor != nullptr)
        *formantFactor = processor.engine->formantFactor.load();
    return output;
}

TEST(EngineSound, PitchAloneLeavesTheFormantsInPlaceInBothModes)
{
    constexpr double f0 = 220.0;
    const auto input = vowel(f0);
    // Measuring the untouched input first shows that the estimator itself finds a scale of 1
    // before it is used to judge the engine.
    ASSERT_NEAR(envelopeScale(input, f0), 1.0, 0.003);
    // Pairs of the normalised pitch parameter and the factor it stands for.
    const std::pair<float, double> pitches[] = { { 0.25f, 0.75 }, { 0.75f, 1.5 }, { 1.0f, 2.0 } };
    for (const int quality : { 0, 3 })
        for (const bool lowLatency : { false, true })
            for (const auto& [pitch, factor] : pitches)
            {
                const auto output = render(input, quality, lowLatency, pitch, 0.5f);
                // The harmonics are looked for at the shifted pitch, for example 330 Hz for a
                // factor of 1.5, while the envelope they are fitted to is still the input's.
                const double scale = envelopeScale(output, f0 * factor);
                std::cout << "quality " << quality << (lowLatency ? ", low latency" : ", normal") << ", pitch x"
                          << factor << ": envelope scale " << scale << ", between harmonics "
                          << betweenHarmonicsDb(output, f0 * factor) << " dB\n";
                EXPECT_NEAR(scale, 1.0, 0.04) << "quality " << quality << ", low latency " << lowLatency
                                              << ", pitch x" << factor;
            }
}

TEST(EngineSound, PitchTwiceWithAFormantFactorScalesTheEnvelopeWithoutStrongSubharmonics)
{
    constexpr double f0 = 220.0;
    const auto input = vowel(f0);
    // One height on either side of 0.5, the height at which the test above expects the formants to
    // stay in place.
    for (const float curveHeight : { 0.4f, 0.6f })
    {
        float formant = 0.0f;
        const auto output = render(input, 3, false, 1.0f, curveHeight, &formant);
        const double db = betweenHarmonicsDb(output, 2.0 * f0);
        const double scale = envelopeScale(output, 2.0 * f0);
        std::cout << "quality 3, pitch x2, formant factor " << formant << ": envelope scale " << scale
                  << ", between harmonics " << db << " dB\n";
        // The measured scale is compared with the factor the engine reports, so the test does not
        // depend on how a curve height maps to a factor.
        EXPECT_NEAR(scale / formant, 1.0, 0.04) << "curve at " << curveHeight;
        // -30 dB means that what lies between the harmonics stays below about 3 percent of the
        // strongest harmonic's amplitude.
        EXPECT_LT(db, -30.0) << "curve at " << curveHeight;
    }
}
} // namespace
