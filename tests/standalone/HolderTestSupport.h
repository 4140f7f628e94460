/*
 * Lets tests run the standalone holder without a sound card or warning boxes. TestHolder builds
 * the real holder around a ProbeProcessor and closes the machine's audio device; a test then
 * passes a FakeDevice to the holder's start method and calls runCallback for each block. What the
 * processor received is read from probe(), what came out from lastOutputPeak, and the warnings
 * from a string list.
 */
#pragma once

#include "standalone/CustomStandalonePluginHolder.h"

#include <vector>

namespace holdertest
{
// Stereo in and out; its state is whatever bytes it was last given.
class ProbeProcessor : public juce::AudioProcessor
{
public:
    ProbeProcessor()
        : juce::AudioProcessor(BusesProperties()
                                   .withInput("Input", juce::AudioChannelSet::stereo(), true)
                                   .withOutput("Output", juce::AudioChannelSet::stereo(), true))
    {
        state.append("default", 7);
    }

    const juce::String getName() const override { return "Probe"; }
    void prepareToPlay(double, int) override {}
    void releaseResources() override {}
    using juce::AudioProcessor::processBlock;
    void processBlock(juce::AudioBuffer<float>& buffer, juce::MidiBuffer&) override
    {
        // Only the left input is measured, as an absolute peak: 0.5 means that the block arrived
        // as runCallback sent it, and 0 that it was silenced on the way.
        inputPeak = buffer.getMagnitude(0, 0, buffer.getNumSamples());
        ++blocks;
    }
    double getTailLengthSeconds() const override { return 0.0; }
    bool acceptsMidi() const override { return false; }
    bool producesMidi() const override { return false; }
    juce::AudioProcessorEditor* createEditor() override { return nullptr; }
    bool hasEditor() const override { return false; }
    int getNumPrograms() override { return 1; }
    int getCurrentProgram() override { return 0; }
    void setCurrentProgram(int) override {}
    const juce::String getProgramName(int) override { return {}; }
    void changeProgramName(int, const juce::String&) override {}
    void getStateInformation(juce::MemoryBlock& destination) override { destination = state; }
    void setStateInformation(const void* data, int size) override
    {
        state.replaceAll(data, static_cast<size_t>(size));
        ++restores;
    }

    juce::MemoryBlock state;
    int restores = 0;
    // Starts at -1, which no magnitude can be, so a test can tell "no block yet" from a silent
    // block, which gives 0.
    float inputPeak = -1.0f;
    int blocks = 0;
};

// Stands in for a sound card so that callbacks can be driven by hand.
class FakeDevice : public juce::AudioIODevice
{
public:
    FakeDevice() : juce::AudioIODevice("Fake", "Fake") {}
    juce::StringArray getOutputChannelNames() override { return { "L", "R" }; }
    juce::StringArray getInputChannelNames() override { return { "L", "R" }; }
    juce::Array<double> getAvailableSampleRates() override { return { 48000.0 }; }
    juce::Array<int> getAvailableBufferSizes() override { return { 256 }; }
    int getDefaultBufferSize() override { return 256; }
    juce::String open(const juce::BigInteger&, const juce::BigInteger&, double, int) override { return {}; }
    void close() override {}
    bool isOpen() override { return true; }
    // Does nothing with the callback passed in, so this device starts no audio thread and blocks
    // flow when a test calls for them.
    void start(juce::AudioIODeviceCallback*) override {}
    void stop() override {}
    bool isPlaying() override { return true; }
    juce::String getLastError() override { return {}; }
    int getCurrentBufferSizeSamples() override { return 256; }
    double getCurrentSampleRate() override { return 48000.0; }
    int getCurrentBitDepth() override { return 32; }
    // Binary 11: bits 0 and 1 are set, so both channels are active, matching the two names.
    juce::BigInteger getActiveOutputChannels() const override { return 3; }
    juce::BigInteger getActiveInputChannels() const override { return 3; }
    int getOutputLatencyInSamples() override { return 0; }
    int getInputLatencyInSamples() override { return 0; }
};

// Captures the warning boxes instead of opening them.
class TestHolder : public CustomStandalonePluginHolder
{
public:
    explicit TestHolder(juce::PropertySet* settingsToUse, NotificationHandle handle = {})
        : CustomStandalonePluginHolder(handle, settingsToUse, [] { return std::make_unique<ProbeProcessor>(); })
    {
        // Whatever the machine has, the tests drive the callbacks themselves.
        deviceManager.closeAudioDevice();
    }

    // The cast holds because the factory given to the base constructor makes nothing but a
    // ProbeProcessor.
    ProbeProcessor& probe() { return *static_cast<ProbeProcessor*>(processor.get()); }

    // One callback of the given size with every input sample at 0.5.
    void runCallback(int numSamples)
    {
        std::vector<float> inL(static_cast<size_t>(numSamples), 0.5f), inR = inL;
        // Filled with 1.0 so that a callback that never writes its output shows up as a peak of
        // 1.0 instead of passing for silence.
        std::vector<float> outL(static_cast<size_t>(numSamples), 1.0f), outR = outL;
        const float* inputs[] = { inL.data(), inR.data() };
        float* outputs[] = { outL.data(), outR.data() };
        audioDeviceIOCallbackWithContext(inputs, 2, outputs, 2, numSamples, {});
        lastOutputPeak = juce::FloatVectorOperations::findMaximum(outL.data(), numSamples);
    }

    juce::StringArray warnings;
    float lastOutputPeak = 0.0f;

protected:
    // While the base constructor runs, virtual calls still go to the base class's version, so only
    // warnings raised after that land in the list.
    void showWarning(const juce::String& title, const juce::String& message) override
    {
        warnings.add(title + " / " + message);
    }
};
} // namespace holdertest
