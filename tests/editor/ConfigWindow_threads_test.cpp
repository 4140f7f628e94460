/*
 * Paints two level rows again and again on the test's thread while another thread runs a voice
 * through the same processor, so that levels are read in the middle of blocks.
 */
#include "editor/ConfigWindow.h"
#include "processor/OrvendaleAudioProcessor.h"
#include "support/ProcessorTestSupport.h"
#include "support/SyntheticVoice.h"

#include <gtest/gtest.h>

#include <algorithm>

namespace
{
// The two level rows paint what the audio thread measures, without a lock.
TEST(ConfigWindowThreads, LevelRowsPaintWhileBlocksRun)
{
    constexpr int block = 256;
    OrvendaleAudioProcessor processor;
    processortest::prepare(processor, 48000.0, block);

    synthetic::Voice v;
    v.length = 48000;

    ConfigWindow::ContentComponent content(processor);
    content.setSize(500, 200);

    processortest::AudioThread audio(processor, synthetic::makeVoice(v), block);

    float largestLevel = 0.0f;
    // Counting processed blocks, not paints, keeps the two overlapping however slow a snapshot is;
    // 100 blocks are 25600 samples, just over half of the voice.
    while (audio.blocks() < 100)
    {
        for (auto* row : { &content.noiseGateLine, &content.zerocrossLine })
            row->control->createComponentSnapshot(row->control->getLocalBounds());
        largestLevel = std::max(largestLevel, content.inputLevelProportion());
    }
    audio.stop();
    EXPECT_TRUE(audio.outputFinite());
    EXPECT_GT(largestLevel, 0.5f) << "the voice's level never showed";
}
} // namespace
