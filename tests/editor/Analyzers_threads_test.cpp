#include "editor/AnalyzerWindow.h"
#include "editor/MiniAnalyzer.h"
#include "AnalyzerTestSupport.h"
#include "dsp/VoiceEngine.h"
#include "processor/OrvendaleAudioProcessor.h"
#include "support/SyntheticVoice.h"

#include <gtest/gtest.h>

#include <atomic>
#include <cmath>
#include <thread>

namespace
{
// The message thread copies the analyzer buffer for both views, as their
// timers and paint do, while the audio thread writes the ring: the copy may
// mix old and new samples, but nothing may race or tear.
TEST(AnalyzerThreads, ViewsCopyTheAnalyzerBufferWhileTheAudioThreadWritesIt)
{
    constexpr int block = 256;
    OrvendaleAudioProcessor processor;
    processor.setPlayConfigDetails(2, 2, 48000.0, block);
    processor.prepareToPlay(48000.0, block);

    MiniAnalyzer mini(processor);
    mini.setBounds(0, 0, 439, 181);
    mini.stopTimer();
    AnalyzerWindow::ContentComponent content(processor);
    content.setBounds(0, 0, 640, 480);

    synthetic::Voice v;
    v.length = 48000;
    const auto voice = synthetic::makeVoice(v);

    std::atomic<bool> running { true };
    std::atomic<int> blocks { 0 };
    std::thread audio([&] {
        juce::AudioBuffer<float> buffer(2, block);
        juce::MidiBuffer midi;
        size_t position = 0;
        while (running.load())
        {
            if (position + block > voice.size())
                position = 0;
            buffer.copyFrom(0, 0, voice.data() + position, block);
            position += block;
            processor.processBlock(buffer, midi);
            ++blocks;
        }
    });

    juce::Image image(juce::Image::ARGB, 640, 480, true);
    for (int frame = 0; frame < 40 || blocks.load() < 100; ++frame)
    {
        mini.timerCallback();
        mini.analyzer->timerCallback();
        content.analyzer->timerCallback();
        juce::Graphics g(image);
        mini.paintEntireComponent(g, false);
        content.paintEntireComponent(g, false); // feeds its analyzer and reads the engine's f0
    }
    running = false;
    audio.join();

    // The voice reached both views.
    EXPECT_TRUE(std::isfinite(mini.analyzer->spectrum.data[10]));
    EXPECT_TRUE(std::isfinite(content.analyzer->spectrum.data[17]));
}
} // namespace
