#include "editor/Analyzer.h"

#include "auxkit/PixelTarget.h"

#include <algorithm>
#include <cmath>
#include <cstring>
#include <iterator>
#include <limits>

namespace
{
constexpr int gridTileSize = 8;
constexpr int stripWidth = 32;
// Past a line point: a mitered tip of the 2-pixel stroke reaches three times
// its width beyond the line's edge, then its anti-aliased edge.
constexpr int strokeMargin = 8;
// A repainted rectangle costs about what this many pixels of it cost: the
// window clears, clips, copies out and sends each one on its own.
constexpr long areaCost = 1500;
// 64 bytes of the window's image.
constexpr int columnGroup = 16;
} // namespace

int analyzerSampleRate(double rate)
{
    constexpr double highestSampleRate = 67108864.0; // 2^26, the engine's limit
    if (!std::isfinite(rate) || rate < 0.0 || rate > highestSampleRate)
        return 0;
    return static_cast<int>(rate);
}

Analyzer::Analyzer(int windowOrder_, int fftOrder_, FrequencyRange range, int sampleRate_)
    : windowOrder(windowOrder_), fftOrder(fftOrder_), windowSize(1 << windowOrder_), fftSize(1 << fftOrder_),
      sampleRate(sampleRate_), ring(static_cast<size_t>(windowSize)), samples(static_cast<size_t>(windowSize)),
      spectrum(static_cast<size_t>(fftSize / 2)), powerSpectrum(windowOrder_, fftOrder_),
      colourFunction([](float level) { return juce::Colour::fromFloatRGBA(1.0f, 1.0f, 1.0f, level); }),
      drawer(std::make_unique<AnalyzerDrawer<float>>()), incoming(static_cast<size_t>(windowSize))
{
    setFrequencyRange(range);
    startTimer(16);
}

Analyzer::~Analyzer()
{
    stopTimer();
    // A tick still running (it cannot on the message thread, but the lock says so) ends first.
    std::lock_guard<std::mutex> lock(mutex);
}

void Analyzer::pushSamples(const AlignedBuffer<float>& source, int count)
{
    if (count <= 0 || source.data == nullptr)
        return;
    ring.write(source.data, std::min(static_cast<size_t>(count), source.size));
}

void Analyzer::setFrequencyRange(FrequencyRange range)
{
    gridImage = {};
    lineShown = false;
    spansCurrent = false;
    frequencyRange = range;
    const float logLow = std::log10(range.low);
    logFrequencyRange = { logLow, std::max(std::log10(range.high), logLow) };
    // The line reads each bin up to the first at or past the top of the axis,
    // a band of bins up to the one there; a bin or two more stay safe of
    // either rounding. A rate of 0 or an axis not finite keeps all of them.
    const int bins = fftSize / 2;
    const float top = static_cast<float>(bins) * std::pow(10.0f, logFrequencyRange.high)
                      / (0.5f * static_cast<float>(sampleRate));
    drawnBins = std::isfinite(top) && top >= 0.0f
                    ? std::min(bins, static_cast<int>(std::min(top, static_cast<float>(bins))) + 3)
                    : bins;
    std::fill(spectrum.data + drawnBins, spectrum.data + bins, -std::numeric_limits<float>::infinity());
}

void Analyzer::setDecibelRange(DecibelRange range)
{
    gridImage = {};
    lineShown = false;
    spansCurrent = false;
    decibelRange = range;
}

void Analyzer::setColourFunction(LevelColourFunction function)
{
    colourFunction = std::move(function);
    pendingAll = true;
}

void Analyzer::setDrawer(std::unique_ptr<AnalyzerDrawer<float>> newDrawer)
{
    if (newDrawer == nullptr)
        return;
    drawer = std::move(newDrawer);
    gridImage = {};
    lineShown = false;
    spansCurrent = false;
    invalidateAll();
}

