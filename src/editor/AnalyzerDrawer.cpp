#include "editor/AnalyzerDrawer.h"

#include <algorithm>
#include <array>
#include <cmath>
#include <cstdint>
#include <limits>
#include <type_traits>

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

namespace
{
// The place of bin i on the log axis, 0..1; not finite for an empty axis.
template <typename T>
T binPosition(size_t i, T last, T nyquist, FrequencyRange range)
{
    T x = (std::log10(static_cast<T>(i) / last * nyquist) - range.low) / (range.high - range.low);
    if (x < T(0))
        x = T(0);
    else if (x > T(1))
        x = T(1);
    return x;
}

// The points of a line whose bin i lies at positionOf(i) on the axis.
template <typename T, typename Position, typename Visit>
void visitSpectrumPoints(const SpectrumLine<T>& line, size_t binCount, Position&& positionOf, Visit&& visit)
{
    const auto bounds = line.bounds;
    T lastX = 0;
    for (size_t i = 0; i < binCount && lastX < T(1); ++i)
    {
        const T x = positionOf(i);
        const T y = line.flat ? T(1) : T(1) - (line.spectrum.data[i] - line.offset) / line.divisor;
        if (!std::isfinite(x) || !std::isfinite(y))
            continue;
        visit(juce::Point<float>(bounds.getX() + bounds.getWidth() * static_cast<float>(x),
                                 bounds.getY() + bounds.getHeight() * static_cast<float>(y)));
        lastX = x;
    }
}
} // namespace

template <typename T>
template <typename Visit>
void AnalyzerDrawer<T>::forEachSpectrumPoint(const SpectrumLine<T>& line, Visit&& visit)
{
    const size_t binCount = std::min(line.binCount, line.spectrum.size);
    const T nyquist = line.sampleRate * T(0.5);
    const T last = static_cast<T>(binCount) - T(1);
    visitSpectrumPoints(line, binCount, [&](size_t i) { return binPosition(i, last, nyquist, line.logFrequencyRange); },
                        visit);
}

template <typename T>
template <typename Visit>
void AnalyzerDrawer<T>::forEachKeptSpectrumPoint(const SpectrumLine<T>& line, Visit&& visit)
{
    const size_t binCount = std::min(line.binCount, line.spectrum.size);
    const auto range = line.logFrequencyRange;
    if (binPositions.size() != binCount || positionsRate != line.sampleRate || positionsRange.low != range.low
        || positionsRange.high != range.high)
    {
        const T nyquist = line.sampleRate * T(0.5);
        const T last = static_cast<T>(binCount) - T(1);
        binPositions.resize(binCount);
        for (size_t i = 0; i < binCount; ++i)
            binPositions[i] = binPosition(i, last, nyquist, range);
        positionsRate = line.sampleRate;
        positionsRange = range;
    }
    visitSpectrumPoints(line, binCount, [this](size_t i) { return binPositions[i]; }, visit);
}

template <typename T>
juce::Path AnalyzerDrawer<T>::makeSpectrumPath(const SpectrumLine<T>& line)
{
    juce::Path path;
    ColumnPathBuilder builder(path);
    forEachSpectrumPoint(line, [&builder](juce::Point<float> point) { builder.add(point); });
    builder.flush();
    return path;
}

namespace
{
// A segment of the line with what every vertical near it needs.
struct WideSegment
{
    WideSegment(juce::Point<float> a_, juce::Point<float> b_) : a(a_), b(b_), flat(b_.x - a_.x < 1.0e-6f)
    {
        if (flat)
            return;
        slope = (b.y - a.y) / (b.x - a.x);
        // The extremes of y -+ h lie where the disc's edge has the segment's slope.
        reach = slope / std::sqrt(1.0f + slope * slope);
    }

