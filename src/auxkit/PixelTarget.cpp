/*
 * Supports writing opaque pixels straight into the image that a software renderer draws on. The
 * look and feel creates a renderer that remembers its image, and plainTarget tells whether the
 * current state is simple enough for direct writes, giving the image and the offset. The row
 * functions copy or fill one row in RGB or ARGB, in bulk where the strides allow it.
 */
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
    // The second argument, 1, announces a write rather than a read.
    __builtin_prefetch(p, 1);
#elif defined(_MSC_VER) && (defined(_M_X64) || defined(_M_IX86))
    _mm_prefetch(static_cast<const char*>(p), _MM_HINT_T0);
#else
    (void) p;
#endif
}

// Direct writes cannot scale, rotate or blend, so the state may only translate and must have full
// alpha.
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
        // Equal format and stride mean equal byte layout: 100 pixels of stride 3 go over as 300
        // bytes. The rows must not overlap.
        std::memcpy(d, s, static_cast<size_t>(width * sourceStride));
        return;
    }
    if (to.pixelFormat == juce::Image::ARGB && to.pixelStride == 4 && sourceStride == 3)
    {
        auto* out = reinterpret_cast<juce::PixelARGB*>(d);
        const auto* in = reinterpret_cast<const juce::PixelRGB*>(s);
        for (int x = 0; x < width; ++x)
            out[x].set(in[x]);
        // set() from an RGB pixel has also made the alpha 255.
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
    // PixelRGB is 3 packed bytes, so the row can be treated as an array of them only at this
    // stride.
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
    // For an empty row the second address below would lie before its start.
    if (bytes == 0)
        return;
    prefetchForWrite(first);
    prefetchForWrite(first + bytes - 1);
}

PixelTargetRenderer::PixelTargetRenderer(const juce::Image& target_, juce::Point<int> origin,
                                         const juce::RectangleList<int>& clip)
    : LowLevelGraphicsSoftwareRenderer(target_, origin, clip), target(target_)
{
}

bool PixelTargetRenderer::plainTarget(juce::Image& image, juce::Point<int>& offset) const
{
    auto& state = *stack;
    // A null clip or a list of rectangles passes; other kinds of region are refused. The clip is
    // not handed out, so the caller must keep to it on its own. On false, image and offset are
    // left untouched.
    if (!plainState(state, target)
        || (state.clip != nullptr && dynamic_cast<const RectangleRegion*>(state.clip.get()) == nullptr))
        return false;
    image = target;
    offset = state.transform.offset;
    return true;
}

std::unique_ptr<juce::LowLevelGraphicsContext>
PixelTargetLookAndFeel::createGraphicsContext(const juce::Image& imageToRenderOn, juce::Point<int> origin,
                                              const juce::RectangleList<int>& initialClip)
{
    return std::make_unique<PixelTargetRenderer>(imageToRenderOn, origin, initialClip);
}
