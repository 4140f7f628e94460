#pragma once

#include <juce_gui_basics/juce_gui_basics.h>

#include <mutex>

class OrvendaleAudioProcessor;

// A vertical line at the engine's latest f0, on the same log-f0 axis as the
// formant-shaping curve. Takes no clicks: they reach the panels beneath.
class PitchLine : public juce::Component
{
public:
    explicit PitchLine(OrvendaleAudioProcessor& processor);
    ~PitchLine() override;

    void paint(juce::Graphics& g) override;

    // Where the line stands for f0 on lo..hi (log10 Hz) across a width;
    // false when there is no finite place.
    static bool linePosition(float f0, float lo, float hi, int width, int& x);

    OrvendaleAudioProcessor& processor;
    std::mutex mutex;

private:
    JUCE_DECLARE_NON_COPYABLE(PitchLine)
};
