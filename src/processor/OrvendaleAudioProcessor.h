#pragma once

#include "auxkit/AlignedBuffer.h"
#include "auxkit/WaveShaper.h"
#include "params/StateBlockGuards.h"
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
    // While rate and block size stay, the new engine fades in over the old
    // one's output once its histories are full, so the sound runs on.
    void rebuildEngine();

    // The Config window's close: rebuilds only when the engine built from
    // the current settings would differ from the running one.
    bool rebuildEngineIfChanged();

    // Measures the running engine's FFT plans (at once when they are known)
    // and, if that made new ones, keeps them in `planFile` and swaps in an
    // engine of the same settings built on them. Message thread, outside
    // every lock the audio thread takes; with a `planFile`, each rebuild asks
    // for it through a timer, a moment later.
    void measureEnginePlans();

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

    // Where measured FFT plans are kept between runs. Without one (a test,
    // a tool) nothing measures them after a rebuild: engines run on the
    // plans the process already has, estimated ones otherwise.
    juce::File planFile;

    // The engine being faded out after a rebuild, and the block it works on
    // (a copy of the input, one block long).
    std::unique_ptr<VoiceEngine> outgoingEngine;
    std::unique_ptr<AlignedBuffer<float>> fadeBuffer;
    // Samples of the new engine's output held back, then faded in.
    int fadeHold = 0, fadeLength = 0;
    int fadePosition = 0; // audio thread, under engineMutex
    std::atomic<bool> fadeDone { true };

private:
    struct BuiltSettings;
    class Housekeeping;

    BuiltSettings currentSettings();
    void replaceEngine(const BuiltSettings& settings, bool fadeFromRunning);
    void releaseOutgoingEngine();
    void runEngine(float* x, int n);

    std::unique_ptr<BuiltSettings> builtSettings;
    std::unique_ptr<Housekeeping> housekeeping;

    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR(OrvendaleAudioProcessor)
};
