#pragma once

#include <juce_gui_basics/juce_gui_basics.h>

#include <cstdlib>
#include <dlfcn.h>

// Lets asynchronous notifications (slider listeners, repaints) arrive.
inline void pumpMessages(int milliseconds = 20)
{
    juce::MessageManager::getInstance()->runDispatchLoopUntil(milliseconds);
}

// Counts the property changes a node reports.
struct PropertyChangeCounter : juce::ValueTree::Listener
{
    explicit PropertyChangeCounter(juce::ValueTree node) : tree(std::move(node)) { tree.addListener(this); }
    ~PropertyChangeCounter() override { tree.removeListener(this); }
    void valueTreePropertyChanged(juce::ValueTree&, const juce::Identifier&) override { ++count; }

    juce::ValueTree tree;
    int count = 0;
};

// Counts a slider's value notifications.
struct SliderChangeCounter : juce::Slider::Listener
{
    explicit SliderChangeCounter(juce::Slider& s) : slider(s) { slider.addListener(this); }
    ~SliderChangeCounter() override { slider.removeListener(this); }
    void sliderValueChanged(juce::Slider*) override { ++count; }

    juce::Slider& slider;
    int count = 0;
};

// Rightmost x in [xBegin, xEnd) of row y whose pixel is close to the colour;
// -1 when there is none.
inline int lastPixelOf(const juce::Image& image, int y, juce::Colour colour, int xBegin, int xEnd)
{
    auto close = [&](juce::Colour c) {
        return std::abs(c.getRed() - colour.getRed()) + std::abs(c.getGreen() - colour.getGreen())
                   + std::abs(c.getBlue() - colour.getBlue())
               < 40;
    };
    for (int x = xEnd - 1; x >= xBegin; --x)
        if (close(image.getPixelAt(x, y)))
            return x;
    return -1;
}

// The same down column x: the topmost y in [yBegin, yEnd); -1 when there is none.
inline int firstRowOf(const juce::Image& image, int x, juce::Colour colour, int yBegin, int yEnd)
{
    for (int y = yBegin; y < yEnd; ++y)
    {
        const auto c = image.getPixelAt(x, y);
        if (std::abs(c.getRed() - colour.getRed()) + std::abs(c.getGreen() - colour.getGreen())
                + std::abs(c.getBlue() - colour.getBlue())
            < 40)
            return y;
    }
    return -1;
}

// Real top-level windows need a display (the test command starts one).
// JUCE ignores X errors only inside an application object, and a bare X
// server without a window manager lacks atoms JUCE reads from new windows, so
// Xlib's default handler would end the test process.
inline bool haveDisplay()
{
    const char* display = std::getenv("DISPLAY");
    if (display == nullptr || *display == '\0')
        return false;
    static const bool ignoring = [] {
        juce::Desktop::getInstance(); // loads the X library
        if (void* x11 = dlopen("libX11.so.6", RTLD_LAZY | RTLD_NOLOAD))
            if (void* setHandler = dlsym(x11, "XSetErrorHandler"))
            {
                using Handler = int (*)(void*, void*);
                reinterpret_cast<Handler (*)(Handler)>(setHandler)([](void*, void*) { return 0; });
                return true;
            }
        return false;
    }();
    return ignoring;
}

// A press and release at the middle of a component of an on-screen window,
// delivered through the window's peer as the windowing system would.
inline void clickThroughPeer(juce::Component& window, juce::Component& target)
{
    auto* peer = window.getPeer();
    if (peer == nullptr)
        return;
    const auto position = window.getLocalPoint(&target, target.getLocalBounds().getCentre()).toFloat();
    const auto mouse = juce::MouseInputSource::InputSourceType::mouse;
    const auto pressure = juce::MouseInputSource::defaultPressure;
    const auto time = juce::Time::currentTimeMillis();
    peer->handleMouseEvent(mouse, position, juce::ModifierKeys(), pressure, 0.0f, time);
    peer->handleMouseEvent(mouse, position, juce::ModifierKeys(juce::ModifierKeys::leftButtonModifier), pressure, 0.0f,
                           time + 50);
    if (juce::ComponentPeer::isValidPeer(peer))
        peer->handleMouseEvent(mouse, position, juce::ModifierKeys(), pressure, 0.0f, time + 100);
}