void Analyzer::setMarker(bool shown, float x, juce::Colour colour)
{
    if (shown == markerShown && (! shown || (x == markerX && colour == markerColour)))
        return;
    const auto before = markerShown ? markerColumn(markerX) : juce::Rectangle<int>();
    markerShown = shown;
    markerX = x;
    markerColour = colour;
    const auto now = shown ? markerColumn(x) : juce::Rectangle<int>();
    // A marker that moves a little is one rectangle of the window's, not two
    // that it would cut against each other.
    if (! before.isEmpty() && ! now.isEmpty() && before.getRight() >= now.getX() && now.getRight() >= before.getX())
        invalidate(before.getUnion(now));
    else
        for (const auto& column : { before, now })
            if (! column.isEmpty())
                invalidate(column);
}

void Analyzer::invalidate(juce::Rectangle<int> area)
{
    if (pendingCount < mostPendingAreas)
        pendingAreas[pendingCount++] = area;
    else
        pendingAll = true;
    repaint(area);
}

void Analyzer::invalidateAll()
{
    pendingAll = true;
    repaint();
}

void Analyzer::computeSpectrum()
{
    if (drawnBins <= 0)
        return; // a one-point transform has no bins to give
    powerSpectrum.transform(samples.data);
    powerSpectrum.magnitudes(spectrum.data, 0, drawnBins);
    powerSpectrum.toDecibels(spectrum.data, 0, drawnBins);
    spansCurrent = false;
}

void Analyzer::timerCallback()
{
    if (isTimerRunning() && pauseWhileHidden(*this, *this))
        return;
    std::unique_lock<std::mutex> lock(mutex, std::try_to_lock);
    if (!lock.owns_lock())
        return;
    if (beforeTick)
        beforeTick();
    ring.read(incoming.data, ring.capacity);
    // The same samples give the same spectrum and the same picture.
    const size_t bytes = incoming.size * sizeof(float);
    if (computed && std::memcmp(incoming.data, samples.data, bytes) == 0)
        return;
    std::memcpy(samples.data, incoming.data, bytes);
    computeSpectrum();
    computed = true;
    repaintLine();
}

SpectrumLine<float> Analyzer::currentLine() const
{
    return { static_cast<float>(sampleRate), logFrequencyRange, spectrum, static_cast<size_t>(fftSize / 2),
             getLocalBounds().toFloat() };
}

void Analyzer::repaintLine()
{
    if (framesKept)
    {
        repaintSpans();
        return;
    }
    const auto line = currentLine();
    if (lineTops.empty() || ! lineShown)
    {
        lineShown = ! lineTops.empty();
        if (lineShown)
            drawer->lineExtents(line, decibelRange, { stripWidth, shownTops.data(), shownBottoms.data(), shownTops.size() });
        invalidateAll();
        return;
    }
    drawer->lineExtents(line, decibelRange, { stripWidth, lineTops.data(), lineBottoms.data(), lineTops.size() });
    // One rectangle per strip; when they fill most of their bounds anyway
    // (a line across the whole height), one rectangle for all: each
    // rectangle costs a blit of its own.
    juce::Rectangle<int> strips[64];
    size_t count = 0;
    juce::Rectangle<int> all;
    int area = 0;
    const float h = static_cast<float>(getHeight());
    for (size_t k = 0; k < lineTops.size(); ++k)
    {
        const float top = std::min(lineTops[k], shownTops[k]);
        const float bottom = std::max(lineBottoms[k], shownBottoms[k]);
        if (!(top <= bottom))
            continue;
        // Levels far outside the view are cut to it first.
        const int y0 = static_cast<int>(std::floor(std::clamp(top, -1.0f, h + 1.0f))) - strokeMargin;
        const int y1 = static_cast<int>(std::ceil(std::clamp(bottom, -1.0f, h + 1.0f))) + strokeMargin;
        const int x0 = static_cast<int>(k) * stripWidth - strokeMargin;
        const auto strip = juce::Rectangle<int>::leftTopRightBottom(x0, y0, x0 + stripWidth + 2 * strokeMargin, y1);
        all = count == 0 ? strip : all.getUnion(strip);
        area += strip.getWidth() * strip.getHeight();
        if (count < std::size(strips))
            strips[count] = strip;
        ++count;
    }
    if (count > std::size(strips) || 3 * area >= 2 * all.getWidth() * all.getHeight())
        invalidate(all);
    else
        for (size_t k = 0; k < count; ++k)
            invalidate(strips[k]);
    std::swap(lineTops, shownTops);
    std::swap(lineBottoms, shownBottoms);
}

