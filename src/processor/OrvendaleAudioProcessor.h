#pragma once

#include "auxkit/AlignedBuffer.h"
#include "auxkit/WaveShaper.h"
#include "params/ProcessorStateFormat.h"
#include "params/StateVersion.h"

#include <juce_audio_processors/juce_audio_processors.h>

#include <atomic>
#include <memory>
#include <mutex>
#include <vector>

class RingBuffer;
class VoiceEngine;

class OrvendaleAudioProcessor : public juce::AudioProcessor
{
public:
    // Editor parts that must let go of the engine while it is replaced.
    class ProcessorListener
    {
    public:
        virtual ~ProcessorListener() = default;
        virtual void beforeEngineRebuild() = 0;
        virtual void afterEngineRebuild() = 0;
    };

    OrvendaleAudioProcessor();
    ~OrvendaleAudioProcessor() override;

    const juce::String getName() const override;
    void prepareToPlay(double sampleRate, int samplesPerBlock) override;
    void releaseResources() override;
    void processBlock(juce::AudioBuffer<float>& buffer, juce::MidiBuffer& midi) override;
    using juce::AudioProcessor::processBlock; // the framework's double-precision block stays callable
    double getTailLengthSeconds() const override;
    bool acceptsMidi() const override;
    bool producesMidi() const override;
    bool isMidiEffect() const override;
    juce::AudioProcessorEditor* createEditor() override;
    bool hasEditor() const override;
    int getNumPrograms() override;
    int getCurrentProgram() override;
    void setCurrentProgram(int index) override;
    const juce::String getProgramName(int index) override;
    void changeProgramName(int index, const juce::String& name) override;
    void getStateInformation(juce::MemoryBlock& destination) override;
    void setStateInformation(const void* data, int sizeInBytes) override;
    // setStateInformation, saying what became of the block: anything but
    // restored leaves the whole state as it was.
    StateLoadResult restoreState(const void* data, int sizeInBytes);
    bool isBusesLayoutSupported(const BusesLayout& layouts) const override;

    // Replaces the engine and the analyzer buffers; message thread only.
    void rebuildEngine();

    // The analyzer ring unrolled oldest first; null before the first rebuild.
    const std::unique_ptr<AlignedBuffer<float>>& getAnalyzerBuffer();

    juce::AudioProcessorValueTreeState parameters;
    juce::ValueTree invisibleValueTree;
    std::mutex engineMutex;
    std::unique_ptr<AlignedBuffer<float>> analyzerBuffer;
    std::unique_ptr<RingBuffer> analyzerRing;
    std::unique_ptr<auxkit::WaveShaper<float>> waveShaper;
    std::unique_ptr<VoiceEngine> engine;
    std::vector<ProcessorListener*> listeners;
    int blockSize = 512;
    std::atomic<float> gainDecibels { 0.0f };
    std::unique_ptr<StateVersion> stateVersion;

private:
    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR(OrvendaleAudioProcessor)
};
