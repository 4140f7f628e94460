/*
 * Draws a spectrum line stretched to the levels of its own visible band, so the decibel range
 * handed in goes unused. The line can take two routes: drawSpectrum strokes a path, while
 * lineSpans and blendSpectrum turn it into column spans and blend those into the frame's pixels.
 * Both routes start from scaledToBand and colour from lineGradient, which keeps their results in
 * step. blendSpectrum keeps its table of shades between calls.
 */
#include "editor/CustomAnalyzerDrawer.h"

#include <algorithm>
#include <cmath>
#include <cstdint>

namespace
{
// The gradient's lookup table is indexed in 12-bit fixed point.
constexpr int scaleBits = 12;

// trunc(position) limited to 0..binCount; not-a-number reads as 0.
size_t binAt(float position, size_t binCount)
{
    // Written as a negation because comparisons with not-a-number are false, so such a position
    // leaves here along with zero and negative ones.
    if (!(position > 0.0f))
        return 0;
    // Must come before the cast: converting a float too large for size_t, such as the infinity a
    // sample rate of 0 leads to, is undefined.
    if (position >= static_cast<float>(binCount))
        return binCount;
    return std::min(static_cast<size_t>(position), binCount);
}
} // namespace

CustomAnalyzerDrawer::~CustomAnalyzerDrawer() = default;

CustomAnalyzerDrawer::Band CustomAnalyzerDrawer::bandOf(float sampleRate, FrequencyRange logFrequencyRange,
                                                        size_t binCount)
{
    const float nyquist = sampleRate * 0.5f;
    const float fLow = std::pow(10.0f, logFrequencyRange.low);
    const float fHigh = std::pow(10.0f, logFrequencyRange.high);
    const float bins = static_cast<float>(binCount);
    // At 48000 Hz with 1024 bins, a range of 2 to 3 means 100 to 1000 Hz: 1024 * 100 / 24000 =
    // 4.27 gives 4 and 1024 * 1000 / 24000 = 42.67 gives 42, so the band is bins 4 to 41.
    const size_t lowBin = binAt(bins * fLow / nyquist, binCount);
    const size_t highBin = binAt(bins * fHigh / nyquist, binCount);
    return { lowBin, std::max(lowBin, highBin) };
}

SpectrumLine<float> CustomAnalyzerDrawer::scaledToBand(const SpectrumLine<float>& line)
{
    // The smaller count keeps the loop below inside the buffer when line.binCount exceeds its
    // size.
    const size_t binCount = std::min(line.binCount, line.spectrum.size);
    const auto band = bandOf(line.sampleRate, line.logFrequencyRange, binCount);
    // An empty band has no levels: the line lies along the bottom, as for
    // a band of equal values.
    float lowest = 0.0f;
    float highest = 0.0f;
    if (band.lowBin < band.highBin)
    {
        // Starts from a real level, not 0: in a band wholly below 0 dB the highest would otherwise
        // stay at 0.
        lowest = highest = line.spectrum.data[band.lowBin];
        for (size_t i = band.lowBin + 1; i < band.highBin; ++i)
        {
            lowest = std::min(lowest, line.spectrum.data[i]);
            highest = std::max(highest, line.spectrum.data[i]);
        }
    }
    // Levels from -60 to -20 pass -60 and a span of 40. The flag marks a span of 0, which cannot
    // be divided by.
    return line.scaled(lowest, highest - lowest, lowest == highest);
}

void CustomAnalyzerDrawer::lineExtents(const SpectrumLine<float>& line, DecibelRange, LineStrips strips)
{
    pointExtents(scaledToBand(line), strips);
}

void CustomAnalyzerDrawer::drawSpectrum(float sampleRate,
                                        DecibelRange,
                                        FrequencyRange logFrequencyRange,
                                        const AlignedBuffer<float>& spectrum,
                                        size_t binCount,
                                        const LevelColourFunction& colourFunction,
                                        juce::Rectangle<float> bounds,
                                        juce::Graphics& g)
{
    const auto path = makeSpectrumPath(scaledToBand({ sampleRate, logFrequencyRange, spectrum, binCount, bounds }));
    g.setGradientFill(lineGradient(colourFunction, bounds));
    g.strokePath(path, lineStroke());
}