bool Analyzer::currentSpans()
{
    if (spansCurrent)
        return true;
    spansCurrent = drawer->lineSpans(currentLine(), decibelRange, spans);
    // spanStarts[c + 1]: the first span in column c or right of it.
    size_t at = 0;
    for (size_t i = 0; i < spanStarts.size(); ++i)
    {
        const int column = static_cast<int>(i) - 1;
        while (at < spans.size() && spans[at].column < column)
            ++at;
        spanStarts[i] = at;
    }
    return spansCurrent;
}

void Analyzer::spanRows(std::vector<ColumnRows>& rows) const
{
    std::fill(rows.begin(), rows.end(), ColumnRows {});
    const auto width = static_cast<int>(rows.size());
    const int h = getHeight();
    for (const auto& span : spans)
    {
        if (span.column < 0 || span.column >= width)
            continue;
        const auto& written = span.rows;
        const int t = std::clamp(written.top, 0, h);
        const int b = std::clamp(written.end(), 0, h);
        if (t >= b)
            continue;
        auto& column = rows[static_cast<size_t>(span.column)];
        const bool none = column.top >= column.bottom;
        column.top = none ? t : std::min(column.top, t);
        column.bottom = none ? b : std::max(column.bottom, b);
        // Covered at all four places across the column: set to the line's
        // colour whatever lay there.
        if (span.covering == AnalyzerDrawer<float>::samplesPerColumn)
        {
            column.solidTop = std::clamp(written.fullTop, 0, h);
            column.solidBottom = std::clamp(written.fullBottom, 0, h);
        }
    }
}

