/*
 * Checks a software renderer that can hand out its target image for direct pixel writes, and the
 * row helpers that do such writes. A table of drawing states decides when plainTarget may give the
 * image and with what offset. The row test then draws the same content twice, once through
 * juce::Graphics and once row by row, and compares the bytes. The last test checks that the look
 * and feel supplies this renderer as a paint's graphics context.
 */
#include "auxkit/PixelTarget.h"

#include <gtest/gtest.h>

#include <cstring>
#include <functional>
#include <vector>

namespace
{
// The same seed gives the same picture, so a failure repeats. The colours carry random alpha, so
// an ARGB picture also has translucent pixels.
juce::Image noise(juce::Image::PixelFormat format, int width, int height, int seed)
{
    juce::Image image(format, width, height, false);
    juce::Random random(seed);
    for (int y = 0; y < height; ++y)
        for (int x = 0; x < width; ++x)
            image.setPixelAt(x, y, juce::Colour(static_cast<juce::uint32>(random.nextInt())));
    return image;
}

// Byte for byte, alpha included.
int differingRows(const juce::Image& a, const juce::Image& b)
{
    const juce::Image::BitmapData pa(a, juce::Image::BitmapData::readOnly);
    const juce::Image::BitmapData pb(b, juce::Image::BitmapData::readOnly);
    int rows = 0;
    // Just the width times pixelStride bytes of a line are compared, which leaves out padding at
    // its end. Both images must share size and format, since a's measures serve for both.
    for (int y = 0; y < a.getHeight(); ++y)
        rows += std::memcmp(pa.getLinePointer(y), pb.getLinePointer(y), static_cast<size_t>(a.getWidth() * pa.pixelStride))
                        != 0
                    ? 1
                    : 0;
    return rows;
}

// What a window's paint gives: a renderer on an image of the region's
// bounds, user (0, 0) at origin, the region as its clip; setUp changes the
// state as a component's paint would before it draws.
struct Case
{
    const char* name;
    juce::Image::PixelFormat target;
    juce::Point<int> origin;
    std::vector<juce::Rectangle<int>> clip;
    std::function<void(juce::Graphics&)> setUp;
    // Whether plainTarget gives the target, and where user (0, 0) then lies.
    bool plain;
    juce::Point<int> offset;
    // True where setUp opens a transparency layer, which has to be closed again before the
    // renderer goes.
    bool inLayer = false;
};

TEST(PixelTargetRenderer, GivesItsImageOnlyWhereDrawingThereIsPlain)
{
    const auto none = [](juce::Graphics&) {};
    // A pure shift stays plain and adds up: origin (-8, -2) moved by (11, 7) gives (3, 5). A clip
    // of several rectangles is plain as well. A scale, an opacity below one, an open layer or a
    // path clip gives no target, because pixels written directly would bypass it.
    const std::vector<Case> cases {
        { "whole", juce::Image::ARGB, {}, { { 0, 0, 96, 64 } }, none, true, {} },
        { "two areas of a region, origin moved", juce::Image::ARGB, { -30, -20 },
          { { 0, 0, 17, 40 }, { 50, 10, 30, 12 } }, none, true, { -30, -20 } },
        { "an RGB window", juce::Image::RGB, { -3, -4 }, { { 5, 0, 40, 64 } }, none, true, { -3, -4 } },
        { "a component's origin", juce::Image::ARGB, { -8, -2 }, { { 0, 0, 96, 64 } },
          [](juce::Graphics& g) { g.setOrigin({ 11, 7 }); g.reduceClipRegion(0, 0, 40, 20); }, true, { 3, 5 } },
        { "scaled", juce::Image::ARGB, {}, { { 0, 0, 96, 64 } },
          [](juce::Graphics& g) { g.addTransform(juce::AffineTransform::scale(2.0f)); }, false, {} },
        { "half opacity", juce::Image::ARGB, {}, { { 0, 0, 96, 64 } }, [](juce::Graphics& g) { g.setOpacity(0.5f); },
          false, {} },
        { "in a transparency layer", juce::Image::ARGB, {}, { { 0, 0, 96, 64 } },
          [](juce::Graphics& g) { g.beginTransparencyLayer(0.7f); }, false, {}, true },
        { "clipped to a path", juce::Image::ARGB, {}, { { 0, 0, 96, 64 } },
          [](juce::Graphics& g) {
              juce::Path p;
              p.addEllipse(5.0f, 5.0f, 60.0f, 40.0f);
              g.reduceClipRegion(p);
          },
          false, {} },
    };
    for (const auto& c : cases)
    {
        SCOPED_TRACE(c.name);
        juce::Image window(c.target, 96, 64, true);
        juce::RectangleList<int> clip;
        for (const auto& r : c.clip)
            clip.addWithoutMerging(r);
        PixelTargetRenderer renderer(window, c.origin, clip);
        juce::Graphics g(renderer);
        c.setUp(g);
        juce::Image image;
        juce::Point<int> offset;
        ASSERT_EQ(renderer.plainTarget(image, offset), c.plain);
        if (c.plain)
        {
            // Image equality compares the shared pixel data, not the colours, so a copy with equal
            // pixels would fail here.
            EXPECT_TRUE(image == window);
            EXPECT_EQ(offset, c.offset);
        }
        if (c.inLayer)
            g.endTransparencyLayer();
    }
}

// The rows a view writes give the bytes the renderer gives for the same
// drawing at full opacity, in an ARGB and an RGB window.
TEST(PixelTargetRenderer, RowsAreWrittenAsTheRendererDrawsThem)
{
    const auto source = noise(juce::Image::RGB, 40, 6, 1);
    const juce::Colour colour(0xFF3A4B5Cu);
    for (const auto format : { juce::Image::ARGB, juce::Image::RGB })
    {
        SCOPED_TRACE(format == juce::Image::ARGB ? "ARGB" : "RGB");
        const auto start = noise(format, 48, 12, 2);
        // Both versions start from the same noise, so a byte changed outside the drawn rows shows
        // up as well.
        auto expected = start.createCopy();
        {
            juce::Graphics g(expected);
            g.drawImageAt(source, 3, 0);
            g.setColour(colour);
            g.fillRect(5, 8, 30, 3);
        }
        auto written = start.createCopy();
        {
            const juce::Image::BitmapData to(written, juce::Image::BitmapData::readWrite);
            const juce::Image::BitmapData from(source, juce::Image::BitmapData::readOnly);
            for (int y = 0; y < source.getHeight(); ++y)
            {
                prefetchRowForWrite(to.getPixelPointer(3, y), static_cast<size_t>(40 * to.pixelStride));
                copyOpaqueRow(to, to.getPixelPointer(3, y), from.getLinePointer(y), from.pixelStride, 40);
            }
            juce::PixelRGB pixel;
            // getPixelARGB gives premultiplied components; with alpha 0xFF they equal the colour's
            // own.
            pixel.set(colour.getPixelARGB());
            // Rows 8, 9 and 10 from x = 5 match fillRect(5, 8, 30, 3).
            for (int y = 8; y < 11; ++y)
                fillOpaqueRow(to, to.getPixelPointer(5, y), pixel, 30);
        }
        EXPECT_EQ(differingRows(written, expected), 0);
        EXPECT_GT(differingRows(written, start), 0) << "nothing written";
    }
}

TEST(PixelTargetRenderer, TheLookMakesOneForEveryPaint)
{
    PixelTargetLookAndFeel look;
    juce::Image image(juce::Image::ARGB, 8, 8, true);
    const auto context = look.createGraphicsContext(image, {}, juce::RectangleList<int>(image.getBounds()));
    // The cast gives null for a plain software renderer, so this also fails if the look falls back
    // to the default context.
    EXPECT_NE(dynamic_cast<PixelTargetRenderer*>(context.get()), nullptr);
}
} // namespace
