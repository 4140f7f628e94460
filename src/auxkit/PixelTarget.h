#pragma once

#include <juce_gui_basics/juce_gui_basics.h>

#include <memory>

// The framework's software renderer, made for a window's paint by
// PixelTargetLookAndFeel, that lets a view copy an opaque frame it keeps
// straight into the window's image: the renderer's general image fill costs
// several times a plain copy of the rows.
class PixelTargetRenderer : public juce::LowLevelGraphicsSoftwareRenderer
{
public:
    PixelTargetRenderer(const juce::Image& target, juce::Point<int> origin, const juce::RectangleList<int>& clip);

    // The pixels of area of an RGB image, put at `at` (user coordinates)
    // under the current clip: what drawImageAt of that part gives at full
    // opacity. False, with nothing drawn, where that would not be a plain
    // copy: a transform beyond whole pixels, a clip other than rectangles, a
    // transparency layer, an opacity below 1, a format other than these.
    bool copyOpaque(const juce::Image& source, juce::Rectangle<int> area, juce::Point<int> at);

    // For a view that makes its opaque pixels itself: the image drawn into and
    // where the user point (0, 0) lies in it, where drawing is as plain as
    // copyOpaque needs. A view may then write its own pixels there, inside
    // its bounds and the clip's bounds (what lies there outside the clip is
    // not shown, or is the view's own).
    bool plainTarget(juce::Image& image, juce::Point<int>& offset) const;

private:
    juce::Image target;
};

// Draws area of an opaque RGB image at `at` in g, as
// g.drawImageAt(image.getClippedImage(area), at.x, at.y) at full opacity
// does; straight into the window's pixels where g renders through a
// PixelTargetRenderer that can.
void drawOpaqueImageAt(juce::Graphics& g, const juce::Image& image, juce::Rectangle<int> area, juce::Point<int> at);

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

// The rows of an opaque RGB area (from's rows from `top`, from column
// `left`) over all of to, which has its size.
void copyOpaqueRows(const juce::Image::BitmapData& to, const juce::Image::BitmapData& from, int left, int top);

// The default look, whose windows paint through a PixelTargetRenderer.
class PixelTargetLookAndFeel : public juce::LookAndFeel_V4
{
public:
    std::unique_ptr<juce::LowLevelGraphicsContext> createGraphicsContext(const juce::Image& imageToRenderOn,
                                                                         juce::Point<int> origin,
                                                                         const juce::RectangleList<int>& initialClip) override;
};