// Column by column the rows the line covered or covers now, but for those
// it covers wholly both times (they stay as they are), joined into
// rectangles where a wider one costs less than two.
void Analyzer::repaintSpans()
{
    if (! currentSpans())
    {
        invalidateAll();
        return;
    }
    if (! lineShown)
    {
        lineShown = true;
        spanRows(shownRows);
        invalidateAll();
        return;
    }
    spanRows(newRows);
    // Per column the rows above what stays and the rows below it.
    for (size_t c = 0; c < newRows.size(); ++c)
    {
        const auto& now = newRows[c];
        const auto& before = shownRows[c];
        auto& upper = upperBands[c];
        auto& lower = lowerBands[c];
        upper = lower = {};
        const bool inNow = now.top < now.bottom;
        const bool inBefore = before.top < before.bottom;
        if (! inNow && ! inBefore)
            continue;
        const int top = std::min(inNow ? now.top : before.top, inBefore ? before.top : now.top);
        const int bottom = std::max(inNow ? now.bottom : before.bottom, inBefore ? before.bottom : now.bottom);
        const int stayTop = std::max(now.solidTop, before.solidTop);
        const int stayBottom = std::min(now.solidBottom, before.solidBottom);
        if (inNow && inBefore && stayTop < stayBottom)
        {
            upper = { top, stayTop };
            lower = { stayBottom, bottom };
        }
        else
            upper = { top, bottom };
    }
    // Repainted in groups of columns that span whole cache lines (a narrower
    // area costs as much memory traffic per row), each group its rows above
    // and below what stays; neighbouring groups joined while what they
    // repaint beyond their own rows stays half of those and a rectangle's
    // cost. Every rectangle is apart from the others.
    struct Run
    {
        int left = 0, right = 0;
        juce::Range<int> upper, lower;
        long covered = 0;

        long area() const { return static_cast<long>(right - left) * (upper.getLength() + lower.getLength()); }
        bool isEmpty() const { return upper.isEmpty(); }
        // The lower rows joined into the upper ones where they meet; the
        // upper ones are there whenever any are.
        void settle()
        {
            if (upper.isEmpty())
                std::swap(upper, lower);
            if (! lower.isEmpty() && upper.getEnd() >= lower.getStart())
            {
                upper = upper.getUnionWith(lower);
                lower = {};
            }
        }
    };
    const auto joinRanges = [](juce::Range<int> a, juce::Range<int> b) {
        return a.isEmpty() ? b : b.isEmpty() ? a : a.getUnionWith(b);
    };
    constexpr size_t mostAreas = mostPendingAreas - 32; // room for the marker's
    juce::Rectangle<int> areas[mostAreas];
    size_t count = 0;
    juce::Rectangle<int> all;
    long covered = 0;
    const auto add = [&](const Run& run) {
        for (const auto& rows : { run.upper, run.lower })
            if (! rows.isEmpty())
            {
                const auto r = juce::Rectangle<int>(run.left, rows.getStart(), run.right - run.left, rows.getLength());
                areas[count++] = r;
                all = all.isEmpty() ? r : all.getUnion(r);
            }
    };
    Run run;
    const auto width = static_cast<int>(upperBands.size());
    for (int left = 0; left < width; left += columnGroup)
    {
        Run group { left, std::min(width, left + columnGroup), {}, {}, 0 };
        for (int c = group.left; c < group.right; ++c)
        {
            group.upper = joinRanges(group.upper, upperBands[static_cast<size_t>(c)]);
            group.lower = joinRanges(group.lower, lowerBands[static_cast<size_t>(c)]);
        }
        group.settle();
        if (group.isEmpty())
            continue;
        group.covered = group.area();
        covered += group.covered;
        if (run.isEmpty())
        {
            run = group;
            continue;
        }
        Run joined { run.left, group.right, joinRanges(run.upper, group.upper), joinRanges(run.lower, group.lower),
                     run.covered + group.covered };
        joined.settle();
        if (2 * joined.area() <= 3 * joined.covered + 2 * areaCost || count + 4 >= mostAreas)
        {
            run = joined;
            continue;
        }
        add(run);
        run = group;
    }
    if (! run.isEmpty())
        add(run);
    // When the line crosses most of the view anyway, one rectangle for all.
    if (count > 1 && 3 * covered >= 2 * (static_cast<long>(all.getWidth()) * all.getHeight()))
        invalidate(all);
    else
        for (size_t k = 0; k < count; ++k)
            invalidate(areas[k]);
    std::swap(newRows, shownRows);
}

void Analyzer::resized()
{
    gridImage = {};
    // Sized here, not in the ticks, which allocate nothing.
    const auto strips = static_cast<size_t>(std::max(0, (getWidth() + stripWidth - 1) / stripWidth));
    for (auto* v : { &lineTops, &lineBottoms, &shownTops, &shownBottoms })
        v->assign(strips, 0.0f);
    const auto columns = static_cast<size_t>(std::max(0, getWidth()));
    newRows.assign(columns, {});
    shownRows.assign(columns, {});
    upperBands.assign(columns, {});
    lowerBands.assign(columns, {});
    // A line has spans in its columns and one beside each side.
    spans.reserve((columns + 2) * AnalyzerDrawer<float>::spansPerColumn);
    spanStarts.assign(columns + 3, 0);
    spansCurrent = false;
    lineShown = false;
    pendingAll = true;
}

