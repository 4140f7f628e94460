#pragma once

// The rebuild's helpers inside the processor; included by its sources only.

#include "processor/EngineSettings.h"
#include "processor/OrvendaleAudioProcessor.h"

// What an engine is built from, besides the live pitch and formant factors.
struct OrvendaleAudioProcessor::BuiltSettings
{
    EngineSettings engine;
    int peakCountLimit = 0;
    float gateDecibels = 0.0f;

    bool buildsTheSameAs(const BuiltSettings& o) const
    {
        const auto& a = engine;
        const auto& b = o.engine;
        return a.lowLatency == b.lowLatency && a.blockSize == b.blockSize && a.hopSize == b.hopSize
               && a.upsamplingStages == b.upsamplingStages && a.fftOrder == b.fftOrder
               && a.fftOrderExtra == b.fftOrderExtra && a.minF0 == b.minF0 && a.maxF0 == b.maxF0
               && a.sampleRate == b.sampleRate && peakCountLimit == o.peakCountLimit
               && gateDecibels == o.gateDecibels;
    }
};

// Message-thread chores after a rebuild: letting go of the faded-out engine,
// and, for a processor that keeps its plans in a file, measuring them a
// moment later, once the new engine plays.
class OrvendaleAudioProcessor::Housekeeping : public juce::Timer
{
public:
    explicit Housekeeping(OrvendaleAudioProcessor& p) : processor(p) {}

    void schedule(bool measure)
    {
        if (measure)
        {
            measureAt = juce::Time::getMillisecondCounter() + measureDelayMs;
            measurePending = true;
        }
        startTimer(50);
    }

    void timerCallback() override
    {
        if (processor.outgoingEngine != nullptr && processor.fadeDone.load(std::memory_order_relaxed))
            processor.releaseOutgoingEngine();
        if (measurePending && juce::Time::getMillisecondCounter() >= measureAt)
        {
            measurePending = false;
            processor.measureEnginePlans();
        }
        if (!measurePending && processor.outgoingEngine == nullptr)
            stopTimer();
    }

private:
    // Long enough for the window to show and the device to settle first.
    static constexpr juce::uint32 measureDelayMs = 300;

    OrvendaleAudioProcessor& processor;
    bool measurePending = false;
    juce::uint32 measureAt = 0;
};

