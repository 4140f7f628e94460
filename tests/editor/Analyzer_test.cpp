/*
 * Checks the analyzer from its grid arithmetic up to the painted pixels. Samples go in through
 * pushSamples, a call to timerCallback turns the newest window of them into the spectrum, and
 * painting draws that spectrum over the grid; a push alone changes neither spectrum nor picture.
 * Most of the painting tests stop the timer and tick by hand, so that the state they read changes
 * only when they say so. Pictures are judged by brightness, as the grid is half-white and the
 * spectrum line close to white.
 */
#include "dsp/PowerSpectrum.h"
#include "editor/Analyzer.h"
#include "editor/CustomAnalyzerDrawer.h"
#include "AnalyzerTestSupport.h"

#include <gtest/gtest.h>

#include <cmath>
#include <limits>

namespace
{
using analyzertest::brightness;

struct FrequencyGridCase
{
    FrequencyRange range;
    std::vector<float> expected;
};

TEST(AnalyzerGrid, FrequencyGridHoldsTheDecadeMultiplesInsideTheRange)
{
    const float inf = std::numeric_limits<float>::infinity();
    const float nan = std::numeric_limits<float>::quiet_NaN();
    const std::vector<FrequencyGridCase> cases {
        { { 50.0f, 5000.0f }, { 50, 100, 200, 500, 1000, 2000, 5000 } },
        { { 100.0f, 1000.0f }, { 100, 200, 500, 1000 } }, // both ends inclusive
        { { 27.70f, 1444.0f }, { 50, 100, 200, 500, 1000 } },
        { { 172.5f, 463.6f }, { 200 } },
        { { 1.0f, 10.0f }, { 1, 2, 5, 10 } },
        { { 0.1f, 0.9f }, {} }, // ends below 1 Hz
        { { 600.0f, 700.0f }, {} },
        { { 50.0f, nan }, {} },
    };
    for (const auto& c : cases)
        EXPECT_EQ(makeFrequencyGrid(c.range, { 1, 2, 5 }), c.expected) << c.range.low << ".." << c.range.high;

    // Ranges reaching absurdly far end, in a bounded list.
    for (const float high : { 3.0e9f, 1.0e30f, inf })
    {
        // The list must stop long before the range does: three lines a decade from 1e8 to 1e30
        // would already be 67 entries, and up to the largest float more than 90.
        const auto grid = makeFrequencyGrid({ 1.0e8f, high }, { 1, 2, 5 });
        EXPECT_FALSE(grid.empty());
        EXPECT_LT(grid.size(), 30u);
        EXPECT_EQ(grid.front(), 1.0e8f);
    }
}

TEST(AnalyzerGrid, DecibelGridHoldsOffsetsStrictlyBelowTheSpan)
{
    struct Case
    {
        DecibelRange range;
        float step;
        std::vector<float> expected;
    };
    const float inf = std::numeric_limits<float>::infinity();
    // Values are distances down from the top level, not levels. For -60..-20 the span is 40, so 30
    // is the last offset and 40 itself is left out; for -55..-20 the span is 35 and 30 still fits.
    const std::vector<Case> cases {
        { { -60.0f, -20.0f }, 10.0f, { 0, 10, 20, 30 } },
        { { -100.0f, 0.0f }, 10.0f, { 0, 10, 20, 30, 40, 50, 60, 70, 80, 90 } },
        { { -55.0f, -20.0f }, 10.0f, { 0, 10, 20, 30 } },
        { { -20.0f, -20.0f }, 10.0f, {} },  // zero span
        { { -20.0f, -60.0f }, 10.0f, {} },  // negative span
        { { -60.0f, -20.0f }, 0.0f, {} },   // a step that never gets there
        { { -60.0f, -20.0f }, -10.0f, {} },
        { { -inf, 0.0f }, 10.0f, {} },
    };
    for (const auto& c : cases)
        EXPECT_EQ(makeDecibelGrid(c.range, c.step), c.expected) << c.range.min << ".." << c.range.max << " / " << c.step;
    // The span over the step would be 2e30 / 1e20 = 2e10 entries, so the count is cut off at
    // 100000.
    EXPECT_EQ(makeDecibelGrid({ -1.0e30f, 1.0e30f }, 1.0e20f).size(), 100000u) << "an endless grid";
}

TEST(AnalyzerGrid, LabelsAndPixelConversions)
{
    const std::vector<std::pair<float, juce::String>> labels {
        { 50.0f, "50" }, { 999.0f, "999" }, { 1000.0f, "1k" }, { 2000.0f, "2k" }, { 5000.0f, "5k" }, { 20000.0f, "20k" },
    };
    for (const auto& [f, text] : labels)
        EXPECT_EQ(frequencyLabel(f), text) << f;
    EXPECT_EQ(frequencyLabel(std::numeric_limits<float>::infinity()), juce::String());
    EXPECT_EQ(frequencyLabel(1.0e30f), juce::String());

    // A marker value: when toPixel returns false it must leave the output as it was.
    int pixel = 12345;
    EXPECT_FALSE(toPixel(std::numeric_limits<float>::quiet_NaN(), pixel));
    EXPECT_FALSE(toPixel(-std::numeric_limits<float>::infinity(), pixel));
    EXPECT_EQ(pixel, 12345);
    // 3e20 is finite but far beyond an int, where a plain cast is undefined behaviour; such values
    // must come out as large pixels of the same sign, well outside a view.
    ASSERT_TRUE(toPixel(3.0e20f, pixel));
    EXPECT_GT(pixel, 1000000);
    ASSERT_TRUE(toPixel(-3.0e20f, pixel));
    EXPECT_LT(pixel, -1000000);
    ASSERT_TRUE(toPixel(319.7f, pixel));
    EXPECT_EQ(pixel, 319);
}

// The analyzer window's settings: 48 kHz, 2048-sample window, 8192-point FFT.
struct WideAnalyzer : testing::Test
{
    WideAnalyzer()
    {
        // From here on only the tests' own timerCallback calls compute a spectrum.
        analyzer.stopTimer();
        analyzer.setDecibelRange({ -100.0f, 0.0f });
        analyzer.setBounds(0, 0, 640, 480);
    }