void Analyzer::paint(juce::Graphics& g)
{
    if (! (background && isOpaque()))
    {
        drawLineAndGrid(g);
        return;
    }
    const bool kept = paintKeptFrame(g);
    if (kept != framesKept)
    {
        // Drawn the other way from now on: what is on screen of the old way
        // goes at the next frame, and the line's places are taken anew.
        framesKept = kept;
        lineShown = false;
        invalidateAll();
    }
    if (kept)
        return;
    // Opaque, the view is drawn into an image of its own under one plain
    // rectangle, the bounds of what is dirty, and copied out at once: drawn
    // straight into a frame whose dirty region is several rectangles (the
    // pitch line's columns cross the view), every path would be cut against
    // all of them.
    const auto clip = g.getClipBounds().getIntersection(getLocalBounds());
    if (clip.isEmpty())
        return;
    const float scale = g.getInternalContext().getPhysicalPixelScaleFactor();
    const int w = juce::roundToInt(static_cast<float>(getWidth()) * scale);
    const int h = juce::roundToInt(static_cast<float>(getHeight()) * scale);
    if (frameImage.isNull() || frameImage.getWidth() != w || frameImage.getHeight() != h)
        frameImage = juce::Image(juce::Image::RGB, w, h, false);
    {
        juce::Graphics fg(frameImage);
        fg.addTransform(juce::AffineTransform::scale(scale));
        fg.reduceClipRegion(clip);
        fg.setFont(g.getCurrentFont());
        fg.fillAll(background());
        drawLineAndGrid(fg);
    }
    g.setOpacity(1.0f);
    if (scale == 1.0f)
        g.drawImageAt(frameImage, 0, 0);
    else
        g.drawImageTransformed(frameImage, juce::AffineTransform::scale(1.0f / scale));
}

bool Analyzer::paintKeptFrame(juce::Graphics& g)
{
    const int w = getWidth();
    const int h = getHeight();
    if (g.getInternalContext().getPhysicalPixelScaleFactor() != 1.0f || w <= 0 || h <= 0)
        return false;
    if (frameImage.isNull() || frameImage.getWidth() != w || frameImage.getHeight() != h)
    {
        frameImage = juce::Image(juce::Image::RGB, w, h, false);
        pendingAll = true;
    }
    if (gridImage.isNull())
    {
        makeGridImage(g.getCurrentFont());
        underImage = {};
    }
    if (! currentSpans())
        return false;
    const auto colour = background();
    if (underImage.isNull() || underImage.getWidth() != w || underImage.getHeight() != h || colour != underColour)
    {
        underImage = juce::Image(juce::Image::RGB, w, h, false);
        {
            juce::Graphics ug(underImage);
            ug.fillAll(colour);
            ug.drawImageAt(gridImage, 0, 0);
        }
        underColour = colour;
        findUnderRuns();
        pendingAll = true;
    }
    juce::Rectangle<int> rebuilt[mostPendingAreas];
    size_t count = 0;
    if (pendingAll)
        rebuilt[count++] = getLocalBounds();
    else
        for (size_t k = 0; k < pendingCount; ++k)
            rebuilt[count++] = pendingAreas[k].getIntersection(getLocalBounds());
    pendingAll = false;
    pendingCount = 0;

    // Where the window's renderer allows it, the areas are made straight in
    // its pixels, and the kept frame is left behind until a paint that
    // cannot (then it is made again whole).
    juce::Image target;
    juce::Point<int> offset;
    auto* renderer = dynamic_cast<PixelTargetRenderer*>(&g.getInternalContext());
    const bool direct = renderer != nullptr && renderer->plainTarget(target, offset);
    if (! direct && frameBehind)
    {
        count = 0;
        rebuilt[count++] = getLocalBounds();
        frameBehind = false;
    }

    // Area by area, each rebuilt and copied out while its rows are still in
    // the cache; one image drawn under a clip of many rectangles would first
    // be cut to their outline, row by row. Whatever else is dirty (another
    // component's repaint across the view) comes last.
    const juce::Graphics::ScopedSaveState state(g);
    g.setOpacity(1.0f);
    for (size_t k = 0; k < count; ++k)
    {
        const auto& area = rebuilt[k];
        if (area.isEmpty())
            continue;
        if (direct)
            rebuildInto(target, offset, area.getIntersection(g.getClipBounds()));
        else
        {
            rebuildFrame(area);
            if (! g.clipRegionIntersects(area))
                continue;
            g.drawImageAt(frameImage.getClippedImage(area), area.getX(), area.getY());
        }
        g.excludeClipRegion(area);
    }
    const auto rest = g.getClipBounds().getIntersection(getLocalBounds());
    if (! g.isClipEmpty() && ! rest.isEmpty())
    {
        if (direct)
            rebuildInto(target, offset, rest);
        else
            g.drawImageAt(frameImage.getClippedImage(rest), rest.getX(), rest.getY());
    }
    frameBehind = frameBehind || direct;
    return true;
}

