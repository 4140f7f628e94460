#include "processor/OrvendaleAudioProcessor.h"
#include "dsp/VoiceEngine.h"
#include "params/ParameterTable.h"
#include "support/SyntheticVoice.h"

#include <gtest/gtest.h>

#include <chrono>
#include <thread>
#include <vector>

namespace
{
constexpr double rate = 48000.0;
constexpr int block = 512;
constexpr double inputF0 = 200.0;

void setParameter(OrvendaleAudioProcessor& processor, const std::string& id, float value)
{
    auto* parameter = processor.parameters.getParameter(juce::String(id));
    parameter->setValueNotifyingHost(parameter->convertTo0to1(value));
}

// Node heights follow the formant slider: a flat curve at 1 - proportion.
void setFlatCurve(OrvendaleAudioProcessor& processor, float height)
{
    {
        auto& state = processor.waveShaper->getPImpl();
        std::lock_guard<std::mutex> lock(state.mutex);
        for (auto& node : state.nodes)
            node->point.y = height;
    }
    processor.waveShaper->update();
}

std::vector<float> render(OrvendaleAudioProcessor& processor, const std::vector<float>& input)
{
    processor.setPlayConfigDetails(2, 2, rate, block);
    processor.prepareToPlay(rate, block);
    auto& table = processor.waveShaper->getPImpl().table;
    for (int i = 0; i < 5000 && !table.idle.load(); ++i)
        std::this_thread::sleep_for(std::chrono::milliseconds(1));

    std::vector<float> output(input.size());
    juce::AudioBuffer<float> buffer(2, block);
    juce::MidiBuffer midi;
    for (size_t position = 0; position + block <= input.size(); position += block)
    {
        buffer.copyFrom(0, 0, input.data() + position, block);
        buffer.clear(1, 0, block);
        processor.processBlock(buffer, midi);
        std::copy(buffer.getReadPointer(0), buffer.getReadPointer(0) + block, output.begin() + static_cast<long>(position));
    }
    return output;
}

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
    ASSERT_NEAR(measuredF0(input), inputF0, inputF0 * 0.005);
    const std::pair<float, double> pitches[] = { { 0.25f, 0.75 }, { 0.75f, 1.5 }, { 1.0f, 2.0 } };
    for (const int quality : { 0, 3 })
    {
        for (const auto& [pitch, factor] : pitches)
        {
            SCOPED_TRACE(testing::Message() << "quality " << quality << ", pitch " << pitch);
            OrvendaleAudioProcessor processor;
            setParameter(processor, pitchSpec.id, pitch);
            processor.invisibleValueTree.getChildWithName(newQualityTreeSpec.id).setProperty(param, quality, nullptr);
            const auto output = render(processor, input);
            ASSERT_NE(processor.engine, nullptr);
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
        processor.invisibleValueTree.getChildWithName(newQualityTreeSpec.id).setProperty(param, quality, nullptr);
        setFlatCurve(processor, 0.4f); // formant factor 1.2
        const auto output = render(processor, input);
        ASSERT_NE(processor.engine, nullptr);
        EXPECT_NEAR(processor.engine->formantFactor.load(), 1.2f, 1e-5f);
        EXPECT_NEAR(measuredF0(output) / inputF0, 1.0, 0.02);
    }
}
} // namespace