juce::ColourGradient CustomAnalyzerDrawer::lineGradient(const LevelColourFunction& colourFunction,
                                                        juce::Rectangle<float> bounds) const
{
    const juce::Colour edge = fullLevelColour(colourFunction);
    juce::ColourGradient gradient(edge, bounds.getX(), 0.0f, edge, bounds.getRight(), 0.0f, false);
    // The stops are shares of the width: with a fadeWidth of 0.3 and bounds 200 wide from x 0, the
    // line is white from 30 to 170.
    gradient.addColour(fadeWidth * 0.5f, juce::Colour(0xFFFFFFFFu));
    gradient.addColour(1.0f - fadeWidth * 0.5f, juce::Colour(0xFFFFFFFFu));
    return gradient;
}

bool CustomAnalyzerDrawer::lineSpans(const SpectrumLine<float>& line, DecibelRange, std::vector<ColumnSpan>& spans)
{
    spansOf(scaledToBand(line), spans);
    return true;
}

void CustomAnalyzerDrawer::blendSpectrum(const ColumnSpan* first, const ColumnSpan* last,
                                         juce::Rectangle<float> bounds, const LevelColourFunction& colourFunction,
                                         FramePixels frame, juce::Rectangle<int> area)
{
    if (area.isEmpty() || first == last)
        return;
    // The colours the renderer's horizontal gradient gives a pixel column.
    const auto edge = fullLevelColour(colourFunction);
    // gradientLast is -1 until the first table is built. The other tests cover what lineGradient
    // reads, so a new input there needs a test here and a stored copy below.
    if (gradientLast < 0 || bounds != gradientBounds || edge != gradientEdge || fadeWidth != gradientFade)
    {
        const auto gradient = lineGradient(colourFunction, bounds);
        juce::HeapBlock<juce::PixelARGB> gradientTable;
        gradientLast = gradient.createLookupTable({}, gradientTable) - 1;
        gradientShades.resize(static_cast<size_t>(gradientLast + 1));
        for (int i = 0; i <= gradientLast; ++i)
            gradientShades[static_cast<size_t>(i)] = shadesOf(juce::Colour(gradientTable[i].getUnpremultiplied()));
        const double span = static_cast<double>(gradient.point2.x - gradient.point1.x);
        // Table steps per pixel column in fixed point. For 300 entries over 100 pixels from x 10,
        // the scale is 299 * 4096 / 100 = 12247 and the start 122470; column 60 then reads (734820
        // - 122470) >> 12 = entry 149, the middle.
        gradientScale
            = juce::roundToInt(static_cast<double>(static_cast<std::int64_t>(gradientLast) << scaleBits) / span);
        gradientStart = juce::roundToInt(gradient.point1.x * static_cast<float>(gradientScale));
        gradientBounds = bounds;
        gradientEdge = edge;
        gradientFade = fadeWidth;
    }
    blendSpans(first, last, frame, area, [this](int column) -> const ColumnShades& {
        // Columns outside the bounds take the first or last entry, since a gradient holds its end
        // colours there.
        return gradientShades[static_cast<size_t>(
            juce::jlimit(0, gradientLast, (column * gradientScale - gradientStart) >> scaleBits))];
    });
}

void CustomAnalyzerDrawer::drawGrid(const std::vector<float>& frequencies,
                                    const std::vector<float>&,
                                    FrequencyRange logFrequencyRange,
                                    DecibelRange,
                                    juce::Graphics& g)
{
    const auto clip = g.getClipBounds();
    const float h = static_cast<float>(clip.getHeight());
    // Both stops are white, so only the alpha changes: with a height of 100 it is 0x7F down to y
    // 80 and reaches 0 at y 100.
    g.setGradientFill(juce::ColourGradient(juce::Colour(0x7FFFFFFFu), 0.0f, h - 20.0f, juce::Colour(0x00FFFFFFu),
                                           0.0f, h, false));
    drawFrequencyLines(frequencies, logFrequencyRange, clip, 0, g);
}