    // Where a line of width 2 through the segment crosses the verticals
    // k0..k1 - 1 at x = origin + (k + 1/2) / 4 (four per pixel column): the
    // lowest and the highest y of the segment's points within one pixel of
    // each, widened by the half-chord of a radius-1 disc around it, joined
    // into tops[k] and bottoms[k].
    void widen(float origin, float* tops, float* bottoms, int k0, int k1) const
    {
        if (flat)
            widenAll<true>(origin, tops, bottoms, k0, k1);
        else
            widenAll<false>(origin, tops, bottoms, k0, k1);
    }

    juce::Point<float> a, b;
    bool flat;
    float slope = 0.0f, reach = 0.0f;

private:
    // Without branches, so that the compiler runs it on several verticals at once.
    template <bool isFlat>
    void widenAll(float origin, float* tops, float* bottoms, int k0, int k1) const
    {
        for (int k = k0; k < k1; ++k)
        {
            const float xc = origin + (static_cast<float>(k) + 0.5f) * 0.25f;
            const float u = std::max(a.x, xc - 1.0f);
            const float v = std::min(b.x, xc + 1.0f);
            const auto halfChord = [xc](float x) { return std::sqrt(std::max(0.0f, 1.0f - (x - xc) * (x - xc))); };
            float top, bottom;
            if constexpr (isFlat)
            {
                const float h = halfChord(a.x);
                top = std::min(a.y, b.y) - h;
                bottom = std::max(a.y, b.y) + h;
            }
            else
            {
                const auto y = [this](float x) { return a.y + slope * (x - a.x); };
                const float yu = y(u), hu = halfChord(u), yv = y(v), hv = halfChord(v);
                // The extremes lie where the disc's edge has the segment's
                // slope, or at an end of the part near xc.
                const float xt = std::min(std::max(xc - reach, u), v);
                const float xb = std::min(std::max(xc + reach, u), v);
                top = std::min(std::min(y(xt) - halfChord(xt), yu - hu), yv - hv);
                bottom = std::max(std::max(y(xb) + halfChord(xb), yu + hu), yv + hv);
            }
            const bool near = u <= v;
            tops[k] = near & (top < tops[k]) ? top : tops[k];
            bottoms[k] = near & (bottoms[k] < bottom) ? bottom : bottoms[k];
        }
    }
};
} // namespace

template <typename T>
template <typename Visit>
void AnalyzerDrawer<T>::forEachSpectrumSpan(const SpectrumLine<T>& line, int firstColumn, int endColumn, Visit&& visit)
{
    const auto bounds = line.bounds;
    // Four crossings per column, at the centres of its quarters: where they
    // disagree, the span's share of them is its coverage (the anti-aliasing
    // across the column that a stroke has).
    const int first = std::max(firstColumn, static_cast<int>(std::floor(bounds.getX())) - 1);
    const int end = std::min(endColumn, static_cast<int>(std::ceil(bounds.getRight())) + 1);
    if (first >= end)
        return;
    const auto count = static_cast<size_t>(end - first) * samplesPerColumn;
    columnTops.assign(count, std::numeric_limits<float>::max());
    columnBottoms.assign(count, std::numeric_limits<float>::lowest());
    bool started = false;
    juce::Point<float> previous;
    const auto addSegment = [&](juce::Point<float> a, juce::Point<float> b) {
        const int from = std::max(first, static_cast<int>(std::floor(a.x - 1.0f)));
        const int to = std::min(end - 1, static_cast<int>(std::floor(b.x + 1.0f)));
        if (from > to)
            return;
        WideSegment(a, b).widen(static_cast<float>(first), columnTops.data(), columnBottoms.data(),
                                (from - first) * samplesPerColumn, (to + 1 - first) * samplesPerColumn);
    };
    forEachKeptSpectrumPoint(line, [&](juce::Point<float> point) {
                             addSegment(started ? previous : point, point);
                             previous = point;
                             started = true;
                         });

    std::array<float, 2 * samplesPerColumn> edges {};
    for (int c = first; c < end; ++c)
    {
        const auto base = static_cast<size_t>(c - first) * samplesPerColumn;
        size_t n = 0;
        for (size_t j = base; j < base + samplesPerColumn; ++j)
            if (columnTops[j] < columnBottoms[j])
            {
                // Far-off levels stay far off, within what the rasteriser takes.
                edges[n++] = std::clamp(columnTops[j], -1.0e6f, 1.0e6f);
                edges[n++] = std::clamp(columnBottoms[j], -1.0e6f, 1.0e6f);
            }
        if (n == 0)
            continue;
        // At most eight: a plain insertion, where a general sort calls out
        // and moves them with memmove.
        for (size_t i = 1; i < n; ++i)
        {
            const float value = edges[i];
            size_t j = i;
            for (; j > 0 && value < edges[j - 1]; --j)
                edges[j] = edges[j - 1];
            edges[j] = value;
        }
        for (size_t e = 0; e + 1 < n; ++e)
        {
            const float top = edges[e];
            const float bottom = edges[e + 1];
            if (!(bottom > top))
                continue;
            const float middle = 0.5f * (top + bottom);
            int covering = 0;
            for (size_t j = base; j < base + samplesPerColumn; ++j)
                covering += columnTops[j] <= middle && middle <= columnBottoms[j] ? 1 : 0;
            if (covering != 0)
                visit(c, top, bottom, covering);
        }
    }
}

