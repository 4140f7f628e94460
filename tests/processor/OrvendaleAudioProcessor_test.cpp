/*
 * Checks the processor without preparing it: gain and channel copying, supported bus layouts,
 * initial values and denormal handling. As no engine exists before a prepare, processBlock here
 * comes down to the gain and the copy of channel 0 to the other outputs. rampBlock builds input
 * whose channels are easy to tell apart, and expectChannelsEqualScaledInput compares the whole
 * output with the scaled ramp of channel 0.
 */
#include "processor/OrvendaleAudioProcessor.h"
#include "params/ParameterTable.h"

#include <gtest/gtest.h>

#include <cmath>

namespace
{
// Channel 0 rises from 0.001 in steps of 0.001, so no sample is zero and a shifted sample shows.
// Other channels hold -7, which the ramp never contains, so leftovers are noticed.
juce::AudioBuffer<float> rampBlock(int channels, int samples)
{
    juce::AudioBuffer<float> buffer(channels, samples);
    for (int c = 0; c < channels; ++c)
        for (int i = 0; i < samples; ++i)
            buffer.setSample(c, i, c == 0 ? 0.001f * static_cast<float>(i + 1) : -7.0f);
    return buffer;
}

void expectChannelsEqualScaledInput(const juce::AudioBuffer<float>& out, float factor)
{
    for (int c = 0; c < out.getNumChannels(); ++c)
        for (int i = 0; i < out.getNumSamples(); ++i)
            ASSERT_NEAR(out.getSample(c, i), factor * 0.001f * static_cast<float>(i + 1), 1e-6f)
                << "channel " << c << " sample " << i;
}

TEST(AudioProcessor, GainIsAppliedToChannelZeroAndCopiedToEveryOutput)
{
    // The factor is 10^(dB / 20), so -6 dB gives 10^-0.3. From -100 dB down the output is silent,
    // while -99.9 dB still passes a signal: the last ramp sample, 0.256, becomes about 2.6e-6,
    // which is more than the comparison's tolerance away from zero.
    const std::pair<float, float> cases[] = {
        { 0.0f, 1.0f },
        { -6.0f, std::pow(10.0f, -0.3f) },
        { 30.0f, std::pow(10.0f, 1.5f) },
        { -99.9f, std::pow(10.0f, -4.995f) },
        { -100.0f, 0.0f },
        { -150.0f, 0.0f },
    };
    for (const auto& [decibels, factor] : cases)
    {
        OrvendaleAudioProcessor processor;
        processor.gainDecibels = decibels;
        auto buffer = rampBlock(2, 256);
        juce::MidiBuffer midi;
        processor.processBlock(buffer, midi);
        SCOPED_TRACE(decibels);
        expectChannelsEqualScaledInput(buffer, factor);
    }
}

// The processor itself refuses mono in with stereo out, as the layout test below shows, so this
// override is needed to run a block that has more outputs than inputs.
struct AnyLayoutProcessor : OrvendaleAudioProcessor
{
    bool isBusesLayoutSupported(const BusesLayout&) const override { return true; }
};

TEST(AudioProcessor, ExtraOutputsAreClearedThenFilledFromChannelZero)
{
    AnyLayoutProcessor processor;
    processor.setPlayConfigDetails(1, 2, 48000.0, 128);
    // If the layout had not been taken, the block would run as stereo and the test would prove
    // nothing about extra outputs.
    ASSERT_EQ(processor.getTotalNumInputChannels(), 1);
    ASSERT_EQ(processor.getTotalNumOutputChannels(), 2);
    auto buffer = rampBlock(2, 128);
    juce::MidiBuffer midi;
    processor.processBlock(buffer, midi);
    expectChannelsEqualScaledInput(buffer, 1.0f);
}

TEST(AudioProcessor, SupportsOnlyMatchingMonoOrStereoLayouts)
{
    OrvendaleAudioProcessor processor;
    const auto mono = juce::AudioChannelSet::mono();
    const auto stereo = juce::AudioChannelSet::stereo();
    const auto quad = juce::AudioChannelSet::quadraphonic();
    const auto layout = [](juce::AudioChannelSet in, juce::AudioChannelSet out) {
        juce::AudioProcessor::BusesLayout result;
        result.inputBuses.add(in);
        result.outputBuses.add(out);
        return result;
    };
    EXPECT_TRUE(processor.isBusesLayoutSupported(layout(mono, mono)));
    EXPECT_TRUE(processor.isBusesLayoutSupported(layout(stereo, stereo)));
    EXPECT_FALSE(processor.isBusesLayoutSupported(layout(mono, stereo)));
    EXPECT_FALSE(processor.isBusesLayoutSupported(layout(stereo, mono)));
    EXPECT_FALSE(processor.isBusesLayoutSupported(layout(quad, quad)));
}

TEST(AudioProcessor, StartsWithStereoBusesThreeParametersAndNoEngine)
{
    OrvendaleAudioProcessor processor;
    EXPECT_EQ(processor.getName(), juce::String("Tessivox"));
    EXPECT_EQ(processor.getTotalNumInputChannels(), 2);
    EXPECT_EQ(processor.getTotalNumOutputChannels(), 2);
    EXPECT_EQ(processor.getBus(true, 0)->getName(), juce::String("Input"));
    EXPECT_EQ(processor.getBus(false, 0)->getName(), juce::String("Output"));

    const auto& params = processor.getParameters();
    ASSERT_EQ(params.size(), 3);
    // The order matters as well as the names, since the parameters are compared by index.
    const char* ids[] = { "gain", "formant", "pitch" };
    for (int i = 0; i < 3; ++i)
        EXPECT_EQ(dynamic_cast<juce::AudioProcessorParameterWithID*>(params[i])->paramID, juce::String(ids[i]));
    EXPECT_EQ(processor.parameters.state.getType(), TessivoxValueTreeID);
    EXPECT_EQ(processor.invisibleValueTree.getNumChildren(), 6);

    // The block size has a usable value before any host has called prepare.
    EXPECT_EQ(processor.blockSize, 512);
    EXPECT_EQ(processor.gainDecibels.load(), 0.0f);
    EXPECT_EQ(processor.stateVersion->type.toString(), juce::String("Tessivox"));
    EXPECT_EQ(processor.stateVersion->version, 513);
    // The analyzer's ring and buffer are created by preparing, so callers must expect null until
    // then.
    EXPECT_EQ(processor.analyzerRing, nullptr);
    EXPECT_EQ(processor.getAnalyzerBuffer(), nullptr);
    EXPECT_FALSE(processor.acceptsMidi());
    EXPECT_EQ(processor.getNumPrograms(), 1);
    EXPECT_EQ(processor.getTailLengthSeconds(), 0.0);
}

TEST(AudioProcessor, DenormalsAreFlushedInsideTheBlockOnly)
{
    OrvendaleAudioProcessor processor;
    juce::AudioBuffer<float> buffer(2, 4);
    buffer.clear();
    // 1e-39 is below the smallest normal float, about 1.18e-38. At 0 dB the factor is 1, so the
    // sample would come back unchanged if denormals were not flushed.
    buffer.setSample(0, 0, 1e-39f);
    juce::MidiBuffer midi;
    processor.gainDecibels = 0.0f;
    processor.processBlock(buffer, midi);
    EXPECT_EQ(buffer.getSample(0, 0), 0.0f);
    // volatile forces the multiplication to happen at run time, under the floating-point mode left
    // after the block. A nonzero product shows that the caller's mode was restored.
    volatile float tiny = 1e-39f;
    EXPECT_NE(tiny * 1.0f, 0.0f);
}
} // namespace
