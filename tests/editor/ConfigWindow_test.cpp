/*
 * Tests the Config window's content component by itself, without the window around it. Control
 * moves go into the processor's invisibleValueTree at once and reach the engine when rebuildEngine
 * next runs; a state load travels the other way, from the tree to the open rows. The engine's
 * detector feeds the level bars, which are checked both as proportions and as painted pixels. The
 * fixture builds the engine before the content, and open() can be called again to see what a fresh
 * content reads from the tree.
 */
#include "dsp/VoiceEngine.h"
#include "editor/ConfigTestSupport.h"
#include "editor/ConfigWindow.h"
#include "params/ParameterTable.h"
#include "processor/OrvendaleAudioProcessor.h"

#include <gtest/gtest.h>

#include <limits>

namespace
{
using Content = ConfigWindow::ContentComponent;

struct ConfigContent : testing::Test
{
    OrvendaleAudioProcessor processor;
    std::unique_ptr<Content> content;

    void SetUp() override
    {
        processor.rebuildEngine();
        open();
    }

    // Also replaces a content that is already open. The new one is constructed before the old one
    // is destroyed, so both exist for a moment. setSize gives the rows their layout, at the same
    // 500 by 200 that the real window uses.
    void open()
    {
        content = std::make_unique<Content>(processor);
        content->setSize(500, 200);
        windowtest::pump();
    }

    juce::Slider& slider(Content::ParameterLine<juce::Slider>& line) { return *line.control; }

    juce::var setting(const juce::Identifier& id) { return processor.invisibleValueTree.getChildWithName(id)[param]; }