void Analyzer::rebuildFrame(juce::Rectangle<int> area)
{
    const juce::Image::BitmapData pixels(frameImage, area.getX(), area.getY(), area.getWidth(), area.getHeight(),
                                         juce::Image::BitmapData::readWrite);
    rebuild(pixels, area);
}

void Analyzer::rebuildInto(juce::Image& target, juce::Point<int> offset, juce::Rectangle<int> area)
{
    if (area.isEmpty())
        return;
    const juce::Image::BitmapData pixels(target, area.getX() + offset.getX(), area.getY() + offset.getY(),
                                         area.getWidth(), area.getHeight(), juce::Image::BitmapData::readWrite);
    rebuild(pixels, area);
}

// The line is blended over the composited background and grid (the drawer
// puts the grid back over it where the order matters); the marker lies
// under both, so its columns are composited in that order first.
void Analyzer::rebuild(const juce::Image::BitmapData& pixels, juce::Rectangle<int> area)
{
    {
        // The plain ground set, the grid's pixels copied from where they are
        // kept together: most of what lies under the line is the one colour,
        // and each row read of the whole image would be a cache miss.
        const juce::Range<int> columns(area.getX(), area.getRight());
        const auto rowBytes = static_cast<size_t>(area.getWidth() * pixels.pixelStride);
        constexpr int ahead = 4;
        for (int y = 0; y < area.getHeight(); ++y)
        {
            if (y + ahead < area.getHeight())
                prefetchRowForWrite(pixels.getLinePointer(y + ahead), rowBytes);
            auto* row = pixels.getLinePointer(y);
            fillOpaqueRow(pixels, row, underGround, area.getWidth());
            const auto underY = static_cast<size_t>(area.getY() + y);
            for (auto k = underRowStarts[underY]; k < underRowStarts[underY + 1]; ++k)
            {
                const auto& run = underRuns[k];
                const auto part = run.columns.getIntersectionWith(columns);
                if (part.isEmpty())
                    continue;
                const auto* source = underRunPixels.data() + run.firstPixel
                                     + static_cast<size_t>(part.getStart() - run.columns.getStart());
                copyOpaqueRow(pixels, row + (part.getStart() - area.getX()) * pixels.pixelStride,
                              reinterpret_cast<const juce::uint8*>(source), sizeof(juce::PixelRGB), part.getLength());
            }
        }
    }
    const auto covered = markerShown ? markerColumn(markerX).getIntersection(area) : juce::Rectangle<int>();
    if (! covered.isEmpty())
    {
        const auto& column = composedMarkerColumn();
        const juce::Image::BitmapData marker(column, juce::Image::BitmapData::readOnly);
        // The composited columns start at the view's part of the marker's.
        const int x = covered.getX() - std::max(0, markerColumn(markerX).getX());
        for (int y = covered.getY(); y < covered.getBottom(); ++y)
            copyOpaqueRow(pixels, pixels.getPixelPointer(covered.getX() - area.getX(), y - area.getY()),
                          marker.getPixelPointer(x, y), marker.pixelStride, covered.getWidth());
    }
    // The spans of the area's columns: they run from one column left of the view.
    const auto first = static_cast<size_t>(std::clamp(area.getX() + 1, 0, static_cast<int>(spanStarts.size()) - 1));
    const auto end = static_cast<size_t>(std::clamp(area.getRight() + 1, 0, static_cast<int>(spanStarts.size()) - 1));
    const juce::Image::BitmapData grid(gridImage, juce::Image::BitmapData::readOnly);
    drawer->blendSpectrum(spans.data() + spanStarts[first], spans.data() + spanStarts[end], getLocalBounds().toFloat(),
                          colourFunction, { pixels, grid, underColour, area.getPosition() }, area);
}

