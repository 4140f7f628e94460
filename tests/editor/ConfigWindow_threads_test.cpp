#include "editor/ConfigWindow.h"
#include "processor/OrvendaleAudioProcessor.h"
#include "support/SyntheticVoice.h"

#include <gtest/gtest.h>

#include <atomic>
#include <thread>

namespace
{
// The two level rows paint what the audio thread measures, without a lock.
TEST(ConfigWindowThreads, LevelRowsPaintWhileBlocksRun)
{
    constexpr int block = 256;
    OrvendaleAudioProcessor processor;
    processor.setPlayConfigDetails(2, 2, 48000.0, block);
    processor.prepareToPlay(48000.0, block);

    synthetic::Voice v;
    v.length = 48000;
    const auto voice = synthetic::makeVoice(v);

    ConfigWindow::ContentComponent content(processor);
    content.setSize(500, 200);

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
            buffer.copyFrom(1, 0, voice.data() + position, block);
            position += block;
            processor.processBlock(buffer, midi);
            ++blocks;
        }
    });

    float largestLevel = 0.0f;
    while (blocks.load() < 100)
    {
        for (auto* row : { &content.noiseGateLine, &content.zerocrossLine })
            row->control->createComponentSnapshot(row->control->getLocalBounds());
        largestLevel = std::max(largestLevel, content.inputLevelProportion());
    }
    running = false;
    audio.join();
    EXPECT_GT(largestLevel, 0.5f) << "the voice's level never showed";
}
} // namespace