template <typename T>
void AnalyzerDrawer<T>::fillSpectrumColumns(const SpectrumLine<T>& line, juce::Colour colour, juce::Graphics& g)
{
    const auto clip = g.getClipBounds();
    forEachSpectrumSpan(line, clip.getX(), clip.getRight(), [&](int c, float top, float bottom, int covering) {
        g.setColour(colour.withMultipliedAlpha(static_cast<float>(covering) / samplesPerColumn));
        g.fillRect(juce::Rectangle<float>(static_cast<float>(c), top, 1.0f, bottom - top));
    });
}

namespace
{
// The frame as plain pointers and strides: held in locals, they are not
// read again after every pixel written (a byte store may alias anything).
// pixels is the view's point (originX, originY).
struct ColumnPixels
{
    juce::uint8* pixels;
    const juce::uint8* grid;
    std::ptrdiff_t pixelStride, gridStride, pixelLine, gridLine;
    int originX, originY;
    juce::PixelRGB ground;
};

// A frame's pixel as RGB arithmetic sees it: an ARGB one is read and written
// at full alpha, so that both give the same colours.
template <typename Stored>
juce::PixelRGB loadPixel(const juce::uint8* p)
{
    juce::PixelRGB pixel;
    pixel.set(*reinterpret_cast<const Stored*>(p));
    return pixel;
}

template <typename Stored>
void storePixel(juce::uint8* p, juce::PixelRGB pixel)
{
    reinterpret_cast<Stored*>(p)->set(pixel);
}

// One column of a float rectangle (its rows worked out) blended into the
// frame's rows clipTop..clipBottom - 1 as the software renderer fills it
// before the grid is drawn: edges in 1/256 pixel, the partly covered end
// rows at their share. Where the grid has pixels and the colour is not the
// grid's white (white over white gives the same in either order), the pixel
// is made again from the ground: line first, then grid.
template <bool white, typename Stored>
void blendColumnSpan(const ColumnPixels& frame, int x, const SpanRows& rows, juce::PixelARGB colour, int clipTop,
                     int clipBottom)
{
    if (!(rows.end() > clipTop && rows.top < clipBottom))
        return;
    const std::ptrdiff_t pixelLine = frame.pixelLine, gridLine = frame.gridLine;
    const int originY = frame.originY;
    auto* const column = frame.pixels + (x - frame.originX) * frame.pixelStride;
    const auto* const gridColumn = frame.grid + x * frame.gridStride;
    const auto ground = frame.ground;
    const auto pixelAt = [column, pixelLine, originY](int y) { return column + (y - originY) * pixelLine; };
    const auto gridAt = [gridColumn, gridLine](int y) {
        return reinterpret_cast<const juce::PixelARGB*>(gridColumn + y * gridLine);
    };
    const auto blend = [&](int y, juce::uint32 alpha) {
        auto* pixel = pixelAt(y);
        if constexpr (!white)
        {
            const auto* grid = gridAt(y);
            if (grid->getAlpha() != 0)
            {
                juce::PixelRGB p = ground;
                p.blend(colour, alpha);
                p.blend(*grid);
                storePixel<Stored>(pixel, p);
                return;
            }
        }
        auto p = loadPixel<Stored>(pixel);
        p.blend(colour, alpha);
        storePixel<Stored>(pixel, p);
    };
    if (rows.topAlpha != 0 && rows.top >= clipTop)
        blend(rows.top, static_cast<juce::uint32>(rows.topAlpha));
    const int fullFrom = std::max(clipTop, rows.fullTop), fullTo = std::min(rows.fullBottom, clipBottom);
    if (colour.getAlpha() == 255)
    {
        // Blending an opaque colour at 256 sets it.
        juce::PixelRGB solid;
        solid.set(colour);
        for (int y = fullFrom; y < fullTo; ++y)
        {
            auto p = solid;
            if constexpr (!white)
                p.blend(*gridAt(y));
            storePixel<Stored>(pixelAt(y), p);
        }
    }
    else
        for (int y = fullFrom; y < fullTo; ++y)
            blend(y, 256);
    if (rows.bottomAlpha != 0 && rows.fullBottom < clipBottom)
        blend(rows.fullBottom, static_cast<juce::uint32>(rows.bottomAlpha));
}

template <typename Stored, typename ShadesOf>
void blendSpansInto(const ColumnPixels& pixels, const ColumnSpan* first, const ColumnSpan* last,
                    juce::Rectangle<int> area, ShadesOf&& shadesOfColumn)
{
    const int left = area.getX(), right = area.getRight(), clipTop = area.getY(), clipBottom = area.getBottom();
    int column = std::numeric_limits<int>::min();
    using Shades = std::remove_reference_t<decltype(shadesOfColumn(0))>;
    Shades* current = nullptr;
    for (const auto* span = first; span != last; ++span)
    {
        if (span->column < left || span->column >= right)
            continue;
        if (span->column != column)
        {
            column = span->column;
            current = &shadesOfColumn(column);
        }
        const auto shade = current->shade[static_cast<size_t>(span->covering)];
        if (current->white)
            blendColumnSpan<true, Stored>(pixels, column, span->rows, shade, clipTop, clipBottom);
        else
            blendColumnSpan<false, Stored>(pixels, column, span->rows, shade, clipTop, clipBottom);
    }
}
} // namespace

