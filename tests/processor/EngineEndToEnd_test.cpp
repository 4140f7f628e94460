/*
 * Sends a synthetic 200 Hz voice through the whole processor and measures the pitch that comes
 * out. The pitch parameter must scale it by the expected factor, and the formant curve must leave
 * it alone. Both tests set parameters and settings on a new processor before render, which calls
 * prepare.
 */
#include "processor/OrvendaleAudioProcessor.h"
#include "dsp/VoiceEngine.h"
#include "params/ParameterTable.h"
#include "support/ProcessorTestSupport.h"
#include "support/SyntheticVoice.h"

#include <gtest/gtest.h>

#include <vector>

namespace
{
constexpr double rate = 48000.0;
constexpr int block = 512;
constexpr double inputF0 = 200.0;

using processortest::setFlatCurve;
using processortest::setParameter;
using processortest::setSetting;

std::vector<float> render(OrvendaleAudioProcessor& processor, const std::vector<float>& input)
{
    processortest::prepare(processor, rate, block);
    processortest::waitForIdleTable(processor);
    return processortest::render(processor, input, block);
}

// The 60 to 1000 Hz limits leave room around the expected outputs, which run from 200 * 0.75 = 150
// Hz to 200 * 2 = 400 Hz.
double measuredF0(const std::vector<float>& signal)
{
    // Skip the first quarter second: detector history, shifter latency.
    return synthetic::medianF0(signal, rate, 60.0, 1000.0, 2048, 1024, static_cast<int>(rate / 4));
}

std::vector<float> testVoice()
{
    synthetic::Voice v;
    v.f0 = inputF0;
    v.sampleRate = rate;
    v.length = static_cast<int>(rate) * 3 / 4;
    return synthetic::makeVoice(v);
}

TEST(EngineEndToEnd, PitchParameterMovesTheOutputF0ByItsFactor)
{
    const auto input = testVoice();
    // Tries the measurement on the input first, to within 1 Hz, so that a later failure points to
    // the processor and not to the detector.
    ASSERT_NEAR(measuredF0(input), inputF0, inputF0 * 0.005);
    const std::pair<float, double> pitches[] = { { 0.25f, 0.75 }, { 0.75f, 1.5 }, { 1.0f, 2.0 } };
    for (const int quality : { 0, 3 })
    {
        for (const auto& [pitch, factor] : pitches)
        {
            SCOPED_TRACE(testing::Message() << "quality " << quality << ", pitch " << pitch);
            OrvendaleAudioProcessor processor;
            setParameter(processor, pitchSpec.id, pitch);
            setSetting(processor, newQualityTreeSpec.id, quality);
            const auto output = render(processor, input);
            ASSERT_NE(processor.engine, nullptr);
// Two percent of the factor: for 1.5 the output may lie between 294 and 306 Hz.
EXPECT_NEAR(measuredF0(output) / inputF0, factor, factor * 0.02);
        }
    }
}

TEST(EngineEndToEnd, FormantFactorLeavesTheOutputF0Unchanged)
{
    const auto input = testVoice();
    for (const int quality : { 0, 3 })
    {
        SCOPED_TRACE(testing::Message() << "quality " << quality);
        OrvendaleAudioProcessor processor;
        setSetting(processor, newQualityTreeSpec.id, quality);
        setFlatCurve(processor, 0.4f); // formant factor 1.2
        const auto output = render(processor, input);
        ASSERT_NE(processor.engine, nullptr);
        // Shows that the curve did reach the engine; without this, an unchanged pitch could simply
        // mean that no formant shift took place.
        EXPECT_NEAR(processor.engine->formantFactor.load(), 1.2f, 1e-5f);
        EXPECT_NEAR(measuredF0(output) / inputF0, 1.0, 0.02);
    }
}
} // namespace
