#pragma once

#include "editor/AnalyzerDrawer.h"

#include <cstddef>
#include <vector>

// The mini analyzer's look: the line scaled to the quietest and loudest bins
// of the visible band and fading out towards both ends, under a frequency
// grid that fades out towards the bottom; no decibel axis.
class CustomAnalyzerDrawer : public AnalyzerDrawer<float>
{
public:
    explicit CustomAnalyzerDrawer(float fadeWidth_ = 0.3f) : fadeWidth(fadeWidth_) {}
    ~CustomAnalyzerDrawer() override;

    void drawGrid(const std::vector<float>& frequencies,
                  const std::vector<float>& decibelOffsets,
                  FrequencyRange logFrequencyRange,
                  DecibelRange decibelRange,
                  juce::Graphics& g) override;

    void drawSpectrum(float sampleRate,
                      DecibelRange decibelRange,
                      FrequencyRange logFrequencyRange,
                      const AlignedBuffer<float>& spectrum,
                      size_t binCount,
                      const LevelColourFunction& colourFunction,
                      juce::Rectangle<float> bounds,
                      juce::Graphics& g) override;

    void lineExtents(const SpectrumLine<float>& line, DecibelRange decibelRange, LineStrips strips) override;

    bool lineSpans(const SpectrumLine<float>& line, DecibelRange decibelRange,
                   std::vector<ColumnSpan>& spans) override;

    // Each column in the colour the stroke's gradient has there.
    void blendSpectrum(const ColumnSpan* first, const ColumnSpan* last, juce::Rectangle<float> bounds,
                       const LevelColourFunction& colourFunction, FramePixels frame,
                       juce::Rectangle<int> area) override;

    struct Band
    {
        size_t lowBin;
        size_t highBin; // one past the last
    };

    // The bins of a log frequency range, clamped into 0..binCount: a range
    // above Nyquist, or a rate of 0, gives a short or empty band.
    static Band bandOf(float sampleRate, FrequencyRange logFrequencyRange, size_t binCount);

    // The quietest and loudest level of the band span the height.
    // The line on that scale.
    static SpectrumLine<float> scaledToBand(const SpectrumLine<float>& line);

    // The line's colour across bounds: the full level's colour at both
    // ends, white between the fades.
    juce::ColourGradient lineGradient(const LevelColourFunction& colourFunction, juce::Rectangle<float> bounds) const;

    // Share of the line's width over which it fades, half at each end.
    float fadeWidth;

private:
    // Each entry of the renderer's lookup table of lineGradient as the spans
    // blend it, made again only when the bounds or the colours change: a
    // frame blends many areas.
    std::vector<ColumnShades> gradientShades;
    int gradientLast = -1;
    int gradientScale = 0;
    int gradientStart = 0;
    juce::Rectangle<float> gradientBounds;
    juce::Colour gradientEdge;
    float gradientFade = 0.0f;
};
