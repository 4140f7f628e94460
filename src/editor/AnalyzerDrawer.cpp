#include "editor/AnalyzerDrawer.h"

#include <algorithm>
#include <cmath>
#include <cstdint>

std::vector<float> makeFrequencyGrid(FrequencyRange range, const std::vector<int>& multipliers)
{
    std::vector<float> grid;
    if (!(range.high >= 1.0f))
        return grid;
    // Beyond 10^15 Hz the decade would overflow; no axis reaches that far.
    constexpr std::int64_t lastDecade = 1000000000000000;
    std::int64_t decade = 1;
    do
    {
        for (const int m : multipliers)
        {
            const float c = static_cast<float>(decade) * static_cast<float>(m);
            if (range.low <= c && c <= range.high)
                grid.push_back(c);
        }
        decade *= 10;
    } while (static_cast<float>(decade) <= range.high && decade <= lastDecade);
    return grid;
}

std::vector<float> makeDecibelGrid(DecibelRange range, float step)
{
    std::vector<float> offsets;
    const float span = range.max - range.min;
    // A step that never reaches the span would never end the list.
    if (!(step > 0.0f) || !std::isfinite(span) || !std::isfinite(step))
        return offsets;
    // A span of millions of steps is no axis anyone reads; the bound keeps k an int.
    constexpr int mostLines = 100000;
    for (int k = 0; k < mostLines && static_cast<float>(k) * step < span; ++k)
        offsets.push_back(static_cast<float>(k) * step);
    return offsets;
}

bool toPixel(float coordinate, int& pixel)
{
    if (!std::isfinite(coordinate))
        return false;
    constexpr float limit = 1.0e7f;
    pixel = static_cast<int>(std::clamp(coordinate, -limit, limit));
    return true;
}

juce::String frequencyLabel(float frequency)
{
    // Grid frequencies are whole numbers well inside the int64 range.
    if (!std::isfinite(frequency) || std::abs(frequency) >= 9.0e18f)
        return {};
    const auto n = static_cast<std::int64_t>(frequency);
    if (n < 1000)
        return juce::String(n);
    return juce::String(n / 1000) + "k";
}

template <typename T>
AnalyzerDrawer<T>::~AnalyzerDrawer() = default;

template <typename T>
void AnalyzerDrawer<T>::drawFrequencyLines(const std::vector<float>& frequencies,
                                           FrequencyRange logFrequencyRange,
                                           juce::Rectangle<int> area,
                                           int labelTop,
                                           juce::Graphics& g)
{
    const float w = static_cast<float>(area.getWidth());
    const float h = static_cast<float>(area.getHeight());
    for (const float f : frequencies)
    {
        int px = 0;
        // Not finite for an empty axis.
        const float x = w * (std::log10(f) - logFrequencyRange.low) / (logFrequencyRange.high - logFrequencyRange.low);
        if (!toPixel(x, px))
            continue;
        const float lineX = std::clamp(x, -1.0e7f, 1.0e7f);
        g.drawLine(lineX, 0.0f, lineX, h - 1.0f, 2.0f);
        g.drawText(frequencyLabel(f), juce::Rectangle<int>(px + 4, labelTop, 100, 20),
                   juce::Justification::centredLeft, true);
    }
}

template <typename T>
void AnalyzerDrawer<T>::drawGrid(const std::vector<float>& frequencies,
                                 const std::vector<float>& decibelOffsets,
                                 FrequencyRange logFrequencyRange,
                                 DecibelRange decibelRange,
                                 juce::Graphics& g)
{
    const auto clip = g.getClipBounds();
    const float w = static_cast<float>(clip.getWidth());
    const float h = static_cast<float>(clip.getHeight());
    g.setColour(juce::Colour(0x7FFFFFFFu));

    drawFrequencyLines(frequencies, logFrequencyRange, clip, clip.getHeight() - 20, g);

    const float span = decibelRange.max - decibelRange.min;
    for (const float o : decibelOffsets)
    {
        int py = 0;
        const float y = h * (1.0f - o / span);
        int level = 0;
        if (!toPixel(y, py) || !toPixel(o + decibelRange.min, level))
            continue;
        g.drawLine(0.0f, y, w - 1.0f, y, 2.0f);
        g.drawText(juce::String(level) + "dB", juce::Rectangle<int>(clip.getWidth() - 100, py - 20, 100, 20),
                   juce::Justification::centredRight, false);
    }
}

