#pragma once

#include "auxkit/AlignedBuffer.h"

#include <juce_gui_basics/juce_gui_basics.h>

#include <array>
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

// One spectrum line: the bins (bin i at i / (binCount - 1) of Nyquist) on
// the log frequency axis across bounds, a level v at y = 1 - (v - offset) /
// divisor of the height, or along the bottom when flat.
template <typename T>
struct SpectrumLine
{
    T sampleRate;
    FrequencyRange logFrequencyRange;
    const AlignedBuffer<T>& spectrum;
    size_t binCount;
    juce::Rectangle<float> bounds;
    T offset = 0;
    T divisor = 1;
    bool flat = false;

    SpectrumLine scaled(T newOffset, T newDivisor, bool newFlat = false) const
    {
        return { sampleRate, logFrequencyRange, spectrum, binCount, bounds, newOffset, newDivisor, newFlat };
    }
};

// Where a line lies, strip by strip: for each strip of `width` pixels from
// the left of the line's bounds, the lowest and highest y of its points
// (top > bottom for a strip without any); `count` entries each.
struct LineStrips
{
    int width;
    float* tops;
    float* bottoms;
    size_t count;
};

// The rows a span covers as the software renderer fills a one-pixel-wide
// rectangle: edges in 1/256 pixel, row top partly (topAlpha of 256) unless
// topAlpha is 0, rows fullTop..fullBottom - 1 wholly, row fullBottom partly
// (bottomAlpha) unless bottomAlpha is 0.
struct SpanRows
{
    int top = 0;
    int topAlpha = 0;
    int fullTop = 0;
    int fullBottom = 0;
    int bottomAlpha = 0;

    // One past the last row it writes.
    int end() const { return fullBottom + (bottomAlpha != 0 ? 1 : 0); }
};

inline SpanRows spanRowsOf(float top, float bottom)
{
    const int t = juce::roundToInt(256.0f * top);
    const int b = juce::roundToInt(256.0f * bottom);
    SpanRows rows;
    rows.top = t >> 8;
    if (rows.top == (b >> 8))
    {
        rows.topAlpha = b - t;
        rows.fullTop = rows.fullBottom = rows.top + 1;
    }
    else
    {
        rows.topAlpha = (t & 255) == 0 ? 0 : 255 - (t & 255);
        rows.fullTop = (t & 255) == 0 ? rows.top : rows.top + 1;
        rows.bottomAlpha = b & 255;
        rows.fullBottom = b >> 8;
    }
    return rows;
}

// A piece of a line in one pixel column, covering of the column's samples
// across its width: the rows spanRowsOf gives for its top and bottom, worked
// out once for the frame's several readers.
struct ColumnSpan
{
    int column;
    int covering;
    SpanRows rows;
};

// Opaque pixels (RGB, or ARGB at full alpha) that hold what lies under a
// line: the background colour `ground` with the grid (`grid`, ARGB of the
// view's size, alone) composited over it. The first of `pixels` is the view's
// point `origin`.
struct FramePixels
{
    const juce::Image::BitmapData& pixels;
    const juce::Image::BitmapData& grid;
    juce::Colour ground;
    juce::Point<int> origin {};
};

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

    // Where the line that drawSpectrum draws for these bins lies (the line's
    // own scale is the drawer's; the one given is ignored).
    virtual void lineExtents(const SpectrumLine<T>& line, DecibelRange decibelRange, LineStrips strips);

    // The line drawSpectrum draws (its own scale, as for lineExtents) as
    // spans, column by column from the left, into spans (whose capacity the
    // caller keeps: one line needs at most spansPerColumn per column of its
    // bounds and two beside them). False, with spans empty, for a drawer that
    // draws only through a Graphics.
    virtual bool lineSpans(const SpectrumLine<T>& line, DecibelRange decibelRange, std::vector<ColumnSpan>& spans);

    // Spans from lineSpans (first..last - 1, in their order) for a line
    // across bounds, blended straight into the frame inside area, under the
    // grid: the pixels that drawSpectrum and then drawGrid give there.
    virtual void blendSpectrum(const ColumnSpan* first,
                               const ColumnSpan* last,
                               juce::Rectangle<float> bounds,
                               const LevelColourFunction& colourFunction,
                               FramePixels frame,
                               juce::Rectangle<int> area);

    static constexpr int samplesPerColumn = 4;
    // Between the edges of four crossings.
    static constexpr int spansPerColumn = 2 * samplesPerColumn - 1;

protected:
    // lineExtents for a line drawn on the given line's scale.
    static void pointExtents(const SpectrumLine<T>& line, LineStrips strips);

    // The line through the bins. Non-finite points are skipped; the line
    // ends with the first point on the right edge. Of the points in one
    // pixel column at most four are kept: the first, the lowest, the
    // highest, the last.
    static juce::Path makeSpectrumPath(const SpectrumLine<T>& line);

    // The same line as makeSpectrumPath stroked 2 pixels wide, drawn as a
    // few spans per pixel column, from where the stroke crosses four
    // verticals inside the column (round instead of mitered joints): no
    // edge table of a long outline, the cost of a stroke.
    void fillSpectrumColumns(const SpectrumLine<T>& line, juce::Colour colour, juce::Graphics& g);

    // The spans fillSpectrumColumns fills in columns firstColumn..endColumn - 1:
    // visit(column, top, bottom, covering), covering of samplesPerColumn.
    template <typename Visit>
    void forEachSpectrumSpan(const SpectrumLine<T>& line, int firstColumn, int endColumn, Visit&& visit);

    // A colour as the spans of a column blend it: shade[k] at k of
    // samplesPerColumn covered, and whether it is white (white and the grid's
    // white blend the same in either order).
    struct ColumnShades
    {
        std::array<juce::PixelARGB, samplesPerColumn + 1> shade {};
        bool white = false;
    };
    static ColumnShades shadesOf(juce::Colour colour);

    // The spans of a line blended into an area of the frame, those of a
    // column in shadesOfColumn(column), which stays valid for the call.
    void blendSpans(const ColumnSpan* first, const ColumnSpan* last, FramePixels frame, juce::Rectangle<int> area,
                    const std::function<const ColumnShades&(int)>& shadesOfColumn);

    // lineSpans of a line on its own scale.
    void spansOf(const SpectrumLine<T>& line, std::vector<ColumnSpan>& spans);

    // The kept points of the spectrum line, in order (see makeSpectrumPath).
    template <typename Visit>
    static void forEachSpectrumPoint(const SpectrumLine<T>& line, Visit&& visit);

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

    // forEachSpectrumPoint with each bin's place on the axis computed once
    // per axis: the same points.
    template <typename Visit>
    void forEachKeptSpectrumPoint(const SpectrumLine<T>& line, Visit&& visit);
    std::vector<T> binPositions;
    T positionsRate = 0;
    FrequencyRange positionsRange {};
};

extern template class AnalyzerDrawer<float>;
