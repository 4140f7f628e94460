/*
 * Checks the pitch detector from its arithmetic up to whole signals: vertex interpolation, sizes
 * and index bounds, the conditions under which it must hold its old estimate, and its accuracy on
 * synthetic voices. Most signals pass through run, which cuts them into hops for process. The
 * tests then read the detector's public state, where an f0 of 425, the middle of 50 to 800 Hz,
 * means that no estimate was ever accepted.
 */
#include "dsp/PitchDetector.h"

#include "support/SyntheticVoice.h"

#include <gtest/gtest.h>

#include <cmath>
#include <vector>

namespace
{
// Feeds the signal hop by hop as the engine does and returns the f0 of every hop.
std::vector<float> run(PitchDetector& detector, const std::vector<float>& signal, int hop)
{
    AlignedBuffer<float> block(static_cast<size_t>(hop));
    std::vector<float> f0s;
    // A remainder shorter than a hop is dropped: 48000 samples in hops of 256 give 187 values, and
    // the last 128 samples are not fed.
    for (size_t start = 0; start + static_cast<size_t>(hop) <= signal.size(); start += static_cast<size_t>(hop))
    {
        std::copy(signal.begin() + static_cast<long>(start), signal.begin() + static_cast<long>(start) + hop,
                  block.data);
        f0s.push_back(detector.process(block, hop));
    }
    return f0s;
}

std::vector<float> constant(float value, int n) { return std::vector<float>(static_cast<size_t>(n), value); }
} // namespace

TEST(ParabolicVertex, RefinesAndRefusesEdges)
{
    std::vector<float> v(10, 0.0f);
    v[4] = 1.0f;
    v[5] = 3.0f;
    v[6] = 2.0f;
    // The parabola through 1, 3, 2 has its vertex at 5 + 0.5 * (1 - 2) / (1 - 2 * 3 + 2) = 5.1667,
    // pulled towards the larger neighbour.
    EXPECT_NEAR(parabolicVertex(v.data(), 9, 5), 5.1666667f, 1e-5f);
    // At index 0 and at the bound one neighbour is missing, and the expected answer is the fixed
    // value 1, not the index.
    EXPECT_EQ(parabolicVertex(v.data(), 9, 0), 1.0f);
    EXPECT_EQ(parabolicVertex(v.data(), 9, 9), 1.0f);
    // Symmetric neighbours put the vertex on the index itself.
    std::vector<float> w { 0.0f, 2.0f, 5.0f, 2.0f, 0.0f };
    EXPECT_FLOAT_EQ(parabolicVertex(w.data(), 4, 2), 2.0f);
}

TEST(PitchDetector, SizesAndStartValues)
{
    PitchDetector d(10, 2, 48000, { 50.0f, 800.0f });
    // The sizes are 2^10, 2^(10 + 1) and 2^(10 + 1 + 2).
    EXPECT_EQ(d.shortSize, 1024);
    EXPECT_EQ(d.longSize, 2048);
    EXPECT_EQ(d.fftSize, 8192);
    EXPECT_EQ(d.f0, 425.0f);
    EXPECT_EQ(d.unvoiced, 1);
    EXPECT_EQ(d.levelDecibels.load(), -100.0f);
    EXPECT_TRUE(d.rangeUsable);
}

TEST(PitchDetector, IndexBoundsAtTheEngineSizes)
{
    struct Case
    {
        int rate;
        PitchDetector::Bounds expected;
    };
    // At 48 kHz the band begins at 4095 * 50 / 24000 = 8.53 and ends at 4095 * 1600 / 24000 = 273,
    // while the peak range begins at 59.99. The expected 8 and 59 show that fractions are cut off,
    // not rounded.
    for (const Case c : { Case { 48000, { 8, 273, 59, 963 } }, Case { 44100, { 9, 297, 55, 882 } } })
    {
        PitchDetector d(10, 2, c.rate, { 50.0f, 800.0f });
        const PitchDetector::Bounds b = d.indexBounds();
        EXPECT_EQ(b.bandBegin, c.expected.bandBegin) << c.rate;
        EXPECT_EQ(b.bandEnd, c.expected.bandEnd) << c.rate;
        EXPECT_EQ(b.peaksBegin, c.expected.peaksBegin) << c.rate;
        EXPECT_EQ(b.peaksEnd, c.expected.peaksEnd) << c.rate;
    }
}

