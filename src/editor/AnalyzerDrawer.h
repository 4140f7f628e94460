#pragma once

#include "auxkit/AlignedBuffer.h"

#include <juce_gui_basics/juce_gui_basics.h>

#include <cstddef>
#include <functional>
#include <vector>

// The decibel axis, bottom to top.
struct DecibelRange
{
    float min;
    float max;
};

// A frequency axis in Hz, or its log10.
struct FrequencyRange
{
    float low;
    float high;
};

// Colour of the spectrum line for a level 0..1.
using LevelColourFunction = std::function<juce::Colour(float)>;

// Grid frequencies decade * multiplier inside the range (both ends
// inclusive), ascending; none when the range ends below 1 Hz.
std::vector<float> makeFrequencyGrid(FrequencyRange range, const std::vector<int>& multipliers);

// Offsets above range.min, 0, step, 2 step, ... below the range's span.
std::vector<float> makeDecibelGrid(DecibelRange range, float step);

// The integer pixel of a coordinate: false when it is not finite; far-off
// values are pulled in to a range where the conversion is defined and
// where they still lie outside any component.
bool toPixel(float coordinate, int& pixel);

// Text of a grid frequency: digits below 1000 Hz, thousands with "k" above.
juce::String frequencyLabel(float frequency);

// How a spectrum view draws its line and its grid; replaceable per view.
template <typename T>
class AnalyzerDrawer
{
public:
    virtual ~AnalyzerDrawer();

    // The grid over the whole clip area of g.
    virtual void drawGrid(const std::vector<float>& frequencies,
                          const std::vector<float>& decibelOffsets,
                          FrequencyRange logFrequencyRange,
                          DecibelRange decibelRange,
                          juce::Graphics& g);

    // The spectrum (bin i at i / (binCount - 1) of Nyquist) as one line.
    virtual void drawSpectrum(T sampleRate,
                              DecibelRange decibelRange,
                              FrequencyRange logFrequencyRange,
                              const AlignedBuffer<T>& spectrum,
                              size_t binCount,
                              const LevelColourFunction& colourFunction,
                              juce::Rectangle<float> bounds,
                              juce::Graphics& g);

    // Where the line drawSpectrum draws lies, strip by strip: for each strip
    // of stripWidth pixels from the left of bounds, the lowest and highest y
    // of its points (top > bottom for a strip without any). The strips hold
    // stripCount entries each.
    virtual void lineExtents(T sampleRate,
                             DecibelRange decibelRange,
                             FrequencyRange logFrequencyRange,
                             const AlignedBuffer<T>& spectrum,
                             size_t binCount,
                             juce::Rectangle<float> bounds,
                             int stripWidth,
                             float* tops,
                             float* bottoms,
                             size_t stripCount);

protected:
    // lineExtents for a line whose level maps as makeSpectrumPath's does.
    static void pointExtents(T sampleRate,
                             FrequencyRange logFrequencyRange,
                             const AlignedBuffer<T>& spectrum,
                             size_t binCount,
                             T offset,
                             T divisor,
                             bool flat,
                             juce::Rectangle<float> bounds,
                             int stripWidth,
                             float* tops,
                             float* bottoms,
                             size_t stripCount);

    // The line through the bins on the log frequency axis, with the level of
    // a value v at y = 1 - (v - offset) / divisor of the height (or at the
    // bottom when flat). Non-finite points are skipped; the line ends with
    // the first point on the right edge. Of the points in one pixel column
    // at most four are kept: the first, the lowest, the highest, the last.
    static juce::Path makeSpectrumPath(T sampleRate,
                                       FrequencyRange logFrequencyRange,
                                       const AlignedBuffer<T>& spectrum,
                                       size_t binCount,
                                       T offset,
                                       T divisor,
                                       bool flat,
                                       juce::Rectangle<float> bounds);

    // The same line as makeSpectrumPath stroked 2 pixels wide, drawn as a
    // few spans per pixel column, from where the stroke crosses four
    // verticals inside the column (round instead of mitered joints): no
    // edge table of a long outline, the cost of a stroke.
    void fillSpectrumColumns(T sampleRate,
                             FrequencyRange logFrequencyRange,
                             const AlignedBuffer<T>& spectrum,
                             size_t binCount,
                             T offset,
                             T divisor,
                             juce::Rectangle<float> bounds,
                             juce::Colour colour,
                             juce::Graphics& g);

    // The kept points of the spectrum line, in order (see makeSpectrumPath).
    template <typename Visit>
    static void forEachSpectrumPoint(T sampleRate,
                                     FrequencyRange logFrequencyRange,
                                     const AlignedBuffer<T>& spectrum,
                                     size_t binCount,
                                     T offset,
                                     T divisor,
                                     bool flat,
                                     juce::Rectangle<float> bounds,
                                     Visit&& visit);

    static juce::PathStrokeType lineStroke()
    {
        return juce::PathStrokeType(2.0f, juce::PathStrokeType::mitered, juce::PathStrokeType::butt);
    }

    // The colour of the line's full level: white when there is no function.
    static juce::Colour fullLevelColour(const LevelColourFunction& colourFunction)
    {
        return colourFunction ? colourFunction(1.0f) : juce::Colours::white;
    }

    // For each frequency a vertical line over the height of area (the log
    // axis spans its width), labelled just right of the line in a 20-pixel
    // row whose top is labelTop; in the current colour or fill.
    static void drawFrequencyLines(const std::vector<float>& frequencies,
                                   FrequencyRange logFrequencyRange,
                                   juce::Rectangle<int> area,
                                   int labelTop,
                                   juce::Graphics& g);

private:
    // Per pixel column, reused from frame to frame.
    std::vector<float> columnTops, columnBottoms;
};

extern template class AnalyzerDrawer<float>;
