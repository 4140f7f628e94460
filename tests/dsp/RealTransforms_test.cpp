// The real-input transforms against the complex split FFT they replace: the
// same values within float rounding, and the same decisions of the detector.

#include "ComplexReferenceDetector.h"
#include "FrozenPitchDetector.h"
#include "dsp/PitchDetector.h"
#include "dsp/PowerSpectrum.h"
#include "sig/Fft.h"
#include "sig/VectorOps.h"
#include "support/SyntheticVoice.h"

#include <gtest/gtest.h>

#include <cmath>
#include <random>
#include <vector>

namespace
{
std::vector<float> noise(int n, unsigned seed)
{
    std::mt19937 random(seed);
    std::uniform_real_distribution<float> uniform(-1.0f, 1.0f);
    std::vector<float> x(static_cast<size_t>(n));
    for (auto& v : x)
        v = uniform(random);
    return x;
}

float largestMagnitude(const float* x, int n)
{
    float m = 0.0f;
    for (int i = 0; i < n; ++i)
        m = std::max(m, std::fabs(x[i]));
    return m;
}

TEST(RealFft, MatchesTheComplexFftOfTheSameRealInput)
{
    for (const int order : { 4, 10, 13, 14 })
    {
        SCOPED_TRACE(order);
        const int n = 1 << order;
        const auto x = noise(n, static_cast<unsigned>(order));
        sig::RealFft real(order);
        std::copy(x.begin(), x.end(), real.input());
        real.execute();
        AlignedBuffer<float> re(static_cast<size_t>(n)), im(static_cast<size_t>(n));
        std::copy(x.begin(), x.end(), re.data);
        sig::SplitFft complex(order);
        complex.forward(re.data, im.data);
        const float tolerance = 1e-6f * static_cast<float>(order) * largestMagnitude(re.data, n);
        for (int k = 0; k <= n / 2; ++k)
        {
            ASSERT_NEAR(real.bins()[2 * k], re.data[k], tolerance) << k; // interleaved pairs
            ASSERT_NEAR(real.bins()[2 * k + 1], im.data[k], tolerance) << k;
        }
        // The input survives, so a zero tail needs no rewriting.
        EXPECT_EQ(std::vector<float>(real.input(), real.input() + n), x);
    }
}

TEST(PowerSpectrum, RealInputSpectrumMatchesTheComplexOne)
{
    const std::pair<int, int> orders[] = { { 10, 13 }, { 11, 13 }, { 12, 12 } };
    for (const auto& [windowOrder, fftOrder] : orders)
    {
        SCOPED_TRACE(testing::Message() << windowOrder << "/" << fftOrder);
        const int w = 1 << windowOrder, half = (1 << fftOrder) / 2;
        synthetic::Voice v;
        v.f0 = 150.0;
        v.length = w;
        auto x = synthetic::makeVoice(v);
        const auto hiss = noise(w, 7);
        for (int i = 0; i < w; ++i)
            x[static_cast<size_t>(i)] += 0.01f * hiss[static_cast<size_t>(i)];
        AlignedBuffer<float> input(static_cast<size_t>(w));
        std::copy(x.begin(), x.end(), input.data);
        for (const bool decibels : { false, true })
        {
            PowerSpectrum product(windowOrder, fftOrder);
            reference::ComplexPowerSpectrum complex(windowOrder, fftOrder);
            AlignedBuffer<float> a(static_cast<size_t>(half)), b(static_cast<size_t>(half));
            product.compute(input, a, decibels);
            product.compute(input, a, decibels); // a second run on the same arrays changes nothing
            complex.compute(input, b, decibels);
            const float peak = largestMagnitude(b.data, half);
            for (int k = 0; k < half; ++k)
            {
                if (decibels) // relative error of the magnitude, seen in dB
                    ASSERT_NEAR(a.data[k], b.data[k], 1e-3f + 1e-4f * std::fabs(b.data[k])) << k;
                else
                    ASSERT_NEAR(a.data[k], b.data[k], 2e-6f * peak) << k;
            }
        }
    }
}

// Bins computed one by one give the whole spectrum's values, bin N/2 reads 0
// as the spectrum's unwritten tail does, and a new frame forgets the old bins.
TEST(SpectrumBins, EachBinMatchesTheWholeSpectrum)
{
    const std::pair<int, int> orders[] = { { 10, 13 }, { 11, 14 }, { 4, 6 } };
    for (const auto& [windowOrder, fftOrder] : orders)
    {
        SCOPED_TRACE(testing::Message() << windowOrder << "/" << fftOrder);
        const int w = 1 << windowOrder, half = (1 << fftOrder) / 2;
        PowerSpectrum whole(windowOrder, fftOrder);
        SpectrumBins bins(windowOrder, fftOrder);
        AlignedBuffer<float> expected(static_cast<size_t>(half));
        for (const unsigned seed : { 3u, 4u })
        {
            synthetic::Voice v;
            v.f0 = 100.0 * seed;
            v.length = w;
            auto x = synthetic::makeVoice(v);
            const auto hiss = noise(w, seed);
            for (int i = 0; i < w; ++i)
                x[static_cast<size_t>(i)] += 0.01f * hiss[static_cast<size_t>(i)];
            whole.compute(x.data(), expected.data, false);
            bins.setFrame(x.data());
            const float peak = largestMagnitude(expected.data, half);
            for (int k = 0; k < half; ++k)
                ASSERT_NEAR(bins.at(k), expected.data[k], 2e-6f * peak) << k << ", seed " << seed;
            EXPECT_EQ(bins.at(half), 0.0f);
        }
    }
}

struct ClimbCase
{
    const char* name;
    double frequency; // Hz of a sine frame; 0: constant, below 0: silence
    int start;
    int shortestWalk; // bins the climb must cover at least
};

// The refinement's climb and vertex on bins computed as the climb asks for
// them reach the same index, peak verdict and vertex as on the whole
// spectrum, at the edges too.
TEST(SpectrumBins, ClimbAndVertexMatchTheWholeSpectrum)
{
    constexpr int windowOrder = 10, fftOrder = 13, rate = 48000;
    constexpr int half = (1 << fftOrder) / 2;
    constexpr double binHz = rate / 2.0 / (half - 1);
    const ClimbCase cases[] = {
        { "peak under the start", 34 * binHz, 34, 0 },
        { "climbs several bins up", 34 * binHz, 26, 6 },
        { "climbs several bins down", 34 * binHz, 44, 8 },
        { "peak at the top edge reads bin N/2 as 0", (half - 1) * binHz, half - 4, 3 },
        { "peak beside the halved bin 0", 0.0, 6, 5 },
        { "flat top of silence", -1.0, 40, 0 },
        { "start on bin 0 finds no peak", 34 * binHz, 0, 0 },
    };
    PowerSpectrum whole(windowOrder, fftOrder);
    SpectrumBins bins(windowOrder, fftOrder);
    AlignedBuffer<float> magnitudes(static_cast<size_t>(2 * half)); // the tail stays 0
    for (const auto& c : cases)
    {
        SCOPED_TRACE(c.name);
        std::vector<float> x(1 << windowOrder);
        for (size_t t = 0; t < x.size(); ++t)
            x[t] = c.frequency < 0.0 ? 0.0f
                                     : static_cast<float>(0.3 * std::cos(6.283185307179586 * c.frequency * t / rate + 0.2));
        whole.compute(x.data(), magnitudes.data, false);
        bins.setFrame(x.data());
        int expectedIndex = c.start, index = c.start;
        const bool expectedPeak = climbToPeak(magnitudes.data, expectedIndex, half);
        auto bin = [&bins](int i) { return bins.at(i); };
        const bool peak = climbToPeakOf(bin, index, half);
        ASSERT_EQ(peak, expectedPeak);
        ASSERT_EQ(index, expectedIndex);
        EXPECT_GE(std::abs(index - c.start), c.shortestWalk);
        const float expectedVertex = parabolicVertex(magnitudes.data, half, expectedIndex);
        const float vertex = parabolicVertexOf(bin, half, index);
        if (std::isnan(expectedVertex))
            EXPECT_TRUE(std::isnan(vertex));
        else
            EXPECT_NEAR(vertex, expectedVertex, 1e-5f * std::fabs(expectedVertex));
    }
}

// The lag function of the detector against the three complex FFTs of the
// mirrored band, kept real after each, with the middle lags cleared.
TEST(PitchDetector, LagFunctionMatchesTheComplexTransforms)
{
    PitchDetector detector(10, 2, 48000, { 50.0f, 800.0f });
    const int n = detector.fftSize, k = n / 2;
    for (const unsigned seed : { 1u, 2u, 3u })
    {
        auto band = noise(k, seed);
        for (int i = 0; i < k; ++i) // a band spectrum: 0..1, zero outside the band
            band[static_cast<size_t>(i)] = i < 8 || i >= 272 ? 0.0f : 0.5f + 0.5f * band[static_cast<size_t>(i)];
        std::copy(band.begin(), band.end(), detector.bandInput());
        const sig::Range range = detector.computeLagFunction();

        AlignedBuffer<float> re(static_cast<size_t>(n)), im(static_cast<size_t>(n));
        std::copy(band.begin(), band.end(), re.data);
        std::reverse_copy(band.begin(), band.end(), re.data + k);
        sig::SplitFft fft(detector.fftOrder);
        fft.inverse(re.data, im.data);
        sig::zero(im.data, n);
        fft.inverse(re.data, im.data);
        sig::zero(re.data + n / 32, n - 2 * (n / 32));
        sig::zero(im.data, n);
        fft.forward(re.data, im.data);

        const float tolerance = 1e-5f * largestMagnitude(re.data, n);
        for (int i = 0; i <= k; ++i)
            ASSERT_NEAR(detector.mirror.data[i], re.data[i], tolerance) << "lag " << i << ", seed " << seed;
        for (int i = 1; i < k; ++i) // what the half stands for
            ASSERT_NEAR(re.data[n - i], re.data[i], tolerance) << i;
        const sig::Range expected = sig::minMax(detector.mirror.data, k + 1);
        EXPECT_EQ(range.min, expected.min);
        EXPECT_EQ(range.max, expected.max);
    }
}

struct VoiceCase
{
    const char* name;
    double rate;
    double f0, f0End;
    double rolloff;
    double noiseLevel; // below 0: hiss only
    bool passesVoicing;
};

const VoiceCase fixedVoices[] = {
    { "120 Hz", 48000.0, 120.0, -1.0, 2.0, 0.0, true },
    { "220 Hz", 48000.0, 220.0, -1.0, 2.0, 0.0, true },
    { "glide 90-400 Hz", 48000.0, 90.0, 400.0, 2.0, 0.0, true },
    { "bright 180 Hz (too many peaks)", 44100.0, 180.0, -1.0, 1.0, 0.0, false },
    { "noisy 150 Hz", 96000.0, 150.0, -1.0, 2.0, 0.05, true },
    { "hiss", 48000.0, 150.0, -1.0, 2.0, -1.0, false },
};

std::vector<float> voiceOf(const VoiceCase& c, double rate, double seconds)
{
    synthetic::Voice v;
    v.f0 = c.f0;
    v.f0End = c.f0End;
    v.rolloff = c.rolloff;
    v.sampleRate = rate;
    v.length = static_cast<int>(rate * seconds);
    auto x = c.noiseLevel < 0.0 ? std::vector<float>(static_cast<size_t>(v.length), 0.0f) : synthetic::makeVoice(v);
    const auto hiss = noise(v.length, 11);
    const float hissLevel = c.noiseLevel < 0.0 ? 0.3f : static_cast<float>(c.noiseLevel);
    for (size_t i = 0; i < x.size(); ++i)
        x[i] += hissLevel * hiss[i];
    return x;
}

// Hop by hop, the detector decides as the complex one did: the same voiced or
// unvoiced verdict and peak count, and an f0 within 0.01 %.
TEST(PitchDetector, DecisionsMatchTheComplexDetectorOnFixedVoices)
{
    for (const auto& c : fixedVoices)
    {
        SCOPED_TRACE(c.name);
        const auto x = voiceOf(c, c.rate, 1.0);
        const int order = c.rate > 50000.0 ? 11 : 10;
        const int rate = static_cast<int>(c.rate);
        PitchDetector product(order, 2, rate, { 50.0f, 800.0f });
        reference::ComplexPitchDetector complex(order, 2, rate, { 50.0f, 800.0f });
        product.peakCountLimit = 10;
        complex.peakCountLimit = 10;
        const int hop = 256;
        AlignedBuffer<float> block(hop);
        int voiced = 0, hops = 0;
        for (size_t position = 0; position + hop <= x.size(); position += hop)
        {
            std::copy(x.begin() + static_cast<long>(position), x.begin() + static_cast<long>(position) + hop, block.data);
            const float a = product.process(block, hop);
            const float b = complex.process(block, hop);
            ASSERT_EQ(product.unvoiced, complex.unvoiced) << "hop " << hops;
            ASSERT_EQ(product.peakCount.load(), complex.peakCount.load()) << "hop " << hops;
            ASSERT_NEAR(a, b, 1e-4f * b) << "hop " << hops;
            ASSERT_EQ(product.levelDecibels.load(), complex.levelDecibels.load()) << "hop " << hops;
            voiced += product.unvoiced == 0 ? 1 : 0;
            ++hops;
        }
        if (c.passesVoicing)
            EXPECT_GT(voiced, hops * 9 / 10) << "the voice must pass the voicing test";
        else
            EXPECT_LT(voiced, hops / 2);
    }
}

// The engine's hop per quality at 44.1 or 48 kHz and at 96 kHz, block 512.
struct QualityHop
{
    int quality;
    int hop, hop96;
};

// Hop by hop, the detector decides as its frozen former self did (whole
// spectra, one pass per step): the same verdict, peak count and level, and
// an f0 within 0.01 %, over the fixed voices, three rates and the hops of
// three qualities.
TEST(PitchDetector, DecisionsMatchTheFrozenDetectorAcrossRatesAndQualities)
{
    const QualityHop hops[] = { { 0, 256, 512 }, { 3, 32, 64 }, { 5, 16, 16 } };
    int voicedHops = 0, refinedHops = 0;
    for (const double rate : { 44100.0, 48000.0, 96000.0 })
        for (const auto& c : fixedVoices)
        {
            const auto x = voiceOf(c, rate, 0.4);
            const int order = rate > 50000.0 ? 11 : 10;
            for (const auto& q : hops)
            {
                SCOPED_TRACE(testing::Message() << c.name << " at " << rate << " Hz, quality " << q.quality);
                const int hop = rate > 50000.0 ? q.hop96 : q.hop;
                PitchDetector product(order, 2, static_cast<int>(rate), { 50.0f, 800.0f });
                frozen::PitchDetector former(order, 2, static_cast<int>(rate), { 50.0f, 800.0f });
                product.peakCountLimit = 10;
                former.peakCountLimit = 10;
                AlignedBuffer<float> block(static_cast<size_t>(hop));
                int index = 0;
                for (size_t position = 0; position + static_cast<size_t>(hop) <= x.size();
                     position += static_cast<size_t>(hop), ++index)
                {
                    std::copy(x.begin() + static_cast<long>(position), x.begin() + static_cast<long>(position) + hop,
                              block.data);
                    const float a = product.process(block, hop);
                    const float b = former.process(block, hop);
                    ASSERT_EQ(product.unvoiced, former.unvoiced) << "hop " << index;
                    ASSERT_EQ(product.peakCount.load(), former.peakCount) << "hop " << index;
                    ASSERT_EQ(product.levelDecibels.load(), former.levelDecibels) << "hop " << index;
                    ASSERT_NEAR(a, b, 1e-4f * b) << "hop " << index;
                    voicedHops += product.unvoiced == 0 ? 1 : 0;
                    refinedHops += product.unvoiced == 0 && a != former.estimateOfLastHop ? 1 : 0;
                }
            }
        }
    // The comparison covers the lag search and the refinement, not only gates.
    EXPECT_GT(voicedHops, 20000);
    EXPECT_GT(refinedHops, 20000);
}

} // namespace