template <typename T>
typename AnalyzerDrawer<T>::ColumnShades AnalyzerDrawer<T>::shadesOf(juce::Colour colour)
{
    ColumnShades shades;
    shades.white = colour.getRed() == 255 && colour.getGreen() == 255 && colour.getBlue() == 255;
    for (int k = 1; k <= samplesPerColumn; ++k)
        shades.shade[static_cast<size_t>(k)]
            = colour.withMultipliedAlpha(static_cast<float>(k) / samplesPerColumn).getPixelARGB();
    return shades;
}

template <typename T>
void AnalyzerDrawer<T>::blendSpans(const ColumnSpan* first, const ColumnSpan* last, FramePixels frame,
                                   juce::Rectangle<int> area,
                                   const std::function<const ColumnShades&(int)>& shadesOfColumn)
{
    if (area.isEmpty())
        return;
    ColumnPixels pixels { frame.pixels.data,       frame.grid.data,        frame.pixels.pixelStride,
                          frame.grid.pixelStride,  frame.pixels.lineStride, frame.grid.lineStride,
                          frame.origin.getX(),     frame.origin.getY(),    {} };
    pixels.ground.set(frame.ground.getPixelARGB());
    if (frame.pixels.pixelFormat == juce::Image::ARGB)
        blendSpansInto<juce::PixelARGB>(pixels, first, last, area, shadesOfColumn);
    else
        blendSpansInto<juce::PixelRGB>(pixels, first, last, area, shadesOfColumn);
}

