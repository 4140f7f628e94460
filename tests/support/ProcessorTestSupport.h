#pragma once

// Driving the processor from tests: settings and parameters as the editor
// writes them, a signal run through processBlock in blocks, and an audio
// thread that keeps running blocks of a voice while a test works elsewhere.

#include "dsp/VoiceEngine.h"
#include "params/ParameterTable.h"
#include "processor/OrvendaleAudioProcessor.h"

#include <juce_audio_processors/juce_audio_processors.h>

#include <algorithm>
#include <atomic>
#include <chrono>
#include <cmath>
#include <mutex>
#include <string>
#include <thread>
#include <utility>
#include <vector>

namespace processortest
{
// Stereo in and out, as the stand-alone program runs it.
inline void prepare(juce::AudioProcessor& processor, double rate, int block)
{
    processor.setPlayConfigDetails(2, 2, rate, block);
    processor.prepareToPlay(rate, block);
}

// A value of the settings tree (quality, low-latency mode, ...); read at the next rebuild.
inline void setSetting(OrvendaleAudioProcessor& processor, const juce::Identifier& id, const juce::var& value)
{
    processor.invisibleValueTree.getChildWithName(id).setProperty(param, value, nullptr);
}

inline void setParameter(OrvendaleAudioProcessor& processor, const std::string& id, float value)
{
    auto* parameter = processor.parameters.getParameter(juce::String(id));
    parameter->setValueNotifyingHost(parameter->convertTo0to1(value));
}

// Node heights follow the formant slider: a flat curve at 1 - proportion.
inline void setFlatCurve(OrvendaleAudioProcessor& processor, float height)
{
    {
        auto& state = processor.waveShaper->getPImpl();
        std::lock_guard<std::mutex> lock(state.mutex);
        for (auto& node : state.nodes)
            node->point.y = height;
    }
    processor.waveShaper->update();
}

// Waits for the curve's worker to finish its table; false when it did not in time.
inline bool waitForIdleTable(OrvendaleAudioProcessor& processor, int milliseconds = 10000)
{
    auto& table = processor.waveShaper->getPImpl().table;
    for (int i = 0; i < milliseconds && !table.idle.load(); ++i)
        std::this_thread::sleep_for(std::chrono::milliseconds(1));
    return table.idle.load();
}

// Puts consecutive stretches of a signal into a block-sized buffer, the same
// on both channels (a mono microphone; the processor reads the first).
class BlockFeed
{
public:
    BlockFeed(const std::vector<float>& signal, int blockSize) : input(signal), block(blockSize), buffer(2, blockSize) {}

    // Loads the block at `position`; false when the signal has no whole block left there.
    bool load(size_t position)
    {
        if (position + static_cast<size_t>(block) > input.size())
            return false;
        for (int channel = 0; channel < buffer.getNumChannels(); ++channel)
            buffer.copyFrom(channel, 0, input.data() + position, block);
        return true;
    }

    // Loads the block at `position` of the signal repeated end to end, so a
    // voice of whole periods loops without a jump.
    void loadLooped(size_t position)
    {
        for (int done = 0; done < block;)
        {
            const size_t at = (position + static_cast<size_t>(done)) % input.size();
            const int n = static_cast<int>(std::min(static_cast<size_t>(block - done), input.size() - at));
            for (int channel = 0; channel < buffer.getNumChannels(); ++channel)
                buffer.copyFrom(channel, done, input.data() + at, n);
            done += n;
        }
    }

    void process(juce::AudioProcessor& processor) { processor.processBlock(buffer, midi); }

    const std::vector<float>& input;
    const int block;
    juce::AudioBuffer<float> buffer;
    juce::MidiBuffer midi;
};

// Runs the whole blocks of `input` through processBlock and returns the first
// output channel (a last partial block stays silent). `aroundBlock(process)`
// is called for every block and must call `process()` once: a test wraps it
// to watch what processBlock does.
template <typename AroundBlock>
std::vector<float> render(juce::AudioProcessor& processor, const std::vector<float>& input, int block,
                          AroundBlock&& aroundBlock)
{
    std::vector<float> output(input.size(), 0.0f);
    BlockFeed feed(input, block);
    for (size_t position = 0; feed.load(position); position += static_cast<size_t>(block))
    {
        aroundBlock([&] { feed.process(processor); });
        const float* out = feed.buffer.getReadPointer(0);
        std::copy(out, out + block, output.begin() + static_cast<long>(position));
    }
    return output;
}

inline std::vector<float> render(juce::AudioProcessor& processor, const std::vector<float>& input, int block)
{
    return render(processor, input, block, [](auto&& process) { process(); });
}

// An audio thread that runs processBlock on a voice, looped seamlessly, from
// construction until stop(), counting the blocks and watching that every
// output sample is finite.
class AudioThread
{
public:
    AudioThread(juce::AudioProcessor& p, std::vector<float> v, int blockSize)
        : processor(p), voice(std::move(v)), block(blockSize), thread([this] { run(); })
    {
    }

    ~AudioThread() { stop(); }

    void stop()
    {
        running = false;
        if (thread.joinable())
            thread.join();
    }

    int blocks() const { return blockCount.load(); }
    bool outputFinite() const { return finite.load(); }

    // Yields until `count` more blocks have run.
    void waitForMoreBlocks(int count) const
    {
        const int target = blocks() + count;
        while (blocks() < target)
            std::this_thread::yield();
    }

private:
    void run()
    {
        BlockFeed feed(voice, block);
        size_t position = 0;
        while (running.load())
        {
            feed.loadLooped(position);
            position = (position + static_cast<size_t>(block)) % voice.size();
            feed.process(processor);
            for (int channel = 0; channel < feed.buffer.getNumChannels(); ++channel)
                for (int i = 0; i < block; ++i)
                    if (!std::isfinite(feed.buffer.getSample(channel, i)))
                        finite = false;
            ++blockCount;
        }
    }

    juce::AudioProcessor& processor;
    const std::vector<float> voice;
    const int block;
    std::atomic<bool> running { true };
    std::atomic<int> blockCount { 0 };
    std::atomic<bool> finite { true };
    std::thread thread; // last: starts once the rest is set up
};

// Counts the engine rebuilds it sees while it exists.
struct RebuildCounter : OrvendaleAudioProcessor::ProcessorListener
{
    explicit RebuildCounter(OrvendaleAudioProcessor& p) : processor(p) { processor.listeners.push_back(this); }
    ~RebuildCounter() override
    {
        auto& l = processor.listeners;
        l.erase(std::find(l.begin(), l.end(), this));
    }
    void beforeEngineRebuild() override { ++rebuilds; }
    void afterEngineRebuild() override {}
    OrvendaleAudioProcessor& processor;
    int rebuilds = 0;
};
} // namespace processortest
