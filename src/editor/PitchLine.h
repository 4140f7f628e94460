#pragma once

#include <juce_gui_basics/juce_gui_basics.h>

#include <mutex>

class OrvendaleAudioProcessor;

// A vertical line at the engine's latest f0, on the same log-f0 axis as the
// formant-shaping curve. Takes no clicks: they reach the panels beneath.
// Once a timer drives it through follow(), it repaints only the columns the
// line leaves and enters, and paints where the last follow() put it.
class PitchLine : public juce::Component
{
public:
    explicit PitchLine(OrvendaleAudioProcessor& processor);
    ~PitchLine() override;

    void paint(juce::Graphics& g) override;

    // Reads the engine's f0; when the line moved, repaints its old and new columns.
    void follow();

    // Where the line stands for f0 on lo..hi (log10 Hz) across a width;
    // false when there is no finite place.
    static bool linePosition(float f0, float lo, float hi, int width, int& x);

    OrvendaleAudioProcessor& processor;
    std::mutex mutex;

private:
    // Where the line stands now; false when it draws nothing.
    bool currentPosition(int& x) const;

    bool following = false;
    bool lineShown = false;
    int lineX = 0;

    JUCE_DECLARE_NON_COPYABLE(PitchLine)
};
