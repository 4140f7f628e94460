#pragma once

#include "AnalyzerTestSupport.h"

#include <juce_gui_basics/juce_gui_basics.h>

#include <cstdlib>

// Counts the property changes a node reports.
struct PropertyChangeCounter : juce::ValueTree::Listener
{
    explicit PropertyChangeCounter(juce::ValueTree node) : tree(std::move(node)) { tree.addListener(this); }
    ~PropertyChangeCounter() override { tree.removeListener(this); }
    void valueTreePropertyChanged(juce::ValueTree&, const juce::Identifier&) override { ++count; }

    juce::ValueTree tree;
    int count = 0;
};

// Counts a slider's value notifications.
struct SliderChangeCounter : juce::Slider::Listener
{
    explicit SliderChangeCounter(juce::Slider& s) : slider(s) { slider.addListener(this); }
    ~SliderChangeCounter() override { slider.removeListener(this); }
    void sliderValueChanged(juce::Slider*) override { ++count; }

    juce::Slider& slider;
    int count = 0;
};

// Rightmost x in [xBegin, xEnd) of row y whose pixel is close to the colour;
// -1 when there is none.
inline int lastPixelOf(const juce::Image& image, int y, juce::Colour colour, int xBegin, int xEnd)
{
    auto close = [&](juce::Colour c) {
        return std::abs(c.getRed() - colour.getRed()) + std::abs(c.getGreen() - colour.getGreen())
                   + std::abs(c.getBlue() - colour.getBlue())
               < 40;
    };
    for (int x = xEnd - 1; x >= xBegin; --x)
        if (close(image.getPixelAt(x, y)))
            return x;
    return -1;
}

// The same down column x: the topmost y in [yBegin, yEnd); -1 when there is none.
inline int firstRowOf(const juce::Image& image, int x, juce::Colour colour, int yBegin, int yEnd)
{
    for (int y = yBegin; y < yEnd; ++y)
    {
        const auto c = image.getPixelAt(x, y);
        if (std::abs(c.getRed() - colour.getRed()) + std::abs(c.getGreen() - colour.getGreen())
                + std::abs(c.getBlue() - colour.getBlue())
            < 40)
            return y;
    }
    return -1;
}
