#include "processor/OrvendaleAudioProcessor.h"
#include "dsp/VoiceEngine.h"
#include "params/ParameterTable.h"
#include "support/SyntheticVoice.h"

#include <gtest/gtest.h>

#include <atomic>
#include <cmath>
#include <thread>

namespace
{
// The audio thread runs blocks while the message thread rebuilds the engine
// and works the fields the editor shares with it: nothing may race, and the
// audio path must keep producing finite output.
TEST(EngineThreads, RebuildsAndEditorWritesWhileBlocksRun)
{
    constexpr int block = 256;
    OrvendaleAudioProcessor processor;
    processor.setPlayConfigDetails(2, 2, 48000.0, block);
    processor.prepareToPlay(48000.0, block);

    synthetic::Voice v;
    v.length = 48000;
    const auto voice = synthetic::makeVoice(v);

    std::atomic<bool> running { true };
    std::atomic<int> blocks { 0 };
    std::atomic<bool> finite { true };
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
            for (int i = 0; i < block; ++i)
                if (!std::isfinite(buffer.getSample(1, i)))
                    finite = false;
            ++blocks;
        }
    });

    auto quality = processor.invisibleValueTree.getChildWithName(newQualityTreeSpec.id);
    float seen = 0.0f;
    for (int round = 0; round < 6; ++round)
    {
        quality.setProperty(param, round % 4, nullptr);
        processor.rebuildEngine();
        const int target = blocks.load() + 20;
        while (blocks.load() < target)
        {
            // What the pitch slider and the pitch line do, without a lock.
            auto& engine = *processor.engine;
            engine.pitchFactor = 1.5f;
            engine.shifter.pitchRatio = 1.5f / engine.formantFactor.load();
            seen += engine.f0.load() + engine.detector.levelDecibels.load()
                    + static_cast<float>(engine.detector.peakCount.load());
            processor.gainDecibels = 1.0f;
            std::this_thread::yield();
        }
    }
    running = false;
    audio.join();
    EXPECT_TRUE(finite.load());
    EXPECT_TRUE(std::isfinite(seen));
}
} // namespace
