#include "editor/AnalyzerWindow.h"
#include "editor/MiniAnalyzer.h"
#include "AnalyzerTestSupport.h"
#include "dsp/VoiceEngine.h"
#include "processor/OrvendaleAudioProcessor.h"
#include "support/ProcessorTestSupport.h"
#include "support/SyntheticVoice.h"

#include <gtest/gtest.h>

#include <cmath>

namespace
{
// The message thread copies the analyzer buffer for both views, as their
// timers and paint do, while the audio thread writes the ring: the copy may
// mix old and new samples, but nothing may race or tear.
TEST(AnalyzerThreads, ViewsCopyTheAnalyzerBufferWhileTheAudioThreadWritesIt)
{
    constexpr int block = 256;
    OrvendaleAudioProcessor processor;
    processortest::prepare(processor, 48000.0, block);

    MiniAnalyzer mini(processor);
    mini.setBounds(0, 0, 439, 181);
    mini.stopTimer();
    AnalyzerWindow::ContentComponent content(processor);
    content.setBounds(0, 0, 640, 480);

    synthetic::Voice v;
    v.length = 48000;
    processortest::AudioThread audio(processor, synthetic::makeVoice(v), block);

    juce::Image image(juce::Image::ARGB, 640, 480, true);
    for (int frame = 0; frame < 40 || audio.blocks() < 100; ++frame)
    {
        mini.timerCallback();
        mini.analyzer->timerCallback();
        content.analyzer->timerCallback();
        juce::Graphics g(image);
        mini.paintEntireComponent(g, false);
        content.paintEntireComponent(g, false); // feeds its analyzer and reads the engine's f0
    }
    audio.stop();

    EXPECT_TRUE(audio.outputFinite());
    // The voice reached both views.
    EXPECT_TRUE(std::isfinite(mini.analyzer->spectrum.data[10]));
    EXPECT_TRUE(std::isfinite(content.analyzer->spectrum.data[17]));
}
} // namespace
