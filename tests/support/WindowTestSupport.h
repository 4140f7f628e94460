#pragma once

// What tests of real top-level windows share: whether there is a display to
// put them on, a pump for the message loop, and clicks delivered through a
// window's peer. The test runner (TestMain.cpp) makes JUCE shrug off X errors
// and keeps Xlib loaded for the leak checker.

#include <juce_gui_basics/juce_gui_basics.h>
#include <gtest/gtest.h>

#include <cstdlib>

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
