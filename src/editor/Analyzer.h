#pragma once

#include "auxkit/AlignedBuffer.h"
#include "dsp/PowerSpectrum.h"
#include "dsp/RingBuffer.h"
#include "editor/AnalyzerDrawer.h"
#include "auxkit/WindowVisibility.h"

#include <juce_gui_basics/juce_gui_basics.h>

#include <functional>
#include <memory>
#include <mutex>
#include <vector>

// A host's sample rate as the analyzers take it: truncated, and 0 unless
// finite and within the rates an engine is built for.
int analyzerSampleRate(double rate);

// A spectrum view: the owner pushes the newest input samples; every 16 ms the
// newest window of them becomes a decibel spectrum, drawn as a line over a
// log frequency axis under a frequency and a decibel grid. The drawer decides
// what line and grid look like. Repaints only when the spectrum changed, and
// draws the grid from an image made once per size, axis and drawer, so a
// repaint of part of the view shows the same grid. Message thread only.
class Analyzer : public juce::Component, public juce::Timer
{
public:
    Analyzer(int windowOrder, int fftOrder, FrequencyRange frequencyRange, int sampleRate);
    ~Analyzer() override;

    void paint(juce::Graphics& g) override;
    void resized() override;
    void timerCallback() override;

    // The first count values of source; of more than the ring holds only the newest stay.
    void pushSamples(const AlignedBuffer<float>& source, int count);

    void setFrequencyRange(FrequencyRange range);
    void setDecibelRange(DecibelRange range);
    void setColourFunction(LevelColourFunction function);
    void setDrawer(std::unique_ptr<AnalyzerDrawer<float>> newDrawer);

    // The spectrum of `samples` into `spectrum`, in decibels: the bins up to
    // just past the top of the frequency range, which are all that is drawn
    // of it; the bins above read minus infinity.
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
    // The bins computeSpectrum computes.
    int drawnBins = 0;
    std::unique_ptr<AnalyzerDrawer<float>> drawer;
    // Held by a tick while it recomputes the spectrum.
    std::mutex mutex;
    // Called at the start of every tick that does its work: an owner that
    // feeds the view from elsewhere than a timer of its own does it here.
    std::function<void()> beforeTick;
    // When set and the view is opaque, it paints all of its bounds in this
    // colour under the line and grid; otherwise it is transparent.
    std::function<juce::Colour()> background;

    // A vertical 2-pixel line at x behind the spectrum and the grid, or none;
    // repaints its old and new columns when it moves.
    void setMarker(bool shown, float x, juce::Colour colour);

private:
    void drawLineAndGrid(juce::Graphics& g);
    void drawGrid(juce::Graphics& g);
    void makeGridImage(const juce::Font& font);
    void drawMarker(juce::Graphics& g) const;
    SpectrumLine<float> currentLine() const;

    // An opaque view whose drawer blends its line into pixels keeps its
    // frame: background and grid composited once into underImage, and per
    // paint only the areas repainted since are rebuilt from it. False when
    // the drawer cannot.
    bool paintKeptFrame(juce::Graphics& g);
    void rebuildFrame(juce::Rectangle<int> area);
    // area made in target, where the view's (0, 0) lies at offset.
    void rebuildInto(juce::Image& target, juce::Point<int> offset, juce::Rectangle<int> area);
    // area made in pixels, which hold it and nothing else.
    void rebuild(const juce::Image::BitmapData& pixels, juce::Rectangle<int> area);
    // Whether areas were made in a window's pixels and not in the kept frame.
    bool frameBehind = false;
    // repaint(area), and the kept frame rebuilt there before it is drawn.
    void invalidate(juce::Rectangle<int> area);
    void invalidateAll();

    // The ring as the tick reads it, before it becomes `samples`: unchanged
    // input leaves the spectrum and the picture as they are.
    AlignedBuffer<float> incoming;
    bool computed = false;
    // Repaints where the line was or now is: strips of stripWidth pixels
    // for a line drawn through a Graphics, the spans' own rows for a kept frame.
    void repaintLine();

    // Drawn through a Graphics: per strip of stripWidth pixels, where the
    // line lies now and where it was last drawn (top > bottom: nowhere, or
    // not known).
    std::vector<float> lineTops, lineBottoms, shownTops, shownBottoms;
    bool lineShown = false;
    // Kept frames: the line's spans (whether they are the current
    // spectrum's), and per pixel column the rows they write now and wrote
    // when last drawn.
    std::vector<ColumnSpan> spans;
    std::vector<size_t> spanStarts;
    bool spansCurrent = false;
    struct ColumnRows
    {
        // Written by the spans (top >= bottom: none), and wholly covered.
        int top = 0, bottom = 0, solidTop = 0, solidBottom = 0;
    };
    std::vector<ColumnRows> newRows, shownRows;
    std::vector<juce::Range<int>> upperBands, lowerBands;
    bool currentSpans();
    void repaintSpans();
    // The rows each column's spans write.
    void spanRows(std::vector<ColumnRows>& rows) const;
    juce::Image gridImage;
    // An opaque view is drawn here first.
    juce::Image frameImage;
    // The parts of gridImage that hold any of the grid; only they are drawn.
    std::vector<juce::Rectangle<int>> gridTiles;
    juce::Image underImage;
    juce::Colour underColour;
    // Where underImage is not the plain ground colour: row y's runs of
    // columns are underRuns[underRowStarts[y] .. underRowStarts[y + 1]), their
    // pixels one after the other in underRunPixels.
    juce::PixelRGB underGround;
    struct UnderRun
    {
        juce::Range<int> columns;
        size_t firstPixel;
    };
    std::vector<UnderRun> underRuns;
    std::vector<juce::PixelRGB> underRunPixels;
    std::vector<size_t> underRowStarts;
    void findUnderRuns();
    static constexpr size_t mostPendingAreas = 192;
    juce::Rectangle<int> pendingAreas[mostPendingAreas];
    size_t pendingCount = 0;
    bool pendingAll = true;
    // Whether the last paint drew from the kept frame.
    bool framesKept = false;
    bool markerShown = false;
    float markerX = 0.0f;
    juce::Colour markerColour;
    // The columns a marker's 2-pixel line at x and its anti-aliased edges lie in.
    juce::Rectangle<int> markerColumn(float x) const;
    const juce::Image& composedMarkerColumn();
    juce::Image markerImage, markerRow, markerImageGrid, markerGrid;
    int markerGridLeft = 0;
    float markerImageX = 0.0f;
    juce::Colour markerImageColour, markerImageGround;

    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR(Analyzer)
};
