/*
 * Checks the small spectrum view from its frequency axis down to its pixels. A view takes the rate
 * and the search range from the processor when it is built and again when the engine is rebuilt,
 * so both have to be set before that. Where frames matter the timers are stopped and the steps run
 * by hand: the view's callback copies the processor's ring into the inner analyzer, then the
 * analyzer's own callback makes the next line from it. The drawer is also tested alone on
 * hand-made spectra.
 */
#include "editor/CustomAnalyzerDrawer.h"
#include "editor/MiniAnalyzer.h"
#include "AnalyzerTestSupport.h"
#include "dsp/RingBuffer.h"
#include "params/ParameterTable.h"

#include <gtest/gtest.h>

#include <cmath>
#include <limits>

namespace
{
// Takes a var, so that a case can store text or an out-of-range number.
void setSetting(OrvendaleAudioProcessor& processor, const TreeParameterSpec<float>& spec, const juce::var& value)
{
    processor.invisibleValueTree.getChildWithName(spec.id).setProperty("param", value, nullptr);
}

struct AxisCase
{
    juce::var low, high;
    double rate;
    // Both ends move out by the same ratio: for 50 to 800 Hz, 50 / 27.70 and 1444 / 800 are both
    // about 1.805, which is 0.213 of the range's length on the log scale.
    float displayLow, displayHigh;
    std::vector<float> grid;
    size_t lowBin, highBin; // of 2048
};

TEST(MiniAnalyzerAxis, WidensTheSearchRangeAndScalesOverItsBand)
{
    const std::vector<AxisCase> cases {
        { 50, 800, 44100, 27.70f, 1444.0f, { 50, 100, 200, 500, 1000 }, 2, 134 },
        { 50, 2000, 48000, 22.79f, 4388.0f, { 50, 100, 200, 500, 1000, 2000 }, 1, 374 },
        { 200, 400, 48000, 172.5f, 463.6f, { 200 }, 14, 39 },
        // Hand-edited values read as the engine reads them: clamped, or the default.
        { "abc", 1.0e9, 48000, 22.79f, 4388.0f, { 50, 100, 200, 500, 1000, 2000 }, 1, 374 },
        { -5.0, "800", 44100, 27.70f, 1444.0f, { 50, 100, 200, 500, 1000 }, 2, 134 },
    };
    for (const auto& c : cases)
    {
        OrvendaleAudioProcessor processor;
        processor.setRateAndBufferSizeDetails(c.rate, 512);
        setSetting(processor, detectionHzLowTreeSpec, c.low);
        setSetting(processor, detectionHzHighTreeSpec, c.high);
        MiniAnalyzer mini(processor);
        ASSERT_NE(mini.analyzer, nullptr);
        const auto& a = *mini.analyzer;
        SCOPED_TRACE(testing::Message() << c.low.toString() << ".." << c.high.toString() << " Hz at " << c.rate);
        EXPECT_NEAR(a.frequencyRange.low, c.displayLow, c.displayLow * 1.0e-3f);
        EXPECT_NEAR(a.frequencyRange.high, c.displayHigh, c.displayHigh * 1.0e-3f);
        // The grid holds 1, 2 and 5 times the powers of ten inside the axis, so 172.5 to 463.6 Hz
        // keeps 200 alone.
        EXPECT_EQ(makeFrequencyGrid(a.frequencyRange, { 1, 2, 5 }), c.grid);
        // Bins round down: at 44100 Hz each spans 22050 / 2048 = 10.77 Hz, so 27.70 Hz (2.57)
        // falls in bin 2 and 1444 Hz (134.1) in bin 134.
        const auto band = CustomAnalyzerDrawer::bandOf(static_cast<float>(a.sampleRate), a.logFrequencyRange, 2048);
        EXPECT_EQ(band.lowBin, c.lowBin);
        EXPECT_EQ(band.highBin, c.highBin);
        EXPECT_EQ(a.windowSize, 1024);
        EXPECT_EQ(a.fftSize, 4096);
        EXPECT_NE(dynamic_cast<CustomAnalyzerDrawer*>(a.drawer.get()), nullptr);
    }
}

TEST(MiniAnalyzerAxis, SizesFollowTheRateOctave)
{
    // Rate, window, FFT size. The FFT is four times the window until 705600 Hz, where that would
    // be 65536 and it stops at 16384. Rates of 0 and 1.0e12 fall back to the base sizes.
    const std::vector<std::tuple<double, int, int>> cases {
        { 44100, 1024, 4096 }, { 48000, 1024, 4096 }, { 96000, 2048, 8192 },
        { 705600, 16384, 16384 }, { 0, 1024, 4096 }, { 1.0e12, 1024, 4096 },
    };
    for (const auto& [rate, window, fft] : cases)
    {
        OrvendaleAudioProcessor processor;
        processor.setRateAndBufferSizeDetails(rate, 512);
        MiniAnalyzer mini(processor);
        EXPECT_EQ(mini.analyzer->windowSize, window) << rate;
        EXPECT_EQ(mini.analyzer->fftSize, fft) << rate;
    }
}

// A display range above Nyquist (8 kHz device, search up to 2 kHz: the axis
// reaches 4388 Hz) and a rate of 0: the band stays inside the spectrum.
TEST(MiniAnalyzerBand, IsClampedIntoTheSpectrum)
{
    const float nan = std::numeric_limits<float>::quiet_NaN();
    const float inf = std::numeric_limits<float>::infinity();
    const FrequencyRange wide { std::log10(22.79f), std::log10(4388.0f) };
    struct Case
    {
        float rate;
        FrequencyRange logRange;
        size_t lowBin, highBin;
    };
    // At 8 kHz a bin spans 1.95 Hz: 22.79 Hz gives bin 11, while 4388 Hz would give 2246 and stops
    // at 2048. Rate 0 makes the quotient infinite, so both ends are 2048; a negative or NaN
    // quotient gives 0. In the last row the high end, 10 Hz, would be bin 5 and is raised to the
    // low end, leaving an empty band.
    const std::vector<Case> cases {
        { 8000.0f, wide, 11, 2048 },
        { 0.0f, wide, 2048, 2048 },
        { -8000.0f, wide, 0, 0 },
        { nan, wide, 0, 0 },
        { 8000.0f, { nan, nan }, 0, 0 },
        { 8000.0f, { -inf, inf }, 0, 2048 },
        { 8000.0f, { 5.0f, 1.0f }, 2048, 2048 },
    };
    for (const auto& c : cases)
    {
        const auto band = CustomAnalyzerDrawer::bandOf(c.rate, c.logRange, 2048);
        EXPECT_EQ(band.lowBin, c.lowBin) << c.rate;
        EXPECT_EQ(band.highBin, c.highBin) << c.rate;
    }

    // Drawn from a spectrum exactly binCount long: a read past it is an
    // AddressSanitizer finding.
    for (const float rate : { 8000.0f, 0.0f, nan })
    {
        AlignedBuffer<float> spectrum(2048);
        for (size_t i = 0; i < spectrum.size; ++i)
            spectrum.data[i] = -50.0f + static_cast<float>(i % 7);
        juce::Image image(juce::Image::ARGB, 439, 181, true);
        juce::Graphics g(image);
        CustomAnalyzerDrawer drawer(0.3f);
        drawer.drawSpectrum(rate, { -60.0f, -20.0f }, wide, spectrum, 2048,
                            [](float) { return juce::Colours::black; }, image.getBounds().toFloat(), g);
        // At 8 kHz this count would put the band's end at bin 4096, so the drawer has to limit it
        // to the spectrum's size before reading.
        drawer.drawSpectrum(rate, { -60.0f, -20.0f }, wide, spectrum, 4096, // a count past the buffer
                            [](float) { return juce::Colours::black; }, image.getBounds().toFloat(), g);
    }
}

// Minus infinity (a silent bin) beside finite levels leaves every level
// undefined: no line that frame, rather than one drawn from bad numbers.
TEST(MiniAnalyzerBand, SilentBinBesideSoundDrawsNoLine)
{
    AlignedBuffer<float> spectrum(2048);
    for (size_t i = 0; i < spectrum.size; ++i)
        spectrum.data[i] = -40.0f - static_cast<float>(i % 5);
    const FrequencyRange axis { std::log10(27.70f), std::log10(1444.0f) };
    // Sees the spectrum by reference, so a changed bin shows in the next call; the new drawer each
    // time carries nothing over.
    auto drawn = [&] {
        juce::Image image(juce::Image::ARGB, 439, 181, true);
        juce::Graphics g(image);
        CustomAnalyzerDrawer(0.3f).drawSpectrum(48000.0f, { -60.0f, -20.0f }, axis, spectrum, 2048,
                                                [](float) { return juce::Colours::white; },
                                                image.getBounds().toFloat(), g);
        return analyzertest::countBright(image, 200);
    };
    // Without a visible line here, the zero below would prove nothing.
    EXPECT_GT(drawn(), 100);
    // Bin 10 is about 117 Hz at 48 kHz, well inside the axis.
    spectrum.data[10] = -std::numeric_limits<float>::infinity();
    EXPECT_EQ(drawn(), 0);
}

// A view of the editor's size whose frames come from explicit callback calls; the strong blue
// background makes the fade easy to tell from the white line.
struct MiniAnalyzerView : testing::Test
{
    MiniAnalyzerView()
    {
        mini.setLookAndFeel(&look);
        look.setColour(juce::ResizableWindow::backgroundColourId, juce::Colour(0xFF0000C0u));
        mini.setBounds(0, 0, 439, 181);
        mini.stopTimer();
        mini.analyzer->stopTimer();
    }
    ~MiniAnalyzerView() override { mini.setLookAndFeel(nullptr); }

