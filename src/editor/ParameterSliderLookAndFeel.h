#pragma once

#include <juce_gui_basics/juce_gui_basics.h>

#include <functional>
#include <mutex>

// A threshold slider that also shows the live quantity the threshold is
// compared with: a bar along the track from its start to the level (0..1,
// read at every paint), in `colour` while it stays below the thumb and in the
// complementary colour once it reaches it. Message thread only.
class ParameterSliderLookAndFeel : public juce::LookAndFeel_V4
{
public:
    ParameterSliderLookAndFeel(std::function<float()> levelToShow, juce::Colour belowThumbColour);
    ~ParameterSliderLookAndFeel() override;

    void drawLinearSlider(juce::Graphics& g, int x, int y, int width, int height, float sliderPos,
                          float minSliderPos, float maxSliderPos, juce::Slider::SliderStyle style,
                          juce::Slider& slider) override;

    // Red, green and blue each replaced by 255 minus its value; alpha kept.
    static juce::Colour complementOf(juce::Colour c);

    // The level as a paint reads it: 0 while the level function is busy.
    float readLevel();

    // Where the level bar of a horizontal slider may draw for a level: the
    // band of its track from the track's start to just past the bar's end,
    // in the slider's coordinates.
    static juce::Rectangle<int> levelBarArea(juce::Slider& slider, float level);

    const std::function<float()> levelFunction;
    const juce::Colour colour;
    const juce::Colour complementColour;

private:
    std::mutex mutex;
};
