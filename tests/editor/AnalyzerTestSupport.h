#pragma once

// What the analyzer and window tests share: painting into images, reading
// pixels, and clicks delivered through a real window's peer.

#include <juce_gui_basics/juce_gui_basics.h>
#include <gtest/gtest.h>

#include <cmath>
#include <cstdlib>
#include <dlfcn.h>
#include <vector>

namespace analyzertest
{

// A component painted whole (children included) over an opaque background.
inline juce::Image paintOver(juce::Component& component, juce::Colour background = juce::Colours::black)
{
    juce::Image image(juce::Image::ARGB, std::max(1, component.getWidth()), std::max(1, component.getHeight()), true);
    juce::Graphics g(image);
    g.fillAll(background);
    component.paintEntireComponent(g, false);
    return image;
}

inline int brightness(juce::Colour c) { return std::max({ c.getRed(), c.getGreen(), c.getBlue() }); }

// Topmost row of a column whose brightness reaches the threshold; -1 when none.
inline int topmostBright(const juce::Image& image, int x, int threshold)
{
    for (int y = 0; y < image.getHeight(); ++y)
        if (brightness(image.getPixelAt(x, y)) >= threshold)
            return y;
    return -1;
}

inline int countBright(const juce::Image& image, int threshold)
{
    int n = 0;
    for (int y = 0; y < image.getHeight(); ++y)
        for (int x = 0; x < image.getWidth(); ++x)
            if (brightness(image.getPixelAt(x, y)) >= threshold)
                ++n;
    return n;
}

inline bool near(juce::Colour a, juce::Colour b, int tolerance)
{
    return std::abs(a.getRed() - b.getRed()) <= tolerance && std::abs(a.getGreen() - b.getGreen()) <= tolerance
           && std::abs(a.getBlue() - b.getBlue()) <= tolerance;
}

inline std::vector<float> sine(double frequency, double sampleRate, int length, float amplitude)
{
    std::vector<float> x(static_cast<size_t>(length));
    for (int i = 0; i < length; ++i)
        x[static_cast<size_t>(i)] = amplitude * static_cast<float>(std::sin(2.0 * M_PI * frequency * i / sampleRate));
    return x;
}

// Real top-level windows need an X display; the test command provides one.
// The framework loads Xlib itself and unloads it at shutdown; Xlib's caches
// (cursors, event queues) are then reachable from nowhere, and the leak
// checker reports them. Holding the library until the process ends keeps them
// in view.
inline bool haveDisplay()
{
    const char* display = std::getenv("DISPLAY");
    if (display == nullptr || *display == '\0')
        return false;
    static void* const xlib = dlopen("libX11.so.6", RTLD_NOW | RTLD_GLOBAL);
    (void) xlib;
    return true;
}

#define ANALYZER_REQUIRE_DISPLAY()                                                                        \
    do                                                                                                    \
    {                                                                                                     \
        if (!analyzertest::haveDisplay())                                                                 \
            GTEST_SKIP() << "needs an X display (run under xvfb-run, as the test command does)";          \
    } while (false)

inline void pump(int milliseconds = 30) { juce::MessageManager::getInstance()->runDispatchLoopUntil(milliseconds); }

// A left click at the centre of a component that lies on a window, delivered
// where the window system delivers it: to the window's peer, whose dispatch
// finds the component by hit-testing. The component may be gone afterwards.
inline void clickThroughPeer(juce::Component& target)
{
    auto* peer = target.getPeer();
    ASSERT_NE(peer, nullptr) << "the component is not on a window";
    const auto position = peer->getComponent().getLocalPoint(&target, target.getLocalBounds().getCentre()).toFloat();
    ASSERT_EQ(peer->getComponent().getComponentAt(position.toInt()), &target) << "the click would not reach it";
    const auto time = juce::Time::currentTimeMillis();
    const auto source = juce::MouseInputSource::InputSourceType::mouse;
    const auto pressure = juce::MouseInputSource::defaultPressure;
    peer->handleMouseEvent(source, position, juce::ModifierKeys(), pressure, 0.0f, time);
    peer->handleMouseEvent(source, position, juce::ModifierKeys(juce::ModifierKeys::leftButtonModifier), pressure,
                           0.0f, time + 1);
    // The window may be deleted by this release: its peer is not touched again here.
    peer->handleMouseEvent(source, position, juce::ModifierKeys(), pressure, 0.0f, time + 2);
}

} // namespace analyzertest