    // Returns what the user reads, not the slider's value. JUCE makes a slider's text box as a
    // Label child, so the first Label found is it; without one the result is an empty string,
    // which fails the comparisons.
    static juce::String boxText(juce::Slider& s)
    {
        for (auto* child : s.getChildren())
            if (auto* label = dynamic_cast<juce::Label*>(child))
                return label->getText();
        return {};
    }
};

TEST_F(ConfigContent, RowsLieUnderEachOtherWithLabelAndControl)
{
    const std::pair<juce::Component*, const char*> rows[] = {
        { &content->lowLatencyLine, "Low Latency Mode:" }, { &content->qualityLine, "Quality:" },
        { &content->minF0Line, "Min F0 Hz:" },             { &content->maxF0Line, "Max F0 Hz:" },
        { &content->noiseGateLine, "NoiseGate:" },         { &content->zerocrossLine, "RORARIVE Threshold:" },
    };
    // A 10 pixel margin, then rows of 30: the six start at 10, 40, 70, 100, 130 and 160 and end at
    // 190. Their width is 500 - 10 = 490, of which the label takes 30% (147) and the control the
    // remaining 343.
    int y = 10;
    for (const auto& [row, text] : rows)
    {
        EXPECT_EQ(row->getBounds(), juce::Rectangle<int>(0, y, 490, 30)) << text;
        auto* label = dynamic_cast<juce::Label*>(row->getChildComponent(0));
        ASSERT_NE(label, nullptr);
        EXPECT_EQ(label->getText(), juce::String(text));
        EXPECT_EQ(label->getJustificationType(), juce::Justification(juce::Justification::centredRight));
        EXPECT_EQ(label->getBounds(), juce::Rectangle<int>(0, 0, 147, 30)) << text;
        ASSERT_EQ(row->getNumChildComponents(), 2) << text;
        EXPECT_EQ(row->getChildComponent(1)->getBounds(), juce::Rectangle<int>(147, 0, 343, 30)) << text;
        EXPECT_TRUE(row->isVisible());
        y += 30;
    }
    EXPECT_EQ(slider(content->qualityLine).getTextBoxWidth(), 60);
    EXPECT_EQ(slider(content->qualityLine).getTextBoxHeight(), 25);
    EXPECT_TRUE(slider(content->qualityLine).isTextBoxEditable());

    // Too low for even one row: after the margin 10 pixels remain and the first row uses them up.
    // The later rows checked here pile up at the bottom edge, y = 20, but keep their height of 30
    // instead of shrinking.
    content->setSize(500, 20);
    EXPECT_EQ(content->lowLatencyLine.getY(), 10);
    for (juce::Component* row : { (juce::Component*) &content->qualityLine, (juce::Component*) &content->zerocrossLine })
    {
        EXPECT_EQ(row->getY(), 20);
        EXPECT_EQ(row->getHeight(), 30);
    }
}

TEST_F(ConfigContent, DefaultSettingsShowTheirTextsAndStepInTheirIntervals)
{
    EXPECT_FALSE(content->lowLatencyLine.control->getToggleState());

    struct Row
    {
        juce::Slider& slider;
        const char* text;
        double minimum, maximum, interval;
    };
    const Row rows[] = {
        { slider(content->qualityLine), "Very Low", 0, 5, 1 },
        { slider(content->minF0Line), "50Hz", 50, 200, 1 },
        { slider(content->maxF0Line), "800Hz", 400, 2000, 1 },
        { slider(content->noiseGateLine), "-30.0dB", -60, 0, 0.1 },
        { slider(content->zerocrossLine), "10", 0, 100, 1 },
    };
    for (const auto& row : rows)
    {
        EXPECT_EQ(boxText(row.slider), juce::String(row.text));
        EXPECT_EQ(row.slider.getMinimum(), row.minimum) << row.text;
        EXPECT_EQ(row.slider.getMaximum(), row.maximum) << row.text;
        EXPECT_DOUBLE_EQ(row.slider.getInterval(), row.interval) << row.text;
        EXPECT_EQ(row.slider.getSliderStyle(), juce::Slider::LinearHorizontal);
    }

    auto& minF0 = slider(content->minF0Line);
    // Sliders snap to the nearest step, so 50.6 becomes 51, and clamp to their range, so 1000
    // becomes 200.
    minF0.setValue(50.6, juce::sendNotificationSync);
    EXPECT_EQ(minF0.getValue(), 51.0);
    EXPECT_EQ(boxText(minF0), "51Hz");
    minF0.setValue(1000.0, juce::sendNotificationSync);
    EXPECT_EQ(boxText(minF0), "200Hz");

    auto& gate = slider(content->noiseGateLine);
    // Steps of 0.1 counted from -60: -12.34 lies 476.6 steps up, which rounds to 477 and gives
    // -12.3. The tolerance is there because 0.1 has no exact binary form.
    gate.setValue(-12.34, juce::sendNotificationSync);
    EXPECT_NEAR(gate.getValue(), -12.3, 1e-9);
    EXPECT_EQ(boxText(gate), "-12.3dB");
    gate.setValue(-99.0, juce::sendNotificationSync);
    EXPECT_EQ(boxText(gate), "-60.0dB");

    auto& quality = slider(content->qualityLine);
    quality.setValue(5.0, juce::sendNotificationSync);
    EXPECT_EQ(boxText(quality), "Ultimate");
}

// Calls the text functions directly, since a slider would clamp and snap these values before they
// got there.
TEST(ConfigValueTexts, EveryValueHasAText)
{
    const double nan = std::numeric_limits<double>::quiet_NaN();
    const double inf = std::numeric_limits<double>::infinity();
    // Fractions are cut towards zero, so 5.9 is still entry 5 and -0.5 is entry 0. Whatever falls
    // outside 0 to 5 after that, NaN and infinity included, gets the fallback text "42".
    const std::pair<double, const char*> quality[] = {
        { 0, "Very Low" }, { 1, "Low" },   { 2, "Middle" }, { 3, "High" }, { 4, "Very High" }, { 5, "Ultimate" },
        { 5.9, "Ultimate" }, { -0.5, "Very Low" }, { 6, "42" }, { -1, "42" }, { 1e300, "42" }, { nan, "42" },
        { -inf, "42" },
    };
    for (const auto& [value, text] : quality)
        EXPECT_EQ(Content::qualityText(value), juce::String(text)) << value;

    // Cut, not rounded: 199.99 reads 199. Sliders with a step of 1 already deliver whole numbers,
    // so this does not show in the window.
    EXPECT_EQ(Content::hertzText(199.99), "199Hz");
    EXPECT_EQ(Content::countText(-3.7), "-3");
    // Too large for an int, so the text stops at the largest one, while NaN reads as 0.
    EXPECT_EQ(Content::countText(1e300), "2147483647");
    EXPECT_EQ(Content::countText(nan), "0");
    // One decimal with the sign kept, so -0.04 reads "-0.0". 1e300 is beyond the range of float
    // and reads as infinity.
    EXPECT_EQ(Content::decibelText(-0.04), "-0.0dB");
    EXPECT_EQ(Content::decibelText(1e300), "infdB");
}

TEST_F(ConfigContent, ASliderMoveWritesTheTreeAtOnceButLeavesTheEngine)
{
    const auto* engine = processor.engine.get();
    slider(content->qualityLine).setValue(3.0, juce::sendNotificationSync);
    slider(content->maxF0Line).setValue(1200.0, juce::sendNotificationSync);
    // triggerClick posts a message instead of clicking at once, so the tree holds the new state
    // only after the pump. The slider calls above notify synchronously.
    content->lowLatencyLine.control->triggerClick();
    windowtest::pump();

    // The stored type matters as well as the value: sliders write a double and the toggle a bool.
    EXPECT_TRUE(setting(newQualityTreeSpec.id).isDouble());
    EXPECT_EQ(static_cast<double>(setting(newQualityTreeSpec.id)), 3.0);
    EXPECT_EQ(static_cast<double>(setting(detectionHzHighTreeSpec.id)), 1200.0);
    EXPECT_TRUE(setting(lowLatencyModeTreeSpec.id).isBool());
    EXPECT_TRUE(static_cast<bool>(setting(lowLatencyModeTreeSpec.id)));

    EXPECT_EQ(processor.engine.get(), engine);
    EXPECT_EQ(processor.engine->upsamplingStages, 0);
    EXPECT_EQ(processor.engine->maxF0, 800.0f);
    EXPECT_FALSE(processor.engine->lowLatency);
}

TEST_F(ConfigContent, ANewContentShowsWhatIsStored)
{
    // Deliberately stored as strings and an int, not the types the controls write. JUCE reads
    // properties back from XML as strings, so the rows have to convert: "4" shows as entry 4 and
    // "1" as a ticked toggle.
    processor.invisibleValueTree.getChildWithName(newQualityTreeSpec.id).setProperty(param, "4", nullptr);
    processor.invisibleValueTree.getChildWithName(zerocrossThresholdTreeSpec.id).setProperty(param, 55, nullptr);
    processor.invisibleValueTree.getChildWithName(lowLatencyModeTreeSpec.id).setProperty(param, "1", nullptr);
    open();
    EXPECT_EQ(boxText(slider(content->qualityLine)), "Very High");
    EXPECT_EQ(boxText(slider(content->zerocrossLine)), "55");
    EXPECT_TRUE(content->lowLatencyLine.control->getToggleState());
}

// A state loaded while the window is open: the rows follow it and keep
// reaching the settings the next engine is built from.
TEST_F(ConfigContent, AfterAStateLoadTheOpenRowsFollowAndReachTheSettings)
{
    // This second processor serves only to produce a state that differs from the defaults in two
    // settings.
    OrvendaleAudioProcessor other;
    other.invisibleValueTree.getChildWithName(detectionHzLowTreeSpec.id).setProperty(param, 120.0, nullptr);
    other.invisibleValueTree.getChildWithName(newQualityTreeSpec.id).setProperty(param, 2, nullptr);
    juce::MemoryBlock state;
    other.getStateInformation(state);

    processor.setStateInformation(state.getData(), static_cast<int>(state.getSize()));
    windowtest::pump();
    EXPECT_EQ(boxText(slider(content->minF0Line)), "120Hz");
    EXPECT_EQ(boxText(slider(content->qualityLine)), "Middle");

    // Editing after the load shows that the rows write into the tree now in use. Rows still tied
    // to nodes from before the load would look right but their changes would never reach the next
    // engine.
    slider(content->maxF0Line).setValue(1500.0, juce::sendNotificationSync);
    content->lowLatencyLine.control->triggerClick();
    windowtest::pump();
    EXPECT_EQ(static_cast<double>(setting(detectionHzHighTreeSpec.id)), 1500.0);
    EXPECT_TRUE(static_cast<bool>(setting(lowLatencyModeTreeSpec.id)));
    EXPECT_EQ(static_cast<double>(setting(detectionHzLowTreeSpec.id)), 120.0);
    // Neither the load nor the edits after it may add a second child for a setting or drop one.
    EXPECT_EQ(processor.invisibleValueTree.getNumChildren(), 6);

    processor.rebuildEngine();
    EXPECT_EQ(processor.engine->maxF0, 1500.0f);
    EXPECT_EQ(processor.engine->minF0, 120.0f);
    EXPECT_TRUE(processor.engine->lowLatency);
}

// The level bars as they are painted on the two threshold sliders.
struct LevelBars : ConfigContent
{
    juce::Colour complement() const { return content->inputLevelLook->complementColour; }

