#pragma once

#include "auxkit/AlignedBuffer.h"
#include "dsp/PowerSpectrum.h"
#include "dsp/RingBuffer.h"
#include "editor/AnalyzerDrawer.h"

#include <juce_gui_basics/juce_gui_basics.h>

#include <memory>
#include <mutex>

// A host's sample rate as the analyzers take it: truncated, and 0 unless
// finite and within the rates an engine is built for.
int analyzerSampleRate(double rate);

// A spectrum view: the owner pushes the newest input samples; every 16 ms the
// newest window of them becomes a decibel spectrum, drawn as a line over a
// log frequency axis under a frequency and a decibel grid. The drawer decides
// what line and grid look like. Message thread only.
class Analyzer : public juce::Component, public juce::Timer
{
public:
    Analyzer(int windowOrder, int fftOrder, FrequencyRange frequencyRange, int sampleRate);
    ~Analyzer() override;

    void paint(juce::Graphics& g) override;
    void timerCallback() override;

    // The first count values of source; of more than the ring holds only the newest stay.
    void pushSamples(const AlignedBuffer<float>& source, int count);

    void setFrequencyRange(FrequencyRange range);
    void setDecibelRange(DecibelRange range);
    void setColourFunction(LevelColourFunction function);
    void setDrawer(std::unique_ptr<AnalyzerDrawer<float>> newDrawer);

    // The spectrum of `samples` into `spectrum`, in decibels.
    void computeSpectrum();

    const int windowOrder;
    const int fftOrder;
    const int windowSize;
    const int fftSize;
    const int sampleRate;
    RingBuffer ring;
    AlignedBuffer<float> samples;
    AlignedBuffer<float> spectrum;
    PowerSpectrum powerSpectrum;
    DecibelRange decibelRange { -60.0f, -20.0f };
    FrequencyRange frequencyRange {};
    FrequencyRange logFrequencyRange {};
    LevelColourFunction colourFunction;
    std::unique_ptr<AnalyzerDrawer<float>> drawer;
    // Held by a tick while it recomputes the spectrum.
    std::mutex mutex;

private:
    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR(Analyzer)
};
