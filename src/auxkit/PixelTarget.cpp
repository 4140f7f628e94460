#include "auxkit/PixelTarget.h"

#include <algorithm>
#include <cstring>

#if defined(_MSC_VER) && (defined(_M_X64) || defined(_M_IX86))
#include <xmmintrin.h>
#endif

namespace
{
using RectangleRegion
    = juce::RenderingHelpers::ClipRegions<juce::RenderingHelpers::SoftwareRendererSavedState>::RectangleListRegion;

inline void prefetchForWrite(const void* p)
{
#if defined(__GNUC__)
    __builtin_prefetch(p, 1);
#elif defined(_MSC_VER) && (defined(_M_X64) || defined(_M_IX86))
    _mm_prefetch(static_cast<const char*>(p), _MM_HINT_T0);
#else
    (void) p;
#endif
}

bool plainState(const juce::RenderingHelpers::SoftwareRendererSavedState& state, const juce::Image& target)
{
    // Inside a transparency layer the state draws into the layer's image.
    return state.image == target && state.transform.isOnlyTranslated && state.fillType.colour.getAlpha() == 255
           && (target.getFormat() == juce::Image::RGB || target.getFormat() == juce::Image::ARGB);
}
} // namespace

// The common strides as plain loops the compiler can widen.
void copyOpaqueRow(const juce::Image::BitmapData& to, juce::uint8* d, const juce::uint8* s, int sourceStride,
                   int width)
{
    if (to.pixelFormat == juce::Image::RGB && to.pixelStride == sourceStride)
    {
        std::memcpy(d, s, static_cast<size_t>(width * sourceStride));
        return;
    }
    if (to.pixelFormat == juce::Image::ARGB && to.pixelStride == 4 && sourceStride == 3)
    {
        auto* out = reinterpret_cast<juce::PixelARGB*>(d);
        const auto* in = reinterpret_cast<const juce::PixelRGB*>(s);
        for (int x = 0; x < width; ++x)
            out[x].set(in[x]);
        return;
    }
    for (int x = 0; x < width; ++x, d += to.pixelStride, s += sourceStride)
    {
        const auto& pixel = *reinterpret_cast<const juce::PixelRGB*>(s);
        if (to.pixelFormat == juce::Image::ARGB)
            reinterpret_cast<juce::PixelARGB*>(d)->set(pixel);
        else
            reinterpret_cast<juce::PixelRGB*>(d)->set(pixel);
    }
}

void fillOpaqueRow(const juce::Image::BitmapData& to, juce::uint8* d, juce::PixelRGB colour, int width)
{
    if (to.pixelFormat == juce::Image::ARGB && to.pixelStride == 4)
    {
        juce::PixelARGB pixel;
        pixel.set(colour);
        std::fill_n(reinterpret_cast<juce::PixelARGB*>(d), width, pixel);
        return;
    }
    if (to.pixelStride == 3)
    {
        std::fill_n(reinterpret_cast<juce::PixelRGB*>(d), width, colour);
        return;
    }
    for (int x = 0; x < width; ++x, d += to.pixelStride)
    {
        if (to.pixelFormat == juce::Image::ARGB)
            reinterpret_cast<juce::PixelARGB*>(d)->set(colour);
        else
            reinterpret_cast<juce::PixelRGB*>(d)->set(colour);
    }
}

void prefetchRowForWrite(const juce::uint8* first, size_t bytes)
{
    if (bytes == 0)
        return;
    prefetchForWrite(first);
    prefetchForWrite(first + bytes - 1);
}

void copyOpaqueRows(const juce::Image::BitmapData& to, const juce::Image::BitmapData& from, int left, int top)
{
    constexpr int ahead = 4;
    const int height = to.height, width = to.width;
    const auto bytes = static_cast<size_t>(width * to.pixelStride);
    for (int y = 0; y < height; ++y)
    {
        if (y + ahead < height)
        {
            prefetchRowForWrite(to.getLinePointer(y + ahead), bytes);
            prefetchRowForWrite(from.getPixelPointer(left, top + y + ahead), static_cast<size_t>(width * from.pixelStride));
        }
        copyOpaqueRow(to, to.getLinePointer(y), from.getPixelPointer(left, top + y), from.pixelStride, width);
    }
}

PixelTargetRenderer::PixelTargetRenderer(const juce::Image& target_, juce::Point<int> origin,
                                         const juce::RectangleList<int>& clip)
    : LowLevelGraphicsSoftwareRenderer(target_, origin, clip), target(target_)
{
}

bool PixelTargetRenderer::copyOpaque(const juce::Image& source, juce::Rectangle<int> area, juce::Point<int> at)
{
    auto& state = *stack;
    if (!plainState(state, target) || source.getFormat() != juce::Image::RGB)
        return false;
    if (state.clip == nullptr)
        return true; // nothing can be drawn
    const auto* region = dynamic_cast<const RectangleRegion*>(state.clip.get());
    if (region == nullptr)
        return false;
    area = area.getIntersection(source.getBounds());
    const auto placed = area.withPosition(at) + state.transform.offset;
    const auto inTarget = placed.getIntersection(target.getBounds());
    if (inTarget.isEmpty())
        return true;
    const juce::Image::BitmapData from(source, juce::Image::BitmapData::readOnly);
    for (const auto& rectangle : region->clip)
    {
        const auto part = rectangle.getIntersection(inTarget);
        if (part.isEmpty())
            continue;
        const juce::Image::BitmapData to(target, part.getX(), part.getY(), part.getWidth(), part.getHeight(),
                                         juce::Image::BitmapData::readWrite);
        copyOpaqueRows(to, from, area.getX() + part.getX() - placed.getX(), area.getY() + part.getY() - placed.getY());
    }
    return true;
}

bool PixelTargetRenderer::plainTarget(juce::Image& image, juce::Point<int>& offset) const
{
    auto& state = *stack;
    if (!plainState(state, target) || (state.clip != nullptr && dynamic_cast<const RectangleRegion*>(state.clip.get()) == nullptr))
        return false;
    image = target;
    offset = state.transform.offset;
    return true;
}

void drawOpaqueImageAt(juce::Graphics& g, const juce::Image& image, juce::Rectangle<int> area, juce::Point<int> at)
{
    if (auto* renderer = dynamic_cast<PixelTargetRenderer*>(&g.getInternalContext()))
        if (renderer->copyOpaque(image, area, at))
            return;
    g.drawImageAt(image.getClippedImage(area), at.getX(), at.getY());
}

std::unique_ptr<juce::LowLevelGraphicsContext>
PixelTargetLookAndFeel::createGraphicsContext(const juce::Image& imageToRenderOn, juce::Point<int> origin,
                                              const juce::RectangleList<int>& initialClip)
{
    return std::make_unique<PixelTargetRenderer>(imageToRenderOn, origin, initialClip);
}