    void push(const std::vector<float>& x)
    {
        AlignedBuffer<float> buffer(x.size());
        std::copy(x.begin(), x.end(), buffer.data);
        analyzer.pushSamples(buffer, static_cast<int>(x.size()));
    }

    Analyzer analyzer { 11, 13, { 50.0f, 5000.0f }, 48000 };
};

TEST_F(WideAnalyzer, GridLinesSitOnTheLogAxisAndTheDecibelSteps)
{
    analyzer.timerCallback(); // silence: only the grid
    const auto image = analyzertest::paintOver(analyzer);
    // 500 Hz halfway, 1000 Hz at log10(20)/2; the 5000 Hz line on the right edge.
    for (const int x : { 320, static_cast<int>(640.0 * std::log10(20.0) / 2.0), 639 })
        EXPECT_GE(brightness(image.getPixelAt(x, 100)), 100) << "no frequency line at x = " << x;
    // Column 280 is about 375 Hz, between the lines of 200 Hz (column 192) and 500 Hz (column
    // 320). Row 100 also avoids the level lines, which lie 48 pixels apart at 96 and 144, so the
    // brightness found there comes from frequency lines.
    EXPECT_LT(brightness(image.getPixelAt(280, 100)), 20);
    // -10 dB at a tenth of the height; none at the top edge (0 dB).
    EXPECT_GE(brightness(image.getPixelAt(100, 48)), 100);
    EXPECT_GE(brightness(image.getPixelAt(100, 240)), 100);
    // makeDecibelGrid lists offset 0 for this range too, but the view must show no line for it.
    EXPECT_LT(brightness(image.getPixelAt(100, 1)), 20);
    EXPECT_LT(brightness(image.getPixelAt(100, 70)), 20);
}

TEST_F(WideAnalyzer, SinePeakIsDrawnAtItsFrequencyAndSilenceDrawsNoLine)
{
    analyzer.timerCallback();
    const auto silent = analyzertest::paintOver(analyzer);
    EXPECT_EQ(analyzertest::countBright(silent, 200), 0) << "silence drew a line (only the half-white grid is allowed)";

    push(analyzertest::sine(1000.0, 48000.0, 2048, 0.01f));
    analyzer.timerCallback();
    const auto image = analyzertest::paintOver(analyzer);

    // The topmost opaque-white pixel of the line lies at the sine's place on the axis.
    int peakX = -1, peakY = 1 << 30;
    for (int x = 0; x < image.getWidth(); ++x)
    {
        // The threshold of 230 passes over the half-white grid, which has a line of its own at
        // 1000 Hz.
        const int y = analyzertest::topmostBright(image, x, 230);
        if (y >= 0 && y < peakY)
        {
            peakY = y;
            peakX = x;
        }
    }
    // 640 * log10(20) / 2 is about 416.3. A bin is 48000 / 8192 = 5.86 Hz wide, about 0.8 pixels
    // at this place, so the tolerance of 3 pixels is less than four bins.
    const double expectedX = 640.0 * (std::log10(1000.0) - std::log10(50.0)) / 2.0;
    EXPECT_NEAR(peakX, expectedX, 3.0);
    EXPECT_GT(peakY, 0) << "the peak must lie inside the view for this check";
    EXPECT_LT(peakY, 240);
}

TEST_F(WideAnalyzer, TickRecomputesFromTheRingAndSkipsWhileBusy)
{
    push(analyzertest::sine(440.0, 48000.0, 4096, 0.1f));
    analyzer.timerCallback();
    const std::vector<float> first(analyzer.spectrum.data, analyzer.spectrum.data + analyzer.spectrum.size);
    analyzer.timerCallback(); // nothing new pushed: the same spectrum
    EXPECT_EQ(std::vector<float>(analyzer.spectrum.data, analyzer.spectrum.data + analyzer.spectrum.size), first);

    push(std::vector<float>(2048, 0.0f));
    {
        // Held by the same thread that ticks, so a tick that waited for the mutex would never
        // return. It has to try the lock, give up and leave the old spectrum; the silence already
        // pushed is picked up by the next tick.
        std::lock_guard<std::mutex> busy(analyzer.mutex);
        analyzer.timerCallback();
    }
    EXPECT_EQ(std::vector<float>(analyzer.spectrum.data, analyzer.spectrum.data + analyzer.spectrum.size), first);
    analyzer.timerCallback();
    // Bin 100 is about 586 Hz, inside the drawn axis, so minus infinity here comes from the
    // silence and not from a bin that was left out.
    EXPECT_TRUE(std::isinf(analyzer.spectrum.data[100])) << "silence reads minus infinity";
}

// Only the bins up to the top of the axis are worth their logarithm: the
// rest read minus infinity, and the picture is the one of the whole spectrum,
// with either drawer (the mini analyzer's scales to a band of bins).
TEST(AnalyzerBins, ComputesOnlyTheBinsItDrawsAndLooksTheSame)
{
    // The partials reach 59 * 190 = 11210 Hz, well past the 5000 Hz end of the axis, so the bins
    // left out would have had real levels.
    AlignedBuffer<float> voice(2048);
    for (size_t i = 0; i < voice.size; ++i)
        for (int k = 1; k < 60; ++k)
            voice.data[i] += 0.2f / static_cast<float>(k)
                             * static_cast<float>(std::sin(2.0 * juce::MathConstants<double>::pi * 190.0 * k
                                                           * static_cast<double>(i) / 48000.0));
    for (const bool custom : { false, true })
    {
        Analyzer analyzer(11, 13, { 50.0f, 5000.0f }, 48000);
        analyzer.stopTimer();
        analyzer.setDecibelRange({ -100.0f, 0.0f });
        analyzer.setBounds(0, 0, 640, 480);
        if (custom)
            analyzer.setDrawer(std::make_unique<CustomAnalyzerDrawer>());
        analyzer.pushSamples(voice, static_cast<int>(voice.size));
        analyzer.timerCallback();
        const auto bins = static_cast<int>(analyzer.spectrum.size);
        AlignedBuffer<float> whole(analyzer.spectrum.size);
        // The reference is computed from the very window the tick used, which is why the drawn
        // bins can be compared for exact equality.
        PowerSpectrum(analyzer.windowOrder, analyzer.fftOrder).compute(analyzer.samples, whole, true);
        // 5000 Hz of 24000 Hz: a fifth of the bins, and the one just past it.
        const int top = static_cast<int>(std::ceil(5000.0 / 24000.0 * (bins - 1)));
        // With 4097 bins, 5000 Hz falls at 853.3, between two bins. Bin 854 must therefore be
        // computed as well for the line to reach the right edge, while the total stays below a
        // quarter of the bins.
        ASSERT_GT(analyzer.drawnBins, top);
        ASSERT_LT(analyzer.drawnBins, bins / 4);
        for (int i = 0; i < bins; ++i)
            if (i < analyzer.drawnBins)
                ASSERT_EQ(analyzer.spectrum.data[i], whole.data[i]) << i;
            else
                ASSERT_TRUE(std::isinf(analyzer.spectrum.data[i]) && analyzer.spectrum.data[i] < 0.0f) << i;

        const auto drawn = analyzertest::paintOver(analyzer);
        // Puts real levels where the minus infinities were; if a skipped bin had any influence on
        // the line, the second picture would differ.
        std::copy(whole.data, whole.data + whole.size, analyzer.spectrum.data);
        analyzer.setDecibelRange(analyzer.decibelRange); // the line is worked out anew
        EXPECT_EQ(analyzertest::countDiffering(drawn, analyzertest::paintOver(analyzer)), 0) << custom;
        EXPECT_GT(analyzertest::countBright(drawn, 200), 500) << "the voice must draw a line";
    }
}

TEST(AnalyzerPush, KeepsTheNewestSamplesAndIgnoresBadCounts)
{
    Analyzer analyzer(10, 12, { 50.0f, 5000.0f }, 48000);
    AlignedBuffer<float> source(3000);
    for (size_t i = 0; i < source.size; ++i)
        source.data[i] = static_cast<float>(i);
    analyzer.pushSamples(source, -5);
    analyzer.pushSamples(source, 0);
    analyzer.timerCallback();
    EXPECT_EQ(analyzer.samples.data[1023], 0.0f);

    analyzer.pushSamples(source, 1 << 30); // more than the source holds: only what is there
    analyzer.timerCallback();
    // The count is cut to the 3000 samples there are, and the 1024-sample window keeps the last of
    // them: 1976 to 2999.
    EXPECT_EQ(analyzer.samples.data[0], 3000.0f - 1024.0f);
    EXPECT_EQ(analyzer.samples.data[1023], 2999.0f);
}

// Axes with no extent, a rate of 0 and non-finite levels give no point at
// all or only finite ones; nothing is read past the spectrum.
TEST(AnalyzerDegenerate, EmptyAxesAndOddRatesPaintSafely)
{
    for (const int rate : { 0, 1, 48000 })
    {
        Analyzer analyzer(10, 12, { 100.0f, 100.0f }, rate);
        analyzer.stopTimer();
        analyzer.setBounds(0, 0, 200, 100);
        analyzer.setDecibelRange({ -20.0f, -20.0f });
        // Written straight into the spectrum with no tick afterwards, as a tick would compute
        // these bins anew.
        analyzer.spectrum.data[3] = std::numeric_limits<float>::quiet_NaN();
        analyzer.spectrum.data[4] = std::numeric_limits<float>::infinity();
        const auto image = analyzertest::paintOver(analyzer);
        EXPECT_EQ(analyzertest::countBright(image, 200), 0) << rate;
    }
    EXPECT_EQ(analyzerSampleRate(48000.9), 48000);
    // A rate that is negative, not finite or too large for an int becomes 0, one of the rates
    // painted above.
    for (const double bad : { -1.0, 1.0e12, std::numeric_limits<double>::quiet_NaN(),
                              std::numeric_limits<double>::infinity() })
        EXPECT_EQ(analyzerSampleRate(bad), 0) << bad;
}
} // namespace
