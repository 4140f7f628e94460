#pragma once

#include <juce_gui_basics/juce_gui_basics.h>

#include <memory>

// The framework's software renderer, made for a window's paint by
// PixelTargetLookAndFeel, that lets a view which makes its opaque pixels
// itself write them straight into the window's image: drawn from a frame of
// its own, the renderer's general image fill would copy each row again.
class PixelTargetRenderer : public juce::LowLevelGraphicsSoftwareRenderer
{
public:
    PixelTargetRenderer(const juce::Image& target, juce::Point<int> origin, const juce::RectangleList<int>& clip);

    // The image drawn into and where the user point (0, 0) lies in it, where
    // drawing there is plain: a translation by whole pixels, a clip of
    // rectangles, no transparency layer, full opacity, an RGB or ARGB image.
    // A view may then write its own pixels there, inside its bounds and the
    // clip's bounds (what lies there outside the clip is not shown, or is
    // the view's own).
    bool plainTarget(juce::Image& image, juce::Point<int>& offset) const;

private:
    juce::Image target;
};

// One row of opaque RGB pixels (sourceStride bytes apart) written over a
// row of an RGB or ARGB image, as the software renderer sets them at full
// opacity.
void copyOpaqueRow(const juce::Image::BitmapData& to, juce::uint8* destination, const juce::uint8* source,
                   int sourceStride, int width);

// width pixels of a row of an RGB or ARGB image set to an opaque colour.
void fillOpaqueRow(const juce::Image::BitmapData& to, juce::uint8* destination, juce::PixelRGB colour, int width);

// Asks for the cache lines at both ends of a row about to be written. A
// window's rows lie a page apart, where the processor's own prefetch stops;
// a few rows ahead it overlaps the wait with the rows before.
void prefetchRowForWrite(const juce::uint8* first, size_t bytes);

// The default look, whose windows paint through a PixelTargetRenderer.
class PixelTargetLookAndFeel : public juce::LookAndFeel_V4
{
public:
    std::unique_ptr<juce::LowLevelGraphicsContext> createGraphicsContext(const juce::Image& imageToRenderOn,
                                                                         juce::Point<int> origin,
                                                                         const juce::RectangleList<int>& initialClip) override;
};
