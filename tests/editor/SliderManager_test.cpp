#include "editor/EditorTestSupport.h"
#include "editor/SliderManager.h"

#include "dsp/VoiceEngine.h"
#include "processor/OrvendaleAudioProcessor.h"

#include <cmath>
#include <memory>

namespace
{
using editortest::DesktopMouse;
using windowtest::pump;

float parameterValue(OrvendaleAudioProcessor& processor, const char* id)
{
    return processor.parameters.getRawParameterValue(id)->load();
}

struct Panel
{
    Panel()
    {
        sliders.setSize(160, 390);
    }

    OrvendaleAudioProcessor processor;
    SliderManager sliders { 236, processor };
};

TEST(SliderManager, StartsWithTheDefaultTextsAndLayout)
{
    Panel panel;
    auto& s = panel.sliders;
    EXPECT_EQ(s.gainValueBox.getText(), "0.0dB");
    EXPECT_EQ(s.pitchValueBox.getText(), "100%");
    EXPECT_EQ(s.formantValueBox.getText(), "100%");
    EXPECT_TRUE(s.gainValueBox.isReadOnly() && s.pitchValueBox.isReadOnly() && s.formantValueBox.isReadOnly());

    EXPECT_EQ(s.pitchSlider.getBounds(), juce::Rectangle<int>(0, 19, 80, 259));
    EXPECT_EQ(s.formantValueBox.getBounds(), juce::Rectangle<int>(90, 274, 60, 16));
    EXPECT_EQ(s.gainSlider.getBounds(), juce::Rectangle<int>(80, 302, 74, 74));
    EXPECT_EQ(s.gainValueBox.getBounds(), juce::Rectangle<int>(87, 366, 60, 16));
    EXPECT_EQ(s.gainLabel.getName(), "gain_label");
    EXPECT_EQ(s.pitchLabel.getText(), "Pitch");

    // 6 dB at half travel of -6..30.
    EXPECT_NEAR(s.gainSlider.getSkewFactor(), 0.631, 0.001);
    EXPECT_NEAR(s.gainSlider.proportionOfLengthToValue(0.5), 6.0, 1e-9);
    EXPECT_EQ(s.gainSlider.getInterval(), 0.1);
    EXPECT_EQ(s.pitchSlider.getInterval(), 0.0001);
}

// Typed values, as a user enters them: a press opens the box with the
// slider's value, the typed text is taken over on Return.
TEST(SliderManager, TypedValuesAreTakenOver)
{
    WINDOW_REQUIRE_DISPLAY();
    enum Box { pitch, formant, gain };
    struct Case
    {
        const char* what;
        Box box;
        bool cents;
        double start;           // the slider's value before the press
        const char* opensWith;  // the box's text once opened
        const char* typed;
        bool pressAgain;        // press the open box again before Return: the text stays
        const char* shown;      // right after Return
        double value;           // the slider once the notification ran
        const char* settled;    // the box once the notification ran
    };
    const Case cases[] = {
        { "percent", pitch, false, 0.5, "100", "150", false, "150%", 0.75, "150%" },
        { "percent above the range", pitch, false, 0.5, "100", "300", false, "200%", 1.0, "200%" },
        { "percent above the range, slider already at the top", pitch, false, 1.0, "200", "300", false, "200%", 1.0, "200%" },
        { "percent below the range", formant, false, 0.5, "100", "20", false, "50%", 0.0, "50%" },
        { "percent, no number", pitch, false, 0.75, "150", "abc", false, "50%", 0.0, "50%" },
        { "percent, a number and more", pitch, false, 0.5, "100", " 125.9%", false, "125%", 0.625, "125%" },
        { "percent overflowing atoi", pitch, false, 0.5, "100", "99999999999", false, "200%", 1.0, "200%" },
        { "percent overflowing atoi, negative", pitch, false, 0.5, "100", "-99999999999", false, "50%", 0.0, "50%" },
        { "cents", pitch, true, 0.5, "0", "-1200", false, "-1200cent", 0.0, "-1200cent" },
        { "cents, top", formant, true, 0.5, "0", "1200", false, "1200cent", 1.0, "1200cent" },
        { "cents, opened at 0.75", pitch, true, 0.75, "701", "701", false, "701cent", 0.7496, "701cent" },
        { "cents, no number", pitch, true, 0.5, "0", "abc", false, "0cent", 0.5, "0cent" },
        { "cents overflowing atoi", pitch, true, 0.5, "0", "99999999999", false, "1200cent", 1.0, "1200cent" },
        { "cents overflowing atoi, negative", formant, true, 0.5, "0", "-99999999999", false, "-1200cent", 0.0, "-1200cent" },
        { "cents, the step nearest reads one less", pitch, true, 0.5, "0", "-500", false, "-500cent", 0.2491, "-500cent" },
        { "gain", gain, false, 0.0, "0", "12.34", false, "12.34dB", 12.3, "12.3dB" },
        { "gain opened at 12.3", gain, false, 12.3, "12.3", "12.3", false, "12.3dB", 12.3, "12.3dB" },
        { "gain opened at -6", gain, false, -6.0, "-6", "0", false, "0dB", 0.0, "0.0dB" },
        { "gain above the range", gain, false, 0.0, "0", "50", false, "50dB", 30.0, "30.0dB" },
        { "gain above the range, knob already at the top", gain, false, 30.0, "30", "50", false, "50dB", 30.0, "50dB" },
        { "gain below the range", gain, false, 0.0, "0", "-20", false, "-20dB", -6.0, "-6.0dB" },
        { "gain, no number", gain, false, 5.0, "5", "loud", false, "0dB", 0.0, "0.0dB" },
        { "gain, overlong number", gain, false, 0.0, "0", "99999999999", false, "1e+11dB", 30.0, "30.0dB" },
        { "gain, overlong exponent", gain, false, 0.0, "0", "1e99999999999", false, "infdB", 30.0, "30.0dB" },
        { "gain, inf", gain, false, 0.0, "0", "inf", false, "infdB", 30.0, "30.0dB" },
        { "gain, -inf", gain, false, 0.0, "0", "-inf", false, "-infdB", -6.0, "-6.0dB" },
        { "gain, nan keeps the knob", gain, false, 7.0, "7", "nan", false, "7.0dB", 7.0, "7.0dB" },
        { "open box pressed again: pitch", pitch, false, 0.75, "150", "180", true, "180%", 0.9, "180%" },
        { "open box pressed again: gain", gain, false, 12.3, "12.3", "25", true, "25dB", 25.0, "25.0dB" },
    };

    for (const auto& c : cases)
    {
        SCOPED_TRACE(c.what);
        Panel panel;
        auto& s = panel.sliders;
        DesktopMouse mouse(s);
        ASSERT_TRUE(mouse.ready());

        juce::Slider& slider = c.box == pitch ? s.pitchSlider : c.box == formant ? s.formantSlider : s.gainSlider;
        juce::TextEditor& box = c.box == pitch ? s.pitchValueBox : c.box == formant ? s.formantValueBox : s.gainValueBox;
        slider.setValue(c.start, juce::sendNotificationSync);
        pump(); // the parameter follows the slider asynchronously
        if (c.cents)
        {
            mouse.click(s.pitchLabel);
            ASSERT_FALSE(s.showPercent);
        }

        mouse.click(box);
        EXPECT_FALSE(box.isReadOnly());
        EXPECT_EQ(box.getText(), c.opensWith);

        box.setText(c.typed);
        if (c.pressAgain)
        {
            mouse.click(box);
            EXPECT_FALSE(box.isReadOnly());
            EXPECT_EQ(box.getText(), c.typed);
        }
        // What the box's Return key calls (the box posts it to itself first).
        s.textEditorReturnKeyPressed(box);
        EXPECT_TRUE(box.isReadOnly());
        EXPECT_EQ(box.getText(), c.shown);

        pump();
        EXPECT_NEAR(slider.getValue(), c.value, 1e-6);
        EXPECT_EQ(box.getText(), c.settled);
        const float decibels = panel.processor.gainDecibels.load();
        EXPECT_TRUE(std::isfinite(decibels));
        if (c.box == gain)
        {
            EXPECT_NEAR(decibels, c.value, 1e-5);
            EXPECT_NEAR(parameterValue(panel.processor, "gain"), c.value, 1e-5);
        }
    }
}

// The panel on the desktop, pressed through its window's peer.
struct SliderManagerOnScreen : testing::Test
{
    void SetUp() override
    {
        WINDOW_REQUIRE_DISPLAY();
        mouse = std::make_unique<DesktopMouse>(s);
        ASSERT_TRUE(mouse->ready());
    }