    // Sets the rate within mini's initializer, because the view works out its sizes and axis while
    // it is constructed; the fixture's constructor body would be too late.
    static OrvendaleAudioProcessor& at48k(OrvendaleAudioProcessor& p)
    {
        p.setRateAndBufferSizeDetails(48000.0, 256);
        return p;
    }

    juce::LookAndFeel_V4 look;
    OrvendaleAudioProcessor processor;
    MiniAnalyzer mini { at48k(processor) };
};

// Before any engine (no samples) the line lies flat along the bottom, white
// in the middle, fading into the window background colour at both ends.
TEST_F(MiniAnalyzerView, SilenceDrawsAFlatBottomLineFadingAtTheEnds)
{
    mini.analyzer->timerCallback();
    const auto image = analyzertest::paintOver(mini);
    const int bottom = image.getHeight() - 1;
    EXPECT_TRUE(analyzertest::near(image.getPixelAt(220, bottom), juce::Colours::white, 8));
    EXPECT_LT(analyzertest::brightness(image.getPixelAt(220, bottom - 4)), 60) << "the line is not flat";
    EXPECT_TRUE(analyzertest::near(image.getPixelAt(1, bottom), juce::Colour(0xFF0000C0u), 16))
        << "the left end does not fade into the background colour";

    // The fade follows the look-and-feel without a rebuild.
    look.setColour(juce::ResizableWindow::backgroundColourId, juce::Colour(0xFFC00000u));
    // No callback runs between the two paints and setColour notifies no component, so the colour
    // has to be looked up while painting.
    const auto recoloured = analyzertest::paintOver(mini);
    EXPECT_TRUE(analyzertest::near(recoloured.getPixelAt(437, bottom), juce::Colour(0xFFC00000u), 16));
}

TEST_F(MiniAnalyzerView, VoicedInputIsStretchedToTheFullHeight)
{
    processor.prepareToPlay(48000.0, 256);
    // prepareToPlay rebuilt the engine and replaced mini.analyzer, so the fixture's stop does not
    // cover the new one.
    mini.stopTimer();
    mini.analyzer->stopTimer();
    juce::AudioBuffer<float> block(2, 2048);
    const auto x = analyzertest::sine(200.0, 48000.0, 2048, 0.2f);
    for (int ch = 0; ch < 2; ++ch)
        block.copyFrom(ch, 0, x.data(), 2048);
    processor.analyzerRing->write(x.data(), x.size());
    mini.timerCallback(); // copies the buffer into the analyzer's ring
    // 2048 samples go round the 1024-slot ring exactly twice, which puts the last one in slot
    // 1023.
    EXPECT_EQ(mini.analyzer->ring.data.data[1023].load(), x[2047]) << "the newest half of the buffer stays";
    mini.analyzer->timerCallback();

    const auto image = analyzertest::paintOver(mini);
    // The band's loudest bin, 200 Hz, reaches the top; its quietest the bottom.
    const auto& a = *mini.analyzer;
    // 200 Hz is the geometric mean of 50 and 800, so it lies at the middle of the log axis, near
    // column 219.
    const int x200 = static_cast<int>(439.0f * (std::log10(200.0f) - a.logFrequencyRange.low)
                                      / (a.logFrequencyRange.high - a.logFrequencyRange.low));
    // Starts at the full height so that the check fails if no column near the peak is lit.
    int top = image.getHeight();
    for (int column = x200 - 3; column <= x200 + 3; ++column)
    {
        const int y = analyzertest::topmostBright(image, column, 200);
        if (y >= 0)
            top = std::min(top, y);
    }
    EXPECT_LE(top, 2) << "the 200 Hz peak does not reach the top edge";
}

// Inside the editor the view keeps its frame and redraws only where the
// line moved: after it moved it shows what a view drawn from scratch shows,
// the faded ends under the grid included, and nothing of what lies under it.
TEST(MiniAnalyzerInTheEditor, AKeptFrameShowsWhatAFreshFrameShows)
{
    OrvendaleAudioProcessor processor;
    processor.setRateAndBufferSizeDetails(48000.0, 256);
    processor.prepareToPlay(48000.0, 256);
    struct InParent
    {
        explicit InParent(OrvendaleAudioProcessor& p) : mini(p)
        {
            parent.setBounds(0, 0, 439, 181);
            parent.addAndMakeVisible(mini);
            mini.stopTimer();
            mini.analyzer->stopTimer();
            mini.setBounds(0, 0, 439, 181);
        }
        juce::Image frame()
        {
            mini.timerCallback();
            mini.analyzer->timerCallback();
            // Red lies beneath, so a pixel the view left unpainted would differ from its
            // background.
            return analyzertest::paintOver(parent, juce::Colours::red);
        }
        juce::Component parent;
        MiniAnalyzer mini;
    };
    // Each feed is twice the 1024-sample window, so it displaces the earlier tone and the spectrum
    // depends on the last feed alone.
    const auto feed = [&](double frequency) {
        const auto x = analyzertest::sine(frequency, 48000.0, 2048, 0.1f);
        processor.analyzerRing->write(x.data(), x.size());
    };

    InParent kept(processor);
    // JUCE skips painting what lies behind an opaque component, so the analyzer must fill its
    // whole area itself.
    EXPECT_TRUE(kept.mini.analyzer->isOpaque());
    for (const double frequency : { 120.0, 40.0, 900.0 })
    {
        feed(frequency);
        kept.frame();
    }
    feed(400.0);
    const auto shown = kept.frame();
    // Has no earlier line to erase, and reads the same 400 Hz samples, which are still in the
    // processor's ring.
    InParent fresh(processor);
    const auto expected = fresh.frame();
    EXPECT_EQ(analyzertest::countDiffering(shown, expected), 0);
    // Two views without a line would match as well.
    EXPECT_GT(analyzertest::countBright(shown, 240), 100) << "no line";
    EXPECT_EQ(shown.getPixelAt(5, 5), kept.mini.getLookAndFeel().findColour(juce::ResizableWindow::backgroundColourId))
        << "the view paints the editor's background";
}

TEST(MiniAnalyzerRebuild, FollowsTheEngineAndLeavesNoListenerBehind)
{
    OrvendaleAudioProcessor processor;
    processor.setRateAndBufferSizeDetails(48000.0, 256);
    {
        MiniAnalyzer mini(processor);
        ASSERT_EQ(processor.listeners.size(), 1u);

        // A setting changed between rebuilds reaches the axis only at the next one.
        setSetting(processor, detectionHzHighTreeSpec, 2000.0);
        // 1444 Hz still belongs to the default limit of 800 Hz; the rebuild in prepareToPlay below
        // applies 2000 Hz, which gives 4388.
        EXPECT_NEAR(mini.analyzer->frequencyRange.high, 1444.0f, 0.1f);
        processor.setRateAndBufferSizeDetails(96000.0, 256);
        processor.prepareToPlay(96000.0, 256);
        ASSERT_NE(mini.analyzer, nullptr);
        EXPECT_NEAR(mini.analyzer->frequencyRange.high, 4388.0f, 0.5f);
        EXPECT_EQ(mini.analyzer->sampleRate, 96000);
        EXPECT_EQ(mini.analyzer->windowSize, 2048);
        EXPECT_EQ(mini.analyzer->getParentComponent(), &mini);
        EXPECT_EQ(mini.getNumChildComponents(), 1);

        // Walks through a rebuild by hand: between the two calls there is no analyzer, and the
        // timer callback has to cope with that.
        mini.beforeEngineRebuild();
        EXPECT_EQ(mini.analyzer, nullptr);
        mini.timerCallback(); // nothing to feed
        mini.afterEngineRebuild();
        EXPECT_NE(mini.analyzer, nullptr);
        EXPECT_EQ(processor.listeners.size(), 1u);
    }
    EXPECT_TRUE(processor.listeners.empty());
    processor.rebuildEngine(); // would call into the deleted view if it had stayed registered
}
} // namespace