TEST(PitchDetector, SilenceKeepsTheEstimate)
{
    PitchDetector d(10, 2, 48000, { 50.0f, 800.0f });
    synthetic::Voice v;
    v.f0 = 200.0;
    v.length = 48000 / 4;
    run(d, synthetic::makeVoice(v), 256);
    ASSERT_EQ(d.unvoiced, 0);
    // Once the level window holds only silence, nothing moves any more.
    run(d, constant(0.0f, 2048), 256);
    const float f0 = d.f0;
    const int peaks = d.peakCount;
    const std::uint8_t unvoiced = d.unvoiced;
    run(d, constant(0.0f, 4096), 256);
    EXPECT_EQ(d.levelDecibels.load(), -100.0f);
    EXPECT_EQ(d.f0, f0);
    EXPECT_EQ(d.peakCount, peaks);
    EXPECT_EQ(d.unvoiced, unvoiced);
}

// A square wave of amplitude c has an RMS of exactly c, so its level is
// known, and it is voiced enough to be estimated when the gate lets it in.
TEST(PitchDetector, GateOpensAtMinus50Decibels)
{
    struct Case
    {
        float decibels;
        bool passes;
    };
    for (const Case c : { Case { -49.999f, true }, Case { -50.1f, false } })
    {
        const float amplitude = std::pow(10.0f, c.decibels / 20.0f);
        // Twice the level window, so the level read at the end covers nothing but the square wave.
        std::vector<float> square(4096);
        for (size_t i = 0; i < square.size(); ++i)
            square[i] = (i / 120) % 2 == 0 ? amplitude : -amplitude; // 200 Hz at 48 kHz
        PitchDetector d(10, 2, 48000, { 50.0f, 800.0f });
        run(d, square, 256);
        EXPECT_NEAR(d.levelDecibels.load(), c.decibels, 1e-3f);
        EXPECT_EQ(d.unvoiced == 0, c.passes) << c.decibels;
        if (c.passes)
        {
            EXPECT_NEAR(d.f0, 200.0f, 2.0f);
        }
        else
        {
            EXPECT_EQ(d.f0, 425.0f);
        }
    }
}

TEST(PitchDetector, LevelCountsOnlyTheFirstLevelLengthSamplesOfALongHop)
{
    PitchDetector d(10, 2, 48000, { 50.0f, 800.0f });
    // 2048 samples of 0.1 followed by 2048 of 1.0 in a single hop.
    AlignedBuffer<float> block(4096);
    for (int i = 0; i < 4096; ++i)
        block.data[i] = i < 2048 ? 0.1f : 1.0f;
    d.process(block, 4096);
    // 0.1 is -20 dB. Had the last 2048 samples been counted instead, the level would be 0 dB.
    EXPECT_NEAR(d.levelDecibels.load(), -20.0f, 1e-3f);
}

TEST(PitchDetector, PeakCountAtTheLimitPassesTheVoicingTest)
{
    synthetic::Voice v;
    v.f0 = 220.0;
    v.length = 4096;
    const std::vector<float> voice = synthetic::makeVoice(v);
    PitchDetector probe(10, 2, 48000, { 50.0f, 800.0f });
    run(probe, voice, 256);
    // This is the count of the last hop. The same voice then runs with the limit at that count,
    // which must pass, and one below it, which must not.
    const int peaks = probe.peakCount;
    ASSERT_GT(peaks, 0);

    PitchDetector atLimit(10, 2, 48000, { 50.0f, 800.0f });
    atLimit.peakCountLimit = peaks;
    run(atLimit, voice, 256);
    EXPECT_EQ(atLimit.unvoiced, 0);

    PitchDetector belowLimit(10, 2, 48000, { 50.0f, 800.0f });
    belowLimit.peakCountLimit = peaks - 1;
    run(belowLimit, voice, 256);
    EXPECT_EQ(belowLimit.unvoiced, 1);
    // Still at the start value, so the earlier hops must have been refused too, not just the last
    // one.
    EXPECT_EQ(belowLimit.f0, 425.0f);
}

