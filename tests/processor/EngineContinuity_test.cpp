/*
 * Checks when the processor replaces its engine and that the change cannot be heard. The first
 * test renders a voice across a rebuild and compares the output around the change with the same
 * signal further away from it. The others compare engine addresses and counters to see whether a
 * rebuild took place, and that FFT plans are measured apart from it. Settings are written first
 * and take effect in the engine at the next prepare or rebuild.
 */
#include "processor/OrvendaleAudioProcessor.h"
#include "dsp/VoiceEngine.h"
#include "params/ParameterTable.h"
#include "processor/EngineSettings.h"
#include "sig/Fft.h"
#include "support/ProcessorTestSupport.h"
#include "support/SyntheticVoice.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <vector>

namespace
{
constexpr double rate = 48000.0;
constexpr int block = 256;

// Longest run of exact zeros, and the largest sample-to-sample step.
struct Shape
{
    int zeros = 0;
    float step = 0.0f;
};

Shape shapeOf(const std::vector<float>& x, size_t from, size_t to)
{
    Shape s;
    int run = 0;
    // Starts at 1 at the earliest, because each round also reads the sample before.
    for (size_t i = std::max<size_t>(from, 1); i < std::min(to, x.size()); ++i)
    {
        run = x[i] == 0.0f ? run + 1 : 0;
        s.zeros = std::max(s.zeros, run);
        s.step = std::max(s.step, std::abs(x[i] - x[i - 1]));
    }
    return s;
}

// Two seconds of a voice at quality `before`; a rebuild to `after` at one second.
std::vector<float> renderAcrossRebuild(OrvendaleAudioProcessor& processor, int before, int after)
{
    synthetic::Voice v;
    v.f0 = 180.0;
    v.length = static_cast<int>(2 * rate);
    processortest::setSetting(processor, newQualityTreeSpec.id, before);
    processortest::setParameter(processor, pitchSpec.id, 0.75f);
    processortest::prepare(processor, rate, block);
    int blocks = 0;
    return processortest::render(processor, synthetic::makeVoice(v), block, [&](auto&& process) {
        // 48000 / 256 is 187 in whole blocks, so the rebuild comes just before the 187th block, at
        // sample 186 * 256 = 47616. That is slightly ahead of one second and well inside the
        // window searched for the change.
        if (++blocks == static_cast<int>(rate) / block)
        {
            processortest::setSetting(processor, newQualityTreeSpec.id, after);
            processor.rebuildEngine();
        }
        process();
    });
}

TEST(EngineContinuity, ARebuildLeavesNoHoleAndNoStepAboveTheVoicesOwn)
{
    const std::pair<int, int> cases[] = { { 0, 5 }, { 5, 0 }, { 3, 3 }, { 0, 2 } };
    for (const auto& [before, after] : cases)
    {
        SCOPED_TRACE(testing::Message() << "quality " << before << " -> " << after);
        OrvendaleAudioProcessor processor;
        const auto out = renderAcrossRebuild(processor, before, after);
        // With around = 7200 samples, the change is searched for from 40800 to 69600, and the
        // steady voice is taken from 19200 to 40800 and from 69600 to 91200. The windows do not
        // overlap, so a click cannot raise the limit it is measured against.
        const size_t at = static_cast<size_t>(rate);
        const size_t around = static_cast<size_t>(0.15 * rate);
        // The voice's own steps: the half second before and the one after the change.
        const auto steady = std::max(shapeOf(out, at - 4 * around, at - around).step,
                                     shapeOf(out, at + 3 * around, at + 6 * around).step);
        const auto change = shapeOf(out, at - around, at + 3 * around);
        // 48 samples, or one millisecond: a voice may touch zero briefly, but a dropped block of
        // 256 would exceed this.
        EXPECT_LE(change.zeros, static_cast<int>(rate / 1000)) << "a hole in the sound";
        EXPECT_LE(change.step, steady * 1.05f) << "a click: the voice's own largest step is " << steady;
        EXPECT_TRUE(processor.fadeDone.load());
        EXPECT_EQ(processor.engine->upsamplingStages, engineUpsamplingStages(after, 0));
    }
}

TEST(EngineContinuity, OnlyAChangedSettingRebuildsFromTheConfigWindow)
{
    OrvendaleAudioProcessor processor;
    processortest::prepare(processor, rate, block);
    processortest::RebuildCounter counter(processor);
    // Kept for comparing addresses and never dereferenced, as a rebuild replaces the engine.
    const auto* engine = processor.engine.get();

    // Pitch and formant reach the running engine live; they are no reason.
    processortest::setParameter(processor, pitchSpec.id, 0.8f);
    EXPECT_FALSE(processor.rebuildEngineIfChanged());
    EXPECT_EQ(processor.engine.get(), engine);
    EXPECT_EQ(counter.rebuilds, 0);

    // Each value differs from the setting's default, and the changes add up from round to round,
    // so every round differs from the last in exactly one setting.
    const std::pair<juce::Identifier, juce::var> changes[] = {
        { newQualityTreeSpec.id, 2 },          { lowLatencyModeTreeSpec.id, true },
        { detectionHzLowTreeSpec.id, 90.0 },   { detectionHzHighTreeSpec.id, 600.0 },
        { noisegateThresholdTreeSpec.id, -40.0 }, { zerocrossThresholdTreeSpec.id, 30 },
    };
    for (const auto& [id, value] : changes)
    {
        SCOPED_TRACE(id.toString());
        processortest::setSetting(processor, id, value);
        EXPECT_TRUE(processor.rebuildEngineIfChanged());
        EXPECT_NE(processor.engine.get(), engine);
        engine = processor.engine.get();
        // The comparison has to be with the settings of the newest engine; against those from
        // prepare, this call would rebuild again.
        EXPECT_FALSE(processor.rebuildEngineIfChanged()) << "the same settings rebuilt twice";
    }
    EXPECT_EQ(counter.rebuilds, 6);
}

TEST(EngineContinuity, PlansAreMeasuredOutsideTheRebuildAndSwappedIn)
{
    const auto folder = juce::File::createTempFile("plans");
    ASSERT_TRUE(folder.createDirectory());
    const auto file = folder.getChildFile("Tessivox.fftplans");

    // Plans and their count are shared by the whole process, so plans left by an earlier test
    // would leave nothing to measure. For the same reason the count is compared with a starting
    // value and not with zero.
    sig::forgetPlans();
    OrvendaleAudioProcessor processor;
    processor.planFile = file;
    const int before = sig::plansMeasured();
    processortest::prepare(processor, rate, block);
    processortest::setSetting(processor, newQualityTreeSpec.id, 1);
    processor.rebuildEngine();
    EXPECT_EQ(sig::plansMeasured(), before) << "a rebuild measured plans";
    EXPECT_FALSE(file.exists());

    const auto* estimated = processor.engine.get();
    // Measuring has to do three things: measure plans, put an engine built on them in place with
    // the quality still at 1, and write the file.
    processor.measureEnginePlans();
    EXPECT_GT(sig::plansMeasured(), before);
    EXPECT_NE(processor.engine.get(), estimated) << "no engine on the measured plans";
    EXPECT_EQ(processor.engine->upsamplingStages, 1);
    EXPECT_TRUE(file.existsAsFile());

    // Nothing new to measure: the engine stays and the file is not rewritten.
    const auto* measured = processor.engine.get();
    // Set back to the year 2000 so that a rewrite shows even on a file system with coarse time
    // stamps.
    ASSERT_TRUE(file.setLastModificationTime(juce::Time(2000, 0, 1, 0, 0)));
    processor.measureEnginePlans();
    EXPECT_EQ(processor.engine.get(), measured);
    EXPECT_EQ(file.getLastModificationTime().getYear(), 2000);
    folder.deleteRecursively();
}
} // namespace