namespace
{
// Builds the line column by column: of the points that fall into one pixel
// column only the first, the lowest, the highest and the last are kept, in
// their order. Stroked 2 pixels wide they cover what all of them would.
class ColumnPathBuilder
{
public:
    explicit ColumnPathBuilder(juce::Path& p) : path(p) {}

    void add(juce::Point<float> point)
    {
        const float column = std::floor(point.x);
        if (count > 0 && column != currentColumn)
            flush();
        if (count == 0)
        {
            currentColumn = column;
            first = top = bottom = last = point;
            topIndex = bottomIndex = 0;
        }
        else
        {
            if (point.y < top.y)
            {
                top = point;
                topIndex = count;
            }
            if (point.y > bottom.y)
            {
                bottom = point;
                bottomIndex = count;
            }
            last = point;
        }
        ++count;
    }

    void flush()
    {
        if (count == 0)
            return;
        emit(first);
        const bool topFirst = topIndex <= bottomIndex;
        const auto& a = topFirst ? top : bottom;
        const auto& b = topFirst ? bottom : top;
        const int ai = topFirst ? topIndex : bottomIndex;
        const int bi = topFirst ? bottomIndex : topIndex;
        if (ai != 0 && ai != count - 1)
            emit(a);
        if (bi != 0 && bi != count - 1 && bi != ai)
            emit(b);
        if (count > 1)
            emit(last);
        count = 0;
    }

private:
    void emit(juce::Point<float> point)
    {
        if (started)
            path.lineTo(point);
        else
            path.startNewSubPath(point);
        started = true;
    }

    juce::Path& path;
    bool started = false;
    int count = 0;
    float currentColumn = 0.0f;
    juce::Point<float> first, top, bottom, last;
    int topIndex = 0, bottomIndex = 0;
};
} // namespace

template <typename T>
juce::Path AnalyzerDrawer<T>::makeSpectrumPath(T sampleRate,
                                               FrequencyRange logFrequencyRange,
                                               const AlignedBuffer<T>& spectrum,
                                               size_t binCount,
                                               T offset,
                                               T divisor,
                                               bool flat,
                                               juce::Rectangle<float> bounds)
{
    juce::Path path;
    ColumnPathBuilder builder(path);
    binCount = std::min(binCount, spectrum.size);
    const T nyquist = sampleRate * T(0.5);
    const T last = static_cast<T>(binCount) - T(1);
    const T logSpan = logFrequencyRange.high - logFrequencyRange.low;
    T lastX = 0;
    for (size_t i = 0; i < binCount && lastX < T(1); ++i)
    {
        T x = (std::log10(static_cast<T>(i) / last * nyquist) - logFrequencyRange.low) / logSpan;
        if (x < T(0))
            x = T(0);
        else if (x > T(1))
            x = T(1);
        const T y = flat ? T(1) : T(1) - (spectrum.data[i] - offset) / divisor;
        if (!std::isfinite(x) || !std::isfinite(y))
            continue;
        builder.add({ bounds.getX() + bounds.getWidth() * static_cast<float>(x),
                      bounds.getY() + bounds.getHeight() * static_cast<float>(y) });
        lastX = x;
    }
    builder.flush();
    return path;
}

template <typename T>
void AnalyzerDrawer<T>::drawSpectrum(T sampleRate,
                                     DecibelRange decibelRange,
                                     FrequencyRange logFrequencyRange,
                                     const AlignedBuffer<T>& spectrum,
                                     size_t binCount,
                                     const LevelColourFunction& colourFunction,
                                     juce::Rectangle<float> bounds,
                                     juce::Graphics& g)
{
    const auto path = makeSpectrumPath(sampleRate, logFrequencyRange, spectrum, binCount, decibelRange.min,
                                       decibelRange.max - decibelRange.min, false, bounds);
    g.setColour(fullLevelColour(colourFunction));
    g.strokePath(path, lineStroke());
}

template class AnalyzerDrawer<float>;