template <typename T>
void AnalyzerDrawer<T>::spansOf(const SpectrumLine<T>& line, std::vector<ColumnSpan>& spans)
{
    spans.clear();
    forEachSpectrumSpan(line, std::numeric_limits<int>::min(), std::numeric_limits<int>::max(),
                        [&spans](int c, float top, float bottom, int covering) {
                            // Field by field: a whole span built on the stack and copied
                            // stalls on reading back what was just written.
                            auto& span = spans.emplace_back();
                            span.column = c;
                            span.covering = covering;
                            span.rows = spanRowsOf(top, bottom);
                        });
}

template <typename T>
bool AnalyzerDrawer<T>::lineSpans(const SpectrumLine<T>& line, DecibelRange decibelRange,
                                  std::vector<ColumnSpan>& spans)
{
    spansOf(line.scaled(decibelRange.min, decibelRange.max - decibelRange.min), spans);
    return true;
}

template <typename T>
void AnalyzerDrawer<T>::blendSpectrum(const ColumnSpan* first,
                                      const ColumnSpan* last,
                                      juce::Rectangle<float>,
                                      const LevelColourFunction& colourFunction,
                                      FramePixels frame,
                                      juce::Rectangle<int> area)
{
    const auto shades = shadesOf(fullLevelColour(colourFunction));
    blendSpans(first, last, frame, area, [&shades](int) -> const ColumnShades& { return shades; });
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
    const SpectrumLine<T> line { sampleRate, logFrequencyRange, spectrum, binCount, bounds };
    fillSpectrumColumns(line.scaled(decibelRange.min, decibelRange.max - decibelRange.min),
                        fullLevelColour(colourFunction), g);
}

template <typename T>
void AnalyzerDrawer<T>::pointExtents(const SpectrumLine<T>& line, LineStrips strips)
{
    std::fill(strips.tops, strips.tops + strips.count, std::numeric_limits<float>::max());
    std::fill(strips.bottoms, strips.bottoms + strips.count, std::numeric_limits<float>::lowest());
    if (strips.count == 0 || strips.width <= 0)
        return;
    const float left = line.bounds.getX();
    const auto width = static_cast<float>(strips.width);
    const auto add = [&](float x, float y) {
        const float strip = std::floor((x - left) / width);
        const auto k = static_cast<size_t>(std::clamp(strip, 0.0f, static_cast<float>(strips.count - 1)));
        strips.tops[k] = std::min(strips.tops[k], y);
        strips.bottoms[k] = std::max(strips.bottoms[k], y);
    };
    bool started = false;
    juce::Point<float> previous;
    forEachSpectrumPoint(line, [&](juce::Point<float> point) {
        add(point.x, point.y);
        // A segment crossing a strip's edge reaches into both strips.
        if (started)
            for (float edge = (std::floor((previous.x - left) / width) + 1.0f) * width; left + edge < point.x;
                 edge += width)
            {
                const float x = left + edge;
                const float y = previous.y + (point.y - previous.y) * (x - previous.x) / (point.x - previous.x);
                add(x - 0.5f, y);
                add(x + 0.5f, y);
            }
        previous = point;
        started = true;
    });
}

template <typename T>
void AnalyzerDrawer<T>::lineExtents(const SpectrumLine<T>& line, DecibelRange decibelRange, LineStrips strips)
{
    pointExtents(line.scaled(decibelRange.min, decibelRange.max - decibelRange.min), strips);
}

template class AnalyzerDrawer<float>;