    // Opens a box with a press and types into it.
    void typeInto(juce::TextEditor& box, const char* text)
    {
        mouse->click(box);
        box.setText(text);
    }

    Panel panel;
    SliderManager& s = panel.sliders;
    std::unique_ptr<DesktopMouse> mouse;
};

// The sliders keep steps of 0.0001 and the texts cut the fraction off; still
// every whole number in range comes back as typed, in both units and boxes,
// with the slider within two steps of the exact value. In the whole editor,
// where the formant slider also follows the curve that it moves.
TEST(SliderManager, EveryWholeNumberInRangeReadsBackAsTyped)
{
    WINDOW_REQUIRE_DISPLAY();
    editortest::EditorOnScreen screen;
    ASSERT_TRUE(screen.mouse.ready());
    auto& s = screen.editor.sliderManager;

    struct Unit
    {
        bool cents;
        int lowest, highest;
        const char* name;
    };
    for (const Unit unit : { Unit { false, 50, 200, "%" }, Unit { true, -1200, 1200, "cent" } })
    {
        if (unit.cents == s.showPercent)
            screen.mouse.click(s.pitchLabel);
        ASSERT_EQ(s.showPercent, ! unit.cents);
        for (auto* box : { &s.pitchValueBox, &s.formantValueBox })
        {
            auto& slider = box == &s.pitchValueBox ? s.pitchSlider : s.formantSlider;
            const char* id = box == &s.pitchValueBox ? "pitch" : "formant";
            int wrong = 0;
            for (int n = unit.lowest; n <= unit.highest; ++n)
            {
                screen.mouse.click(*box);
                box->setText(juce::String(n));
                s.textEditorReturnKeyPressed(*box);
                const juce::String wanted = juce::String(n) + unit.name;
                const juce::String shown = box->getText();
                pump(1);
                const double ratio = unit.cents ? std::exp2(n / 1200.0) : n / 100.0;
                const double exact = ratio < 1.0 ? ratio - 0.5 : (ratio - 1.0) * 0.5 + 0.5;
                const double curve = 1.0 - static_cast<double>(screen.processor.waveShaper->getPoint(0).y);
                const bool right = shown == wanted && box->getText() == wanted
                                   && std::abs(slider.getValue() - exact) <= 2.0e-4 + 1e-9
                                   && std::abs(parameterValue(screen.processor, id) - slider.getValue()) < 1e-6
                                   && (box == &s.pitchValueBox || std::abs(curve - slider.getValue()) < 1e-6);
                if (! right && ++wrong <= 5)
                    ADD_FAILURE() << id << " typed " << n << unit.name << ": shown " << shown << ", then "
                                  << box->getText() << ", slider " << slider.getValue() << " for " << exact
                                  << ", curve " << curve;
            }
            EXPECT_EQ(wrong, 0) << id << " in " << unit.name;
        }
    }
}

// A press opens a box with its text selected, so typing replaces it, even
// when the press drags across the box; in an open box a press places the
// caret.
TEST_F(SliderManagerOnScreen, AnOpenedBoxHasItsTextSelected)
{
    s.gainSlider.setValue(12.3, juce::sendNotificationSync);
    pump();
    for (auto* box : { &s.pitchValueBox, &s.formantValueBox, &s.gainValueBox })
    {
        const auto b = box->getBounds().toFloat();
        if (box == &s.formantValueBox)
        {
            mouse->press({ b.getX() + 5.0f, b.getCentreY() }, juce::ModifierKeys::leftButtonModifier);
            mouse->drag({ b.getCentreX(), b.getCentreY() }, juce::ModifierKeys::leftButtonModifier);
            mouse->release({ b.getCentreX(), b.getCentreY() });
        }
        else
            mouse->click(*box);
        ASSERT_FALSE(box->isReadOnly());
        EXPECT_EQ(box->getHighlightedRegion(), juce::Range<int>(0, box->getTotalNumChars())) << box->getText();

        for (const char c : { '1', '2' })
            box->keyPressed(juce::KeyPress(c, {}, c));
        EXPECT_EQ(box->getText(), "12");

        // The text stands centred: a press at the box's left edge puts the
        // caret before it.
        mouse->click({ b.getX() + 2.0f, b.getCentreY() });
        EXPECT_FALSE(box->isReadOnly());
        EXPECT_TRUE(box->getHighlightedRegion().isEmpty());
        EXPECT_EQ(box->getCaretPosition(), 0);
        box->keyPressed(juce::KeyPress('9', {}, '9'));
        EXPECT_EQ(box->getText(), "912");
        s.textEditorReturnKeyPressed(*box);
    }
}

TEST_F(SliderManagerOnScreen, LabelsSwitchBothBoxesBetweenPercentAndCents)
{
    s.pitchSlider.setValue(0.75, juce::sendNotificationSync);
    s.formantSlider.setValue(0.25, juce::sendNotificationSync);
    EXPECT_EQ(s.pitchValueBox.getText(), "150%");
    EXPECT_EQ(s.formantValueBox.getText(), "75%");

    mouse->click(s.formantLabel);
    EXPECT_EQ(s.pitchValueBox.getText(), "701cent");
    EXPECT_EQ(s.formantValueBox.getText(), "-498cent");

    // A right click switches nothing.
    mouse->click(s.pitchLabel, juce::ModifierKeys::rightButtonModifier);
    EXPECT_EQ(s.pitchValueBox.getText(), "701cent");

    mouse->click(s.pitchLabel);
    EXPECT_EQ(s.pitchValueBox.getText(), "150%");
    EXPECT_EQ(s.formantValueBox.getText(), "75%");

    // With a box open the press only takes the typed value over.
    typeInto(s.formantValueBox, "120");
    mouse->click(s.pitchLabel);
    EXPECT_TRUE(s.showPercent);
    EXPECT_TRUE(s.formantValueBox.isReadOnly());
    EXPECT_EQ(s.formantValueBox.getText(), "120%");
    pump();
    EXPECT_NEAR(s.formantSlider.getValue(), 0.6, 1e-9);

    // The Return key itself, through the box.
    typeInto(s.pitchValueBox, "80");
    EXPECT_TRUE(s.pitchValueBox.keyPressed(juce::KeyPress(juce::KeyPress::returnKey)));
    pump();
    EXPECT_TRUE(s.pitchValueBox.isReadOnly());
    EXPECT_NEAR(s.pitchSlider.getValue(), 0.3, 1e-9);
    EXPECT_EQ(s.pitchValueBox.getText(), "80%");
}

TEST_F(SliderManagerOnScreen, RightClickCommitsEveryOpenBoxAndOpensNone)
{
    typeInto(s.pitchValueBox, "150");
    mouse->click(s.gainValueBox); // takes the pitch over, opens the gain
    EXPECT_TRUE(s.pitchValueBox.isReadOnly());
    EXPECT_FALSE(s.gainValueBox.isReadOnly());
    s.gainValueBox.setText("3");
    mouse->click(s.gainValueBox, juce::ModifierKeys::rightButtonModifier);
    EXPECT_TRUE(s.gainValueBox.isReadOnly());
    EXPECT_TRUE(s.formantValueBox.isReadOnly());
    pump();
    EXPECT_NEAR(s.pitchSlider.getValue(), 0.75, 1e-9);
    EXPECT_NEAR(s.gainSlider.getValue(), 3.0, 1e-9);
    EXPECT_EQ(s.gainValueBox.getText(), "3.0dB");
}

TEST_F(SliderManagerOnScreen, SliderMovesOverwriteOnlyTheGainBoxWhileOpen)
{
    typeInto(s.gainValueBox, "20");
    s.gainSlider.setValue(4.0, juce::sendNotificationSync);
    EXPECT_EQ(s.gainValueBox.getText(), "4.0dB");

    typeInto(s.pitchValueBox, "170");
    s.pitchSlider.setValue(0.25, juce::sendNotificationSync);
    EXPECT_EQ(s.pitchValueBox.getText(), "170");
}

// The sliders write the audio path directly: the gain, and the running
// engine's pitch factor with the shifter's ratio, without a rebuild.
TEST(SliderManager, GainAndPitchReachTheRunningEngine)
{
    Panel panel;
    auto& processor = panel.processor;
    auto& s = panel.sliders;

    // No engine yet: only the parameter and the box change.
    s.pitchSlider.setValue(0.75, juce::sendNotificationSync);
    EXPECT_EQ(s.pitchValueBox.getText(), "150%");

    processor.setPlayConfigDetails(2, 2, 48000.0, 512);
    processor.prepareToPlay(48000.0, 512);
    auto* engine = processor.engine.get();
    ASSERT_NE(engine, nullptr);
    EXPECT_FLOAT_EQ(engine->pitchFactor.load(), 1.5f); // the rebuild took the parameter

    engine->formantFactor = 1.25f;
    s.pitchSlider.setValue(1.0, juce::sendNotificationSync);
    EXPECT_EQ(processor.engine.get(), engine);
    EXPECT_FLOAT_EQ(engine->pitchFactor.load(), 2.0f);
    EXPECT_FLOAT_EQ(engine->shifter.pitchRatio.load(), 2.0f / 1.25f);

    s.gainSlider.setValue(12.3, juce::sendNotificationSync);
    EXPECT_FLOAT_EQ(processor.gainDecibels.load(), 12.3f);
    EXPECT_EQ(s.gainValueBox.getText(), "12.3dB");
}

// The formant slider moves every vertically movable node by one amount that
// puts node 0 at 1 - the slider's value, limited so that no node, movable or
// not, leaves 0..1.
TEST(SliderManager, FormantSliderMovesTheCurveWithinItsLimits)
{
    struct Case
    {
        const char* what;
        float y0, y1;
        bool v1;
        double to;
        float y0After, y1After;
        double sliderShows;
    };
    const Case cases[] = {
        { "default curve", 0.5f, 0.5f, true, 0.8, 0.2f, 0.2f, 0.8 },
        { "limited by the upper node", 0.5f, 0.2f, true, 0.9, 0.3f, 0.0f, 0.7 },
        { "limited by a node that does not move", 0.5f, 0.2f, false, 0.9, 0.3f, 0.2f, 0.7 },
        { "limited downwards", 0.5f, 0.9f, true, 0.2, 0.6f, 1.0f, 0.4 },
        { "a fixed node limits downwards too", 0.5f, 0.9f, false, 0.2, 0.6f, 0.9f, 0.4 },
    };
    for (const auto& c : cases)
    {
        SCOPED_TRACE(c.what);
        Panel panel;
        auto& shaper = *panel.processor.waveShaper;
        shaper.setPoints({ { true, false, true, 0.0f, c.y0, false, true, true, 0.5f, 0.5f },
                           { true, false, c.v1, 1.0f, c.y1, false, true, true, 0.5f, 0.5f } });
        auto& s = panel.sliders;
        s.formantSlider.setValue(c.to, juce::sendNotificationSync);
        pump();

        EXPECT_NEAR(shaper.getPoint(0).y, c.y0After, 1e-6);
        EXPECT_NEAR(shaper.getPoint(1).y, c.y1After, 1e-6);
        EXPECT_NEAR(s.formantSlider.getValue(), c.sliderShows, 1e-4);
        // The parameter keeps the value asked for; the box shows the thumb.
        EXPECT_NEAR(parameterValue(panel.processor, "formant"), c.to, 1e-6);
        EXPECT_EQ(s.formantValueBox.getText(), SliderManager::percentText(static_cast<float>(c.sliderShows)));
    }
}
} // namespace
