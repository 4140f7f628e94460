#include "auxkit/PixelTarget.h"

#include <gtest/gtest.h>

#include <cstring>
#include <functional>
#include <vector>

namespace
{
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
    juce::Image::PixelFormat source;
    juce::Rectangle<int> area;
    juce::Point<int> at;
    std::function<void(juce::Graphics&)> setUp;
    // What plainTarget says; copyOpaque copies where it does and the image is RGB.
    bool plain;
    bool inLayer = false;
};

TEST(PixelTargetRenderer, CopiesAsTheRendererDrawsAndOnlyWhereThatIsAPlainCopy)
{
    const auto none = [](juce::Graphics&) {};
    const std::vector<Case> cases {
        { "whole", juce::Image::ARGB, {}, { { 0, 0, 96, 64 } }, juce::Image::RGB, { 0, 0, 96, 64 }, {}, none, true },
        { "two areas of a region, origin moved", juce::Image::ARGB, { -30, -20 },
          { { 0, 0, 17, 40 }, { 50, 10, 30, 12 } }, juce::Image::RGB, { 20, 15, 70, 50 }, { 24, 18 }, none, true },
        { "an RGB window", juce::Image::RGB, { -3, -4 }, { { 5, 0, 40, 64 }, { 60, 30, 36, 34 } }, juce::Image::RGB,
          { 0, 0, 96, 64 }, {}, none, true },
        { "cut by the source and the window", juce::Image::ARGB, {}, { { 0, 0, 96, 64 } }, juce::Image::RGB,
          { -10, 40, 200, 200 }, { -5, 30 }, none, true },
        { "a component's origin", juce::Image::ARGB, { -8, -2 }, { { 0, 0, 96, 64 } }, juce::Image::RGB,
          { 0, 0, 50, 30 }, { 3, 1 }, [](juce::Graphics& g) { g.setOrigin({ 11, 7 }); g.reduceClipRegion(0, 0, 40, 20); },
          true },
        { "scaled", juce::Image::ARGB, {}, { { 0, 0, 96, 64 } }, juce::Image::RGB, { 0, 0, 40, 30 }, {},
          [](juce::Graphics& g) { g.addTransform(juce::AffineTransform::scale(2.0f)); }, false },
        { "half opacity", juce::Image::ARGB, {}, { { 0, 0, 96, 64 } }, juce::Image::RGB, { 0, 0, 40, 30 }, {},
          [](juce::Graphics& g) { g.setOpacity(0.5f); }, false },
        { "in a transparency layer", juce::Image::ARGB, {}, { { 0, 0, 96, 64 } }, juce::Image::RGB, { 0, 0, 40, 30 },
          {}, [](juce::Graphics& g) { g.beginTransparencyLayer(0.7f); }, false, true },
        { "clipped to a path", juce::Image::ARGB, {}, { { 0, 0, 96, 64 } }, juce::Image::RGB, { 0, 0, 96, 64 }, {},
          [](juce::Graphics& g) {
              juce::Path p;
              p.addEllipse(5.0f, 5.0f, 60.0f, 40.0f);
              g.reduceClipRegion(p);
          },
          false },
        { "an image with alpha", juce::Image::ARGB, {}, { { 0, 0, 96, 64 } }, juce::Image::ARGB, { 0, 0, 96, 64 }, {},
          none, true },
    };
    for (const auto& c : cases)
    {
        SCOPED_TRACE(c.name);
        const auto source = noise(c.source, 90, 60, 1);
        const auto start = noise(c.target, 96, 64, 2);
        const juce::RectangleList<int> clip = [&] {
            juce::RectangleList<int> list;
            for (const auto& r : c.clip)
                list.addWithoutMerging(r);
            return list;
        }();
        const auto paint = [&](juce::LowLevelGraphicsSoftwareRenderer& renderer, bool throughCopy) {
            juce::Graphics g(renderer);
            c.setUp(g);
            if (throughCopy)
                drawOpaqueImageAt(g, source, c.area, c.at);
            else
                g.drawImageAt(source.getClippedImage(c.area), c.at.getX(), c.at.getY());
            if (c.inLayer)
                g.endTransparencyLayer();
        };

        auto expected = start.createCopy();
        {
            juce::LowLevelGraphicsSoftwareRenderer renderer(expected, c.origin, clip);
            paint(renderer, false);
        }
        auto shown = start.createCopy();
        {
            PixelTargetRenderer renderer(shown, c.origin, clip);
            {
                juce::Graphics g(renderer);
                c.setUp(g);
                juce::Image image;
                juce::Point<int> offset;
                EXPECT_EQ(renderer.plainTarget(image, offset), c.plain);
                EXPECT_EQ(renderer.copyOpaque(source, c.area, c.at), c.plain && c.source == juce::Image::RGB);
                if (c.plain)
                    EXPECT_TRUE(image == shown);
                if (c.inLayer)
                    g.endTransparencyLayer();
            }
        }
        shown = start.createCopy();
        {
            PixelTargetRenderer renderer(shown, c.origin, clip);
            paint(renderer, true);
        }
        EXPECT_EQ(differingRows(shown, expected), 0);
        EXPECT_GT(differingRows(shown, start), 0) << "nothing drawn";
    }
}

TEST(PixelTargetRenderer, TheLookMakesOneForEveryPaint)
{
    PixelTargetLookAndFeel look;
    juce::Image image(juce::Image::ARGB, 8, 8, true);
    const auto context = look.createGraphicsContext(image, {}, juce::RectangleList<int>(image.getBounds()));
    EXPECT_NE(dynamic_cast<PixelTargetRenderer*>(context.get()), nullptr);
}
} // namespace
