#pragma once

// What the analyzer and window tests share: painting into images and reading
// pixels, besides the real-window helpers of every window test.

#include "support/WindowTestSupport.h"

#include <juce_gui_basics/juce_gui_basics.h>
#include <gtest/gtest.h>

#include <cmath>
#include <cstdlib>
#include <vector>

namespace analyzertest
{

// A component painted whole (children included) over an opaque background.
inline juce::Image paintOver(juce::Component& component, juce::Colour background = juce::Colours::black)
{
    juce::Image image(juce::Image::ARGB, std::max(1, component.getWidth()), std::max(1, component.getHeight()), true);
    juce::Graphics g(image);
    g.fillAll(background);
    component.paintEntireComponent(g, false);
    return image;
}

inline int brightness(juce::Colour c) { return std::max({ c.getRed(), c.getGreen(), c.getBlue() }); }

// Topmost row of a column whose brightness reaches the threshold; -1 when none.
inline int topmostBright(const juce::Image& image, int x, int threshold)
{
    for (int y = 0; y < image.getHeight(); ++y)
        if (brightness(image.getPixelAt(x, y)) >= threshold)
            return y;
    return -1;
}

inline int countBright(const juce::Image& image, int threshold)
{
    int n = 0;
    for (int y = 0; y < image.getHeight(); ++y)
        for (int x = 0; x < image.getWidth(); ++x)
            if (brightness(image.getPixelAt(x, y)) >= threshold)
                ++n;
    return n;
}

// Pixels that differ between two images of the same size.
inline int countDiffering(const juce::Image& a, const juce::Image& b)
{
    int n = 0;
    for (int y = 0; y < a.getHeight(); ++y)
        for (int x = 0; x < a.getWidth(); ++x)
            n += a.getPixelAt(x, y) != b.getPixelAt(x, y) ? 1 : 0;
    return n;
}

inline bool near(juce::Colour a, juce::Colour b, int tolerance)
{
    return std::abs(a.getRed() - b.getRed()) <= tolerance && std::abs(a.getGreen() - b.getGreen()) <= tolerance
           && std::abs(a.getBlue() - b.getBlue()) <= tolerance;
}

inline std::vector<float> sine(double frequency, double sampleRate, int length, float amplitude)
{
    std::vector<float> x(static_cast<size_t>(length));
    for (int i = 0; i < length; ++i)
        x[static_cast<size_t>(i)] = amplitude * static_cast<float>(std::sin(2.0 * M_PI * frequency * i / sampleRate));
    return x;
}

} // namespace analyzertest
