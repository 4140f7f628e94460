#include "auxkit/EditorTestSupport.h"
#include "editor/EditorTestSupport.h"
#include "editor/OrvendaleAudioProcessorEditor.h"

#include "dsp/VoiceEngine.h"
#include "processor/OrvendaleAudioProcessor.h"
#include "support/ProcessorTestSupport.h"
#include "support/SyntheticVoice.h"

#include <cmath>

namespace
{
// The editor works the curve and the engine from the message thread while an
// audio thread runs blocks of a voice: nothing may race, the audio path keeps
// producing finite output, and the detector keeps hearing the voice.
TEST(EditorThreads, SliderMovesCurveEditsAndPaintsWhileTheEngineRuns)
{
    constexpr int block = 256;
    OrvendaleAudioProcessor processor;
    processortest::prepare(processor, 48000.0, block);
    OrvendaleAudioProcessorEditor editor(processor);

    synthetic::Voice v;
    v.f0 = 200.0;
    v.length = 48000;
    processortest::AudioThread audio(processor, synthetic::makeVoice(v), block);

    auto& sliders = editor.sliderManager;
    for (int round = 0; round < 300; ++round)
    {
        const double t = 0.5 + 0.45 * std::sin(0.1 * round);
        sliders.formantSlider.setValue(t, juce::sendNotificationSync);
        sliders.pitchSlider.setValue(1.0 - t, juce::sendNotificationSync);
        sliders.gainSlider.setValue(6.0 * t, juce::sendNotificationSync);

        // Mouse edits in the curve editor (its own coordinates; the curve area
        // starts at (65, 8) and is 308 x 236): drag node 0 up and down, add a
        // node mid-way and take it out again.
        auto& curveEditor = *editor.formantShaping.waveEditor;
        curvetest::MouseDriver mouse(curveEditor);
        const float y0 = 8.0f + 236.0f * processor.waveShaper->getPoint(0).y;
        mouse.dragFromTo(65.0f, y0, 65.0f, 8.0f + 236.0f * static_cast<float>(1.0 - t));
        if (round % 10 == 0)
        {
            const float x = 65.0f + 308.0f * 0.5f, y = 8.0f + 236.0f * 0.1f;
            mouse.dragFromTo(x, y, x + 20.0f, y + 30.0f, curvetest::MouseDriver::left(juce::ModifierKeys::altModifier));
            EXPECT_EQ(processor.waveShaper->getPImpl().nodes.size(), 3u);
            mouse.click(x + 20.0f, y + 30.0f, curvetest::MouseDriver::right());
        }
        if (round % 20 == 0)
            editor.createComponentSnapshot(editor.getLocalBounds()); // the pitch line reads f0
        audio.waitForMoreBlocks(1);
    }
    audio.stop();

    EXPECT_TRUE(audio.outputFinite());
    EXPECT_NEAR(processor.engine->f0.load(), 200.0f, 4.0f);
    const auto y0 = processor.waveShaper->getPoint(0).y;
    EXPECT_GE(y0, 0.0f);
    EXPECT_LE(y0, 1.0f);
    EXPECT_EQ(processor.waveShaper->getPImpl().nodes.size(), 2u); // every added node was removed
    EXPECT_NEAR(sliders.formantSlider.getValue(), 1.0 - y0, 1e-3); // the slider follows node 0
}
} // namespace