TEST(PitchDetector, FlatBandKeepsThePreviousEstimate)
{
    PitchDetector d(10, 2, 48000, { 50.0f, 800.0f });
    AlignedBuffer<float> flat(8192);
    for (int i = 0; i < 8192; ++i)
        flat.data[i] = 1.0f;
    // Maximum and minimum are equal, so there is no span to normalise by. The peak count stays at
    // its initial 0 because the estimate ends before counting.
    EXPECT_EQ(d.estimate(flat), 425.0f);
    EXPECT_EQ(d.unvoiced, 1);
    EXPECT_EQ(d.peakCount, 0);
}

TEST(PitchDetector, RatesThatBreakTheIndexArithmeticKeepTheEstimate)
{
    struct Case
    {
        int rate;
        float minF0, maxF0;
    };
    // R/minF0 >= N/2, 4 maxF0 > R, R = 0.
    for (const Case c : { Case { 705600, 50.0f, 800.0f }, Case { 8000, 50.0f, 2500.0f }, Case { 0, 50.0f, 800.0f } })
    {
        PitchDetector d(10, 2, c.rate, { c.minF0, c.maxF0 });
        EXPECT_FALSE(d.rangeUsable) << c.rate;
        synthetic::Voice v;
        v.f0 = 200.0;
        // The voice needs a real rate even where the detector is given 0.
        v.sampleRate = c.rate > 0 ? c.rate : 48000;
        v.length = 8192;
        v.highestHarmonicHz = 4000.0;
        const std::vector<float> f0s = run(d, synthetic::makeVoice(v), 256);
        EXPECT_EQ(f0s.back(), (c.minF0 + c.maxF0) * 0.5f);
        EXPECT_EQ(d.unvoiced, 1);
    }
}

// What the listener hears: the estimate on a steady voiced sound.
TEST(PitchDetector, FindsTheF0OfASyntheticVoiceWithinOnePercent)
{
    for (const double rate : { 44100.0, 48000.0 })
        for (const double f0 : { 80.0, 97.0, 110.0, 150.0, 196.0, 261.6, 330.0, 440.0, 523.3, 610.0, 700.0 })
        {
            // 80 and 97 Hz lie below the 100 Hz above which the frozen detector refines, so the
            // list covers results with and without that step.
            PitchDetector d(10, 2, static_cast<int>(rate), { 50.0f, 800.0f });
            synthetic::Voice v;
            v.f0 = f0;
            v.sampleRate = rate;
            v.length = static_cast<int>(rate / 2);
            v.highestHarmonicHz = 8000.0;
            const std::vector<float> f0s = run(d, synthetic::makeVoice(v), 256);
            EXPECT_EQ(d.unvoiced, 0) << rate << " Hz rate, f0 " << f0;
            EXPECT_NEAR(f0s.back(), f0, f0 * 0.01) << rate << " Hz rate";
        }
}

TEST(PitchDetector, FollowsASlowGlide)
{
    // 150 Hz to 300 Hz over one second, exponentially.
    synthetic::Voice v;
    v.f0 = 150.0;
    v.f0End = 300.0;
    v.length = 48000;
    v.highestHarmonicHz = 8000.0;
    PitchDetector d(10, 2, 48000, { 50.0f, 800.0f });
    const std::vector<float> f0s = run(d, synthetic::makeVoice(v), 256);
    // Twenty hops, or 5120 samples, are skipped so that the 2048-sample window is well filled with
    // the glide.
    for (size_t hop = 20; hop < f0s.size(); ++hop)
    {
        // The estimate speaks for the middle of the newest analysis windows.
        const double at = static_cast<double>((hop + 1) * 256) - 768.0;
        const double truth = 150.0 * std::pow(2.0, at / (v.length - 1));
        ASSERT_NEAR(f0s[hop], truth, truth * 0.02) << "hop " << hop;
    }
}
