#include "processor/OrvendaleAudioProcessor.h"
#include "dsp/VoiceEngine.h"
#include "params/ParameterTable.h"
#include "support/ProcessorTestSupport.h"
#include "support/SyntheticVoice.h"

#include <gtest/gtest.h>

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
    processortest::prepare(processor, 48000.0, block);

    synthetic::Voice v;
    v.length = 48000;
    processortest::AudioThread audio(processor, synthetic::makeVoice(v), block);

    auto quality = processor.invisibleValueTree.getChildWithName(newQualityTreeSpec.id);
    float seen = 0.0f;
    for (int round = 0; round < 6; ++round)
    {
        quality.setProperty(param, round % 4, nullptr);
        processor.rebuildEngine();
        const int target = audio.blocks() + 20;
        while (audio.blocks() < target)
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
    audio.stop();
    EXPECT_TRUE(audio.outputFinite());
    EXPECT_TRUE(std::isfinite(seen));
}
} // namespace
