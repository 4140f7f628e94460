#pragma once

// What tests of real top-level windows share: whether there is a display to
// put them on, a pump for the message loop, and clicks delivered through a
// window's peer. The test runner (TestMain.cpp) makes JUCE shrug off X errors
// and keeps Xlib loaded for the leak checker.

#include <juce_gui_basics/juce_gui_basics.h>
#include <gtest/gtest.h>

#include <cstdint>
#include <cstdlib>

#if JUCE_LINUX || JUCE_BSD
#include <dlfcn.h>
#endif

namespace windowtest
{
// An X display, on the systems that need one; the test command provides it.
inline bool haveDisplay()
{
#if JUCE_LINUX || JUCE_BSD
    const char* display = std::getenv("DISPLAY");
    return display != nullptr && *display != '\0';
#else
    return true;
#endif
}

inline void pump(int milliseconds = 30) { juce::MessageManager::getInstance()->runDispatchLoopUntil(milliseconds); }

#if JUCE_LINUX || JUCE_BSD
// The few Xlib calls that stand in for a window manager, from the library the
// framework loads (no Xlib headers needed).
struct Xlib
{
    using Display = void;
    Xlib() : library(dlopen("libX11.so.6", RTLD_LAZY)) {}
    ~Xlib()
    {
        if (library != nullptr)
            dlclose(library);
    }
    template <typename F>
    F get(const char* name) const
    {
        return library != nullptr ? reinterpret_cast<F>(dlsym(library, name)) : nullptr;
    }
    // Makes the WM_STATE atom, through a connection left open: a display
    // that loses its last client resets and forgets its atoms. The static
    // keeps the connection reachable, so the leak checker does not count it.
    void makeWindowStateAtom() const
    {
        auto open = get<Display* (*)(const char*)>("XOpenDisplay");
        auto intern = get<unsigned long (*)(Display*, const char*, int)>("XInternAtom");
        static Display* const keptOpen = open != nullptr && intern != nullptr ? open(nullptr) : nullptr;
        if (keptOpen != nullptr)
            intern(keptOpen, "WM_STATE", 0);
    }

    // Sets WM_STATE of a window to IconicState (3) or NormalState (1), as a
    // window manager does on minimising and restoring.
    bool setWindowState(std::uintptr_t window, long state) const
    {
        auto open = get<Display* (*)(const char*)>("XOpenDisplay");
        auto intern = get<unsigned long (*)(Display*, const char*, int)>("XInternAtom");
        auto change = get<int (*)(Display*, unsigned long, unsigned long, unsigned long, int, int, const unsigned char*, int)>(
            "XChangeProperty");
        auto sync = get<int (*)(Display*, int)>("XSync");
        auto close = get<int (*)(Display*)>("XCloseDisplay");
        if (!(open && intern && change && sync && close))
            return false;
        Display* display = open(nullptr);
        if (display == nullptr)
            return false;
        const unsigned long atom = intern(display, "WM_STATE", 0);
        const long value[2] = { state, 0 }; // no icon window
        change(display, static_cast<unsigned long>(window), atom, atom, 32, 0,
               reinterpret_cast<const unsigned char*>(value), 2);
        sync(display, 0);
        close(display);
        return true;
    }
    void* library;
};
#endif

// Minimises or restores a top-level window. A window manager does it on a
// desktop; on an X display without one the test sets the window's WM_STATE
// as a window manager would, which is what the framework reads.
inline void setMinimised(juce::Component& window, bool minimised)
{
    auto* peer = window.getPeer();
    ASSERT_NE(peer, nullptr) << "the component is not on a window";
#if JUCE_LINUX || JUCE_BSD
    ASSERT_TRUE(Xlib().setWindowState(reinterpret_cast<std::uintptr_t>(peer->getNativeHandle()), minimised ? 3 : 1));
#else
    peer->setMinimised(minimised);
#endif
    // The frame timers of a window share what they last heard of its state
    // for up to 100 ms.
    pump(150);
}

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
    const auto orientation = juce::MouseInputSource::defaultOrientation;
    peer->handleMouseEvent(source, position, juce::ModifierKeys(), pressure, orientation, time);
    peer->handleMouseEvent(source, position, juce::ModifierKeys(juce::ModifierKeys::leftButtonModifier), pressure,
                           orientation, time + 1);
    // The window may be deleted by this release: its peer is not touched again here.
    peer->handleMouseEvent(source, position, juce::ModifierKeys(), pressure, orientation, time + 2);
}
} // namespace windowtest

// Skips a test that needs real windows when there is no display.
#define WINDOW_REQUIRE_DISPLAY()                                                                                       \
    do                                                                                                                 \
    {                                                                                                                  \
        if (!windowtest::haveDisplay())                                                                                \
            GTEST_SKIP() << "needs an X display (run under xvfb-run, as the test command does)";                       \
    } while (false)