void Analyzer::findUnderRuns()
{
    underGround.set(underColour.getPixelARGB());
    underRuns.clear();
    underRunPixels.clear();
    underRowStarts.assign(static_cast<size_t>(underImage.getHeight()) + 1, 0);
    const juce::Image::BitmapData under(underImage, juce::Image::BitmapData::readOnly);
    const auto pixelAt = [&](int x, int y) {
        return *reinterpret_cast<const juce::PixelRGB*>(under.getPixelPointer(x, y));
    };
    const auto isGround = [&](int x, int y) { return pixelAt(x, y).getNativeARGB() == underGround.getNativeARGB(); };
    for (int y = 0; y < under.height; ++y)
    {
        underRowStarts[static_cast<size_t>(y)] = underRuns.size();
        for (int x = 0; x < under.width;)
        {
            if (isGround(x, y))
            {
                ++x;
                continue;
            }
            UnderRun run { { x, x }, underRunPixels.size() };
            for (; x < under.width && ! isGround(x, y); ++x)
                underRunPixels.push_back(pixelAt(x, y));
            run.columns.setEnd(x);
            underRuns.push_back(run);
        }
    }
    underRowStarts.back() = underRuns.size();
}

juce::Rectangle<int> Analyzer::markerColumn(float x) const
{
    return { static_cast<int>(std::floor(x)) - 2, 0, 5, getHeight() };
}

// The marker's columns as a kept frame shows them, composited once per
// place, colour, ground and grid: background, marker, grid. The marker is
// the same in every row, so one row of it is drawn, at the same
// coordinates as over the view, and the grid blended over it row by row as
// the renderer blends an image.
const juce::Image& Analyzer::composedMarkerColumn()
{
    const auto column = markerColumn(markerX).getIntersection(getLocalBounds());
    if (markerImage.isNull() || markerImage.getHeight() != getHeight() || markerImageX != markerX
        || markerImageColour != markerColour || markerImageGround != underColour || ! (markerImageGrid == gridImage))
    {
        if (markerRow.isNull() || markerRow.getWidth() != getWidth())
            markerRow = juce::Image(juce::Image::RGB, getWidth(), 1, false);
        {
            juce::Graphics rg(markerRow);
            rg.reduceClipRegion(column.getX(), 0, column.getWidth(), 1);
            rg.fillAll(underColour);
            rg.setColour(markerColour);
            rg.drawLine(markerX, 0.0f, markerX, 1.0f, 2.0f);
        }
        if (markerImage.isNull() || markerImage.getHeight() != getHeight())
            markerImage = juce::Image(juce::Image::RGB, 5, getHeight(), false);
        // The grid of those columns, kept apart while the marker stays in
        // them: read down the grid's own rows it is a cache miss a pixel.
        // Known by the uncut columns: at the view's left edge several places
        // cut to the same first column, each to a different width.
        const int left = markerColumn(markerX).getX();
        if (markerGrid.isNull() || markerGrid.getHeight() != getHeight() || markerGridLeft != left
            || ! (markerImageGrid == gridImage))
        {
            markerGrid = juce::Image(juce::Image::ARGB, 5, getHeight(), true);
            const juce::Image::BitmapData from(gridImage, juce::Image::BitmapData::readOnly);
            const juce::Image::BitmapData to(markerGrid, juce::Image::BitmapData::writeOnly);
            for (int y = 0; y < column.getHeight(); ++y)
                std::memcpy(to.getLinePointer(y), from.getPixelPointer(column.getX(), y),
                            static_cast<size_t>(column.getWidth() * from.pixelStride));
            markerGridLeft = left;
        }
        const juce::Image::BitmapData row(markerRow, juce::Image::BitmapData::readOnly);
        const juce::Image::BitmapData grid(markerGrid, juce::Image::BitmapData::readOnly);
        const juce::Image::BitmapData marker(markerImage, juce::Image::BitmapData::writeOnly);
        // The marker's row read once; pointers and strides in locals, which
        // the pixels written cannot alias.
        juce::PixelRGB rowPixels[5];
        const int width = std::min(column.getWidth(), 5);
        for (int x = 0; x < width; ++x)
            rowPixels[x] = *reinterpret_cast<const juce::PixelRGB*>(row.getPixelPointer(column.getX() + x, 0));
        const auto* gridLine = grid.getLinePointer(0);
        auto* markerLine = marker.getLinePointer(0);
        const std::ptrdiff_t gridStride = grid.lineStride, markerStride = marker.lineStride;
        const int gridPixel = grid.pixelStride, markerPixel = marker.pixelStride;
        for (int y = 0; y < column.getHeight(); ++y, gridLine += gridStride, markerLine += markerStride)
            for (int x = 0; x < width; ++x)
            {
                auto pixel = rowPixels[x];
                pixel.blend(*reinterpret_cast<const juce::PixelARGB*>(gridLine + x * gridPixel));
                *reinterpret_cast<juce::PixelRGB*>(markerLine + x * markerPixel) = pixel;
            }
        markerImageX = markerX;
        markerImageColour = markerColour;
        markerImageGround = underColour;
        markerImageGrid = gridImage;
    }
    return markerImage;
}

