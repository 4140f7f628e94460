#include "editor/EditorTestSupport.h"
#include "editor/OrvendaleAudioProcessorEditor.h"

#include "dsp/VoiceEngine.h"
#include "processor/EngineSettings.h"
#include "processor/OrvendaleAudioProcessor.h"

#include <cmath>
#include <limits>
#include <memory>

namespace
{
juce::Image snapshot(juce::Component& c)
{
    return c.createComponentSnapshot(c.getLocalBounds(), true, 1.0f);
}

juce::Colour backgroundColour(juce::Component& c)
{
    return c.getLookAndFeel().findColour(juce::ResizableWindow::backgroundColourId);
}

// Brightness well above the dark background: a white line, possibly blended
// half into the neighbouring pixel by anti-aliasing.
bool isLight(juce::Colour c) { return c.getPerceivedBrightness() > 0.55f; }

TEST(EditorWindow, LaysOutItsPanelsAndLabelAtFixedPlaces)
{
    OrvendaleAudioProcessor processor;
    OrvendaleAudioProcessorEditor editor(processor);
    EXPECT_EQ(editor.getWidth(), 640);
    EXPECT_EQ(editor.getHeight(), 480);

    // Back to front.
    const juce::Component* order[] = { &editor.sliderManager, &editor.formantShaping, &editor.windowManager,
                                       &editor.miniAnalyzer, &editor.pitchLine, &editor.versionLabel };
    ASSERT_EQ(editor.getNumChildComponents(), 6);
    for (int i = 0; i < 6; ++i)
        EXPECT_EQ(editor.getChildComponent(i), order[i]) << i;

    const auto check = [&](int width, int height) {
        SCOPED_TRACE(juce::String(width) + "x" + juce::String(height));
        EXPECT_EQ(editor.sliderManager.getBounds(), juce::Rectangle<int>(15, 10, 160, 390));
        EXPECT_EQ(editor.windowManager.getBounds(), juce::Rectangle<int>(30, 412, 120, 52));
        EXPECT_EQ(editor.formantShaping.getBounds(), juce::Rectangle<int>(181, 10, 439, 267));
        EXPECT_EQ(editor.miniAnalyzer.getBounds(), juce::Rectangle<int>(181, 279, 439, 181));
        EXPECT_EQ(editor.pitchLine.getBounds(), juce::Rectangle<int>(246, 41, 309, 419));
        EXPECT_EQ(editor.versionLabel.getBounds(), juce::Rectangle<int>(2, height - 18, width, 20));
    };
    check(640, 480);
    editor.setSize(700, 520);
    check(700, 520);

    EXPECT_EQ(editor.versionLabel.getName(), "version_lavel");
    EXPECT_EQ(editor.versionLabel.getText(), "v0.2.1");
    EXPECT_EQ(editor.versionLabel.getFont().getHeight(), 10.0f);
    EXPECT_EQ(editor.versionLabel.getJustificationType(), juce::Justification(juce::Justification::right));
    EXPECT_EQ(editor.versionLabel.findColour(juce::Label::textColourId), juce::Colour(0x7FFFFFFFu));
    EXPECT_TRUE(editor.isTimerRunning());
    EXPECT_EQ(editor.getTimerInterval(), 16);

    // Clicks pass through the pitch line to what lies beneath.
    editor.setVisible(true);
    const auto* hit = editor.getComponentAt(300, 350);
    EXPECT_TRUE(hit == &editor.miniAnalyzer || editor.miniAnalyzer.isParentOf(hit));
}

TEST(EditorWindow, DrawsTheFourSeparatorLines)
{
    OrvendaleAudioProcessor processor;
    OrvendaleAudioProcessorEditor editor(processor);
    const auto image = snapshot(editor);
    const auto background = backgroundColour(editor);

    struct Probe
    {
        int x, y;
        bool light;
    };
    const Probe probes[] = {
        // (180, 20) to (180, 460): between the slider column and the right-hand panels.
        { 180, 30, true }, { 180, 240, true }, { 180, 450, true }, { 182, 240, false }, { 180, 470, false },
        // (181, 278) to (620, 278): between the curve and the analyzer.
        { 300, 278, true }, { 615, 278, true }, { 300, 281, false }, { 630, 278, false },
        // (20, 310) to (179, 310) and (20, 400) to (179, 400), in the gaps between the controls.
        { 25, 310, true }, { 25, 400, true }, { 25, 305, false }, { 10, 310, false },
    };
    for (const auto& p : probes)
    {
        const auto pixel = image.getPixelAt(p.x, p.y);
        EXPECT_EQ(isLight(pixel), p.light) << p.x << ", " << p.y << ": " << pixel.toDisplayString(true);
    }
    // Away from the lines the editor shows its background.
    EXPECT_EQ(image.getPixelAt(450, 380), background); // between two grid lines of the mini analyzer
    EXPECT_EQ(image.getPixelAt(5, 5), background);
}

// Paints a pitch line of the standard size alone into a transparent image and
// returns the columns that hold any of it.
juce::Array<int> litColumns(PitchLine& line)
{
    line.setSize(309, 419);
    const auto image = snapshot(line);
    juce::Array<int> columns;
    for (int x = 0; x < image.getWidth(); ++x)
        for (int y = 0; y < image.getHeight(); y += 20)
            if (image.getPixelAt(x, y).getAlpha() > 0)
            {
                columns.add(x);
                break;
            }
    return columns;
}

TEST(PitchLine, StandsAtTheEnginesF0OnTheLogAxis)
{
    OrvendaleAudioProcessor processor;
    PitchLine line(processor);
    EXPECT_TRUE(litColumns(line).isEmpty()); // no engine yet

    processor.setPlayConfigDetails(2, 2, 48000.0, 512);
    processor.prepareToPlay(48000.0, 512);
    auto& engine = *processor.engine;
    const float lo = engine.logMinF0, hi = engine.logMaxF0;

    // A quarter of the axis: x = round(309 / 4) = 77, a 2-pixel line around it.
    engine.f0 = std::pow(10.0f, lo + 0.25f * (hi - lo));
    const auto columns = litColumns(line);
    EXPECT_EQ(columns, juce::Array<int>({ 76, 77 }));
    const auto image = snapshot(line);
    EXPECT_EQ(image.getPixelAt(77, 200), line.findColour(juce::Slider::thumbColourId));

    for (const float f0 : { 0.0f, std::numeric_limits<float>::quiet_NaN(), std::numeric_limits<float>::infinity(), -100.0f })
    {
        engine.f0 = f0;
        EXPECT_TRUE(litColumns(line).isEmpty()) << f0;
    }
}

TEST(PitchLine, PlacesOnlyFinitePositions)
{
    struct Case
    {
        float f0, lo, hi;
        bool drawn;
        int x;
    };
    const float nan = std::numeric_limits<float>::quiet_NaN();
    const float inf = std::numeric_limits<float>::infinity();
    const float lo = std::log10(50.0f), hi = std::log10(800.0f);
    const Case cases[] = {
        { 50.0f, lo, hi, true, 0 },
        { 800.0f, lo, hi, true, 309 },
        { 200.0f, lo, hi, true, 154 }, // 154.4999 in single precision
        { 25.0f, lo, hi, true, -77 },  // outside: clipped away when painted
        { 0.0f, lo, hi, false, 0 },
        { nan, lo, hi, false, 0 },
        { inf, lo, hi, false, 0 },
        { -5.0f, lo, hi, false, 0 },
        { 200.0f, lo, lo, false, 0 }, // hi = lo
        { 50.0f, lo, lo, false, 0 },  // 0 / 0
        { 1.0e-30f, lo, lo + 1.0e-7f, true, -1000618 }, // far outside, kept in the int range
    };
    for (const auto& c : cases)
    {
        int x = 12345;
        const bool drawn = PitchLine::linePosition(c.f0, c.lo, c.hi, 309, x);
        EXPECT_EQ(drawn, c.drawn) << c.f0;
        if (drawn && c.drawn)
        {
            EXPECT_EQ(x, c.x) << c.f0;
        }
    }
}

// An engine whose f0 range is a single frequency gives no finite position;
// the editor paints normally around the pitch line.
TEST(PitchLine, DrawsNothingWhenTheAxisHasNoLength)
{
    OrvendaleAudioProcessor processor;
    OrvendaleAudioProcessorEditor editor(processor);
    EngineSettings settings = makeEngineSettings(processor.parameters, processor.invisibleValueTree, 512, 48000.0);
    settings.maxF0 = settings.minF0;
    {
        std::lock_guard<std::mutex> lock(processor.engineMutex);
        processor.engine = std::make_unique<VoiceEngine>(settings, processor.waveShaper.get());
    }
    ASSERT_EQ(processor.engine->logMinF0, processor.engine->logMaxF0);
    processor.engine->f0 = 120.0f;
    EXPECT_TRUE(litColumns(editor.pitchLine).isEmpty());
}
} // namespace