    // The rightmost bar pixel beyond the thumb on the track's centre row, -1
    // for none; the track leaves the text box out.
    int barEnd(juce::Slider& s)
    {
        // Paints the slider into an image, so the bar is judged by what is drawn. At a width of
        // 343 with a 60 pixel text box, the search covers x from 0 to 282 on the middle row.
        const auto image = s.createComponentSnapshot(s.getLocalBounds());
        return lastPixelOf(image, s.getHeight() / 2, complement(), 0, s.getWidth() - s.getTextBoxWidth());
    }
    // The pixel where the thumb would stand for this value, which lets a bar's end be compared
    // with a point on the slider's own scale.
    int position(juce::Slider& s, double value) { return juce::roundToInt(s.getPositionOfValue(value)); }
};

TEST_F(LevelBars, NoiseGateBarShowsTheLevelOverTheDetectorsRange)
{
    auto& gate = slider(content->noiseGateLine);
    gate.setValue(-60.0, juce::sendNotificationSync); // the thumb at the start: the bar is always beyond it
    auto& level = processor.engine->detector.levelDecibels;

    level.store(-50.0f);
    // The level runs over -100 to 0 dB but the slider over -60 to 0, so the bar matches by
    // proportion, not by decibels. -50 dB is 0.5 of the level range and ends halfway along the
    // slider, at -30; -25 dB gives 0.75 and ends at -60 + 45 = -15.
    EXPECT_FLOAT_EQ(content->inputLevelProportion(), 0.5f);
    EXPECT_NEAR(barEnd(gate), position(gate, -30.0), 4); // half the track, plus the rounded end

    level.store(-25.0f);
    EXPECT_NEAR(barEnd(gate), position(gate, -15.0), 4);

    // Levels at or below the bottom of the range draw no bar. Neither does one above 0 dB: 0.5
    // counts as no reading and is not clamped to a full bar, and the same goes for NaN and
    // infinity.
    for (const float none : { -100.0f, -120.0f, 0.5f, std::numeric_limits<float>::quiet_NaN(),
                              std::numeric_limits<float>::infinity() })
    {
        level.store(none);
        EXPECT_EQ(content->inputLevelProportion(), 0.0f) << none;
        EXPECT_EQ(barEnd(gate), -1) << none;
    }
}

TEST_F(LevelBars, PeakCountBarSharesTheThresholdsScale)
{
    auto& threshold = slider(content->zerocrossLine);
    // The thumb must stand left of the bar's expected end at 25, because barEnd finds the part of
    // the bar beyond the thumb.
    ASSERT_EQ(threshold.getValue(), 10.0);
    auto& count = processor.engine->detector.peakCount;

    count.store(25);
    // Count and threshold share the scale of 0 to 100, so a count of 25 ends exactly where a
    // threshold of 25 would stand. Unlike the level, a count above the range is clamped: 150 fills
    // the bar, and -5 empties it.
    EXPECT_FLOAT_EQ(content->peakCountProportion(), 0.25f);
    EXPECT_NEAR(barEnd(threshold), position(threshold, 25.0), 4);

    count.store(150);
    EXPECT_EQ(content->peakCountProportion(), 1.0f);
    EXPECT_NEAR(barEnd(threshold), position(threshold, 100.0), 4);

    count.store(-5);
    EXPECT_EQ(content->peakCountProportion(), 0.0f);
}

TEST_F(LevelBars, WithoutAnEngineBothBarsReadNothing)
{
    // The content stays open while the engine is gone, so both the proportions and the painting
    // must cope with a null engine.
    processor.engine.reset();
    EXPECT_EQ(content->inputLevelProportion(), 0.0f);
    EXPECT_EQ(content->peakCountProportion(), 0.0f);
    slider(content->noiseGateLine).setValue(-60.0, juce::sendNotificationSync);
    EXPECT_EQ(barEnd(slider(content->noiseGateLine)), -1);
}
} // namespace