void Analyzer::drawMarker(juce::Graphics& g) const
{
    g.setColour(markerColour);
    g.drawLine(markerX, 0.0f, markerX, static_cast<float>(getHeight()), 2.0f);
}

void Analyzer::drawLineAndGrid(juce::Graphics& g)
{
    if (markerShown)
        drawMarker(g);
    g.setOpacity(1.0f);
    drawer->drawSpectrum(static_cast<float>(sampleRate), decibelRange, logFrequencyRange, spectrum,
                         static_cast<size_t>(fftSize / 2), colourFunction, getLocalBounds().toFloat(), g);
    drawGrid(g);
}

void Analyzer::drawGrid(juce::Graphics& g)
{
    if (getWidth() <= 0 || getHeight() <= 0)
        return;
    if (gridImage.isNull())
        makeGridImage(g.getCurrentFont());
    g.setColour(juce::Colours::black); // drawn at full opacity
    const auto clip = g.getClipBounds();
    for (const auto& tile : gridTiles)
        if (tile.intersects(clip))
            g.drawImage(gridImage, tile.getX(), tile.getY(), tile.getWidth(), tile.getHeight(), tile.getX(),
                        tile.getY(), tile.getWidth(), tile.getHeight());
}

void Analyzer::makeGridImage(const juce::Font& font)
{
    {
        // Drawn whole: the drawer sizes the grid from the clip.
        gridImage = juce::Image(juce::Image::ARGB, getWidth(), getHeight(), true);
        {
            juce::Graphics ig(gridImage);
            ig.setFont(font);
            const auto frequencies = makeFrequencyGrid(frequencyRange, { 1, 2, 5 });
            const auto offsets = makeDecibelGrid(decibelRange, 10.0f);
            drawer->drawGrid(frequencies, offsets, logFrequencyRange, decibelRange, ig);
        }
        // The grid's thin lines and short labels cover little of the view:
        // only the squares that hold any of it are drawn, joined into a few rectangles.
        juce::RectangleList<int> used;
        const juce::Image::BitmapData pixels(gridImage, juce::Image::BitmapData::readOnly);
        for (int ty = 0; ty < getHeight(); ty += gridTileSize)
            for (int tx = 0; tx < getWidth(); tx += gridTileSize)
            {
                const juce::Rectangle<int> tile(tx, ty, std::min(gridTileSize, getWidth() - tx),
                                                std::min(gridTileSize, getHeight() - ty));
                bool any = false;
                for (int y = tile.getY(); y < tile.getBottom() && ! any; ++y)
                {
                    const auto* row = reinterpret_cast<const juce::PixelARGB*>(pixels.getPixelPointer(tile.getX(), y));
                    for (int x = 0; x < tile.getWidth() && ! any; ++x)
                        any = row[x].getAlpha() != 0;
                }
                if (any)
                    used.addWithoutMerging(tile);
            }
        used.consolidate();
        gridTiles.assign(used.begin(), used.end());
    }
}
