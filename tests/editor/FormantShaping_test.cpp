#include "auxkit/EditorTestSupport.h"
#include "editor/EditorTestSupport.h"
#include "editor/FormantShaping.h"
#include "editor/OrvendaleAudioProcessorEditor.h"

#include "processor/OrvendaleAudioProcessor.h"

#include <algorithm>

namespace
{
using editortest::DesktopMouse;
using windowtest::pump;

juce::Image snapshot(juce::Component& c) { return c.createComponentSnapshot(c.getLocalBounds(), true, 1.0f); }

bool near(juce::Colour a, juce::Colour b, int tolerance = 2)
{
    return std::abs(a.getRed() - b.getRed()) <= tolerance && std::abs(a.getGreen() - b.getGreen()) <= tolerance
           && std::abs(a.getBlue() - b.getBlue()) <= tolerance && std::abs(a.getAlpha() - b.getAlpha()) <= tolerance;
}

size_t curveListenerCount(OrvendaleAudioProcessor& processor)
{
    auto& curve = processor.waveShaper->getPImpl();
    std::lock_guard<std::mutex> lock(curve.listenersMutex);
    return curve.listeners.size();
}

TEST(FormantShaping, PlacesTheCurveEditorAndItsArea)
{
    OrvendaleAudioProcessor processor;
    OrvendaleAudioProcessorEditor editor(processor);
    auto& panel = editor.formantShaping;
    ASSERT_NE(panel.waveEditor, nullptr);
    EXPECT_EQ(panel.label.getBounds(), juce::Rectangle<int>(16, 0, 200, 20));
    EXPECT_EQ(panel.label.getText(), "Formant Shaping");
    EXPECT_EQ(panel.label.getName(), "formant_shaping_label");
    EXPECT_EQ(panel.waveEditor->getBounds(), juce::Rectangle<int>(0, 23, 439, 244));
    EXPECT_EQ(panel.waveEditor->curveArea, juce::Rectangle<int>(65, 8, 308, 236));
    // Node 0 of the default curve: the area's left edge at half height.
    ASSERT_EQ(panel.waveEditor->pimpl->nodePositions.size(), 2u);
    EXPECT_EQ(panel.waveEditor->pimpl->nodePositions[0], juce::Point<float>(65.0f, 126.0f));

    // The pitch line starts at the curve area's top left corner and lets
    // clicks through to the curve editor.
    const auto area = editor.getLocalArea(panel.waveEditor.get(), panel.waveEditor->curveArea);
    EXPECT_EQ(area.getTopLeft(), editor.pitchLine.getPosition());
    editor.setVisible(true);
    EXPECT_EQ(editor.getComponentAt(300, 150), panel.waveEditor.get());
}

TEST(FormantShaping, PaintsTheCurveAreaBackground)
{
    OrvendaleAudioProcessor processor;
    OrvendaleAudioProcessorEditor editor(processor);
    const auto image = snapshot(editor);
    auto& lf = editor.getLookAndFeel();
    const auto background = lf.findColour(juce::ResizableWindow::backgroundColourId);
    const auto areaColour = background.overlaidWith(
        lf.findColour(juce::Slider::rotarySliderOutlineColourId).withAlpha(static_cast<juce::uint8>(127)));

    // Inside the area, away from the curve (half height, y = 159) and the
    // pitch line (x = 484 at the engine's first f0).
    for (const auto p : { juce::Point<int>(250, 45), juce::Point<int>(300, 100), juce::Point<int>(550, 270) })
        EXPECT_TRUE(near(image.getPixelAt(p.x, p.y), areaColour)) << p.toString() << ": " << image.getPixelAt(p.x, p.y).toDisplayString(true);
    // Outside it the panel shows the editor's background.
    for (const auto p : { juce::Point<int>(240, 100), juce::Point<int>(560, 100), juce::Point<int>(300, 38) })
        EXPECT_EQ(image.getPixelAt(p.x, p.y), background) << p.toString();
    // The curve crosses the area at half height in the track colour.
    EXPECT_TRUE(near(image.getPixelAt(500, 159), lf.findColour(juce::Slider::trackColourId), 8));
}

TEST(FormantShaping, PaintMethodUsesTheSliderColours)
{
    juce::LookAndFeel_V4 lf;
    CustomWaveEditorPaintMethod method(lf);
    const auto thumb = lf.findColour(juce::Slider::thumbColourId);
    const auto track = lf.findColour(juce::Slider::trackColourId);

    juce::Image image(juce::Image::ARGB, 439, 100, true);
    {
        juce::Graphics g(image);
        method.drawPoint(g, { 20.0f, 20.0f }, true);
        method.drawPoint(g, { 50.0f, 20.0f }, false);
        method.drawControlPoint(g, { 80.0f, 20.0f }, false);
    }
    EXPECT_EQ(image.getPixelAt(20, 20), thumb);
    EXPECT_TRUE(near(image.getPixelAt(50, 20), thumb.withAlpha(static_cast<juce::uint8>(0xB5))));
    EXPECT_EQ(image.getPixelAt(80, 20).getAlpha(), 0); // a ring: empty inside
    EXPECT_GT(image.getPixelAt(85, 20).getAlpha(), 0x60);
    EXPECT_EQ(image.getPixelAt(61, 20).getAlpha(), 0); // 12 pixels across, not more
    EXPECT_EQ(image.getPixelAt(50, 27).getAlpha(), 0);

    // The curve runs across the whole width: transparent at the left edge,
    // full from the last node on, to the right edge.
    image.clear(image.getBounds());
    {
        juce::Graphics g(image);
        method.drawCurve(g, { { 100.0f, 60.0f }, { 300.0f, 60.0f } }, { { 200.0f, 60.0f } });
    }
    EXPECT_LT(image.getPixelAt(2, 60).getAlpha(), 0x10);
    EXPECT_GT(image.getPixelAt(150, 60).getAlpha(), 0x40);
    EXPECT_LT(image.getPixelAt(150, 60).getAlpha(), 0xF0);
    EXPECT_TRUE(near(image.getPixelAt(320, 60), track));
    EXPECT_TRUE(near(image.getPixelAt(436, 60), track));
    EXPECT_EQ(image.getPixelAt(320, 66).getAlpha(), 0); // 6 pixels thick

    // Nothing for a curve without nodes.
    image.clear(image.getBounds());
    {
        juce::Graphics g(image);
        method.drawCurve(g, {}, {});
    }
    EXPECT_EQ(image.getPixelAt(200, 60).getAlpha(), 0);
}

TEST(FormantShaping, RebuildsItsEditorAroundEngineRebuilds)
{
    OrvendaleAudioProcessor processor;
    OrvendaleAudioProcessorEditor editor(processor);
    auto& panel = editor.formantShaping;
    const auto* before = panel.waveEditor.get();
    ASSERT_NE(before, nullptr);
    EXPECT_EQ(curveListenerCount(processor), 2u); // the panel and its editor

    processor.setPlayConfigDetails(2, 2, 48000.0, 512);
    processor.prepareToPlay(48000.0, 512);
    ASSERT_NE(panel.waveEditor, nullptr);
    EXPECT_EQ(curveListenerCount(processor), 2u); // the old editor left the curve
    EXPECT_EQ(panel.waveEditor->getBounds(), juce::Rectangle<int>(0, 23, 439, 244));
    EXPECT_EQ(panel.waveEditor->curveArea, juce::Rectangle<int>(65, 8, 308, 236));
    EXPECT_EQ(panel.waveEditor->getParentComponent(), &panel);
    ASSERT_EQ(panel.waveEditor->pimpl->nodePositions.size(), 2u);
    EXPECT_EQ(panel.waveEditor->pimpl->nodePositions[1], juce::Point<float>(373.0f, 126.0f));
    EXPECT_EQ(processor.waveShaper->getPoint(0), juce::Point<float>(0.0f, 0.5f));
}

// A device restart rebuilds the engine while the user may hold a node: the
// dropped editor must not keep the engine off the table.
TEST(FormantShaping, RebuildDuringADragLeavesNobodyEditing)
{
    OrvendaleAudioProcessor processor;
    OrvendaleAudioProcessorEditor editor(processor);
    auto& panel = editor.formantShaping;
    curvetest::MouseDriver mouse(*panel.waveEditor);
    mouse.move(65.0f, 126.0f);
    mouse.press(65.0f, 126.0f, curvetest::MouseDriver::left());
    mouse.drag(65.0f, 100.0f, curvetest::MouseDriver::left());
    ASSERT_TRUE(processor.waveShaper->anyListenerEditing());

    processor.rebuildEngine();
    EXPECT_FALSE(processor.waveShaper->anyListenerEditing());
    ASSERT_NE(panel.waveEditor, nullptr);
    EXPECT_FALSE(panel.waveEditor->pimpl->isEditing());
}

TEST(FormantShaping, LeavesTheProcessorAndTheCurveWhenDeleted)
{
    OrvendaleAudioProcessor processor;
    {
        OrvendaleAudioProcessorEditor editor(processor);
        // With the window buttons and the mini analyzer.
        EXPECT_EQ(processor.listeners.size(), 3u);
    }
    EXPECT_TRUE(processor.listeners.empty());
    EXPECT_EQ(curveListenerCount(processor), 0u);
}

// A drag of node 0 moves the formant slider and its box silently; the
// slider's next move with notification brings the parameter back to it.
TEST(FormantShaping, FormantSliderFollowsNodeZero)
{
    WINDOW_REQUIRE_DISPLAY();
    editortest::EditorOnScreen screen;
    ASSERT_TRUE(screen.mouse.ready());
    auto& processor = screen.processor;
    auto& editor = screen.editor;
    auto& mouse = screen.mouse;
    auto& sliders = editor.sliderManager;

    // Node 0 at editor (246, 159); y = 0.2 lies at 41 + 0.2 * 236 = 88.2.
    mouse.press({ 246.0f, 159.0f }, juce::ModifierKeys::leftButtonModifier);
    EXPECT_TRUE(editor.formantShaping.waveEditor->pimpl->isEditing());
    for (float y = 150.0f; y >= 88.0f; y -= 10.0f)
        mouse.drag({ 246.0f, y }, juce::ModifierKeys::leftButtonModifier);
    mouse.drag({ 246.0f, 88.2f }, juce::ModifierKeys::leftButtonModifier);
    mouse.release({ 246.0f, 88.2f });
    EXPECT_FALSE(editor.formantShaping.waveEditor->pimpl->isEditing());
    pump();

    const float y0 = processor.waveShaper->getPoint(0).y;
    EXPECT_NEAR(y0, 0.2f, 0.005f);
    EXPECT_NEAR(sliders.formantSlider.getValue(), 1.0 - y0, 1e-4);
    EXPECT_FLOAT_EQ(processor.parameters.getRawParameterValue("formant")->load(), 0.5f);
    EXPECT_EQ(sliders.formantValueBox.getText(), SliderManager::percentText(static_cast<float>(1.0f - y0)));

    sliders.formantSlider.setValue(0.6, juce::sendNotificationSync);
    EXPECT_FLOAT_EQ(processor.parameters.getRawParameterValue("formant")->load(), 0.6f);
    EXPECT_EQ(sliders.formantValueBox.getText(), "120%");
    EXPECT_NEAR(processor.waveShaper->getPoint(0).y, 0.4f, 1e-5f);
}

std::vector<CurveNodeData> twoNodes(float y0, float y1)
{
    return { { true, false, true, 0.0f, y0, false, true, true, 0.5f, 0.5f },
             { true, false, true, 1.0f, y1, false, true, true, 0.5f, 0.5f } };
}

float formantParameter(OrvendaleAudioProcessor& processor)
{
    return processor.parameters.getRawParameterValue("formant")->load();
}

// A restart: the state saved with node 0 moved and the `formant` parameter
// left alone comes back in a new processor and editor. The slider shows node
// 0, through an engine rebuild too, so that its first step moves the curve by
// that step alone.
TEST(FormantShaping, FormantSliderShowsNodeZeroOfARestoredCurve)
{
    juce::MemoryBlock saved;
    {
        OrvendaleAudioProcessor before;
        OrvendaleAudioProcessorEditor editor(before);
        before.waveShaper->setPoints(twoNodes(0.25f, 0.5f));
        before.getStateInformation(saved);
    }
    OrvendaleAudioProcessor processor;
    processor.setStateInformation(saved.getData(), static_cast<int>(saved.getSize()));
    OrvendaleAudioProcessorEditor editor(processor);
    auto& sliders = editor.sliderManager;
    EXPECT_NEAR(sliders.formantSlider.getValue(), 0.75, 1e-9);
    EXPECT_EQ(sliders.formantValueBox.getText(), "150%");
    EXPECT_FLOAT_EQ(formantParameter(processor), 0.5f);

    processor.setPlayConfigDetails(2, 2, 48000.0, 512);
    processor.prepareToPlay(48000.0, 512);
    EXPECT_NEAR(sliders.formantSlider.getValue(), 0.75, 1e-9);

    sliders.formantSlider.setValue(0.7501, juce::sendNotificationSync);
    EXPECT_NEAR(processor.waveShaper->getPoint(0).y, 0.2499f, 1e-6f);
    EXPECT_NEAR(processor.waveShaper->getPoint(1).y, 0.4999f, 1e-6f);
    EXPECT_NEAR(formantParameter(processor), 0.7501f, 1e-6f);
    EXPECT_EQ(sliders.formantValueBox.getText(), "150%");
}

// A state loaded into an open editor: its `formant` parameter reaches the
// slider first and moves the old curve, then its curve arrives; the slider
// ends on the loaded node 0 and the loaded curve stays as it was saved.
TEST(FormantShaping, FormantSliderShowsNodeZeroOfALoadedState)
{
    juce::MemoryBlock saved;
    {
        OrvendaleAudioProcessor source;
        source.parameters.getParameter("formant")->setValueNotifyingHost(0.55f);
        source.waveShaper->setPoints(twoNodes(0.4f, 0.3f));
        source.getStateInformation(saved);
    }
    OrvendaleAudioProcessor processor;
    OrvendaleAudioProcessorEditor editor(processor);
    auto& sliders = editor.sliderManager;
    processor.setStateInformation(saved.getData(), static_cast<int>(saved.getSize()));
    pump();

    EXPECT_FLOAT_EQ(processor.waveShaper->getPoint(0).y, 0.4f);
    EXPECT_FLOAT_EQ(processor.waveShaper->getPoint(1).y, 0.3f);
    EXPECT_NEAR(sliders.formantSlider.getValue(), 0.6, 1e-6);
    EXPECT_EQ(sliders.formantValueBox.getText(), "120%");
    EXPECT_NEAR(formantParameter(processor), 0.55f, 1e-6f);
}
} // namespace
