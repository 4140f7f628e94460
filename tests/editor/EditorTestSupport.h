#pragma once

// Helpers for the editor's component tests: a message-loop pump for the
// asynchronous slider notifications, and real mouse presses delivered through
// a desktop window's peer, so that JUCE's main mouse source knows which
// component the button is down on.

#include <juce_gui_basics/juce_gui_basics.h>
#include <gtest/gtest.h>

#include <cstdlib>
#include <dlfcn.h>

namespace editortest
{
inline void pumpMessages(int milliseconds = 30)
{
    juce::MessageManager::getInstance()->runDispatchLoopUntil(milliseconds);
}

inline bool haveDisplay()
{
    const char* display = std::getenv("DISPLAY");
    return display != nullptr && *display != '\0';
}

// JUCE ignores X errors only inside an application object; a test process
// would be ended by Xlib's default handler on the first one (a bare X server
// without a window manager lacks atoms JUCE sets on new windows).
inline void ignoreXErrors()
{
    static const bool installed = [] {
        if (void* x11 = dlopen("libX11.so.6", RTLD_LAZY | RTLD_NOLOAD))
            if (void* setHandler = dlsym(x11, "XSetErrorHandler"))
            {
                using Handler = int (*)(void*, void*);
                reinterpret_cast<Handler (*)(Handler)>(setHandler)([](void*, void*) { return 0; });
                return true;
            }
        return false;
    }();
    (void) installed;
}

// Puts a component on the desktop for the lifetime of the object and presses
// the mouse on it through its peer.
class DesktopMouse
{
public:
    explicit DesktopMouse(juce::Component& c) : component(c)
    {
        juce::Desktop::getInstance(); // loads the X library
        ignoreXErrors();
        component.setTopLeftPosition(0, 0);
        component.addToDesktop(juce::ComponentPeer::windowAppearsOnTaskbar);
        component.setVisible(true);
        pumpMessages(20);
    }

    ~DesktopMouse()
    {
        release({ 0.0f, 0.0f });
        component.removeFromDesktop();
    }

    bool ready() const { return component.getPeer() != nullptr; }

    // Button down and up at a point of the component.
    void click(juce::Point<float> position, juce::ModifierKeys buttons = juce::ModifierKeys::leftButtonModifier)
    {
        press(position, buttons);
        release(position);
    }

    // Button down and up on the middle of a child (in the component's coordinates).
    void click(juce::Component& target, juce::ModifierKeys buttons = juce::ModifierKeys::leftButtonModifier)
    {
        click(component.getLocalPoint(&target, target.getLocalBounds().getCentre()).toFloat(), buttons);
    }

    void press(juce::Point<float> position, juce::ModifierKeys buttons)
    {
        send(position, juce::ModifierKeys());
        send(position, buttons);
    }

    void drag(juce::Point<float> position, juce::ModifierKeys buttons) { send(position, buttons); }

    void release(juce::Point<float> position, juce::ModifierKeys keys = {})
    {
        send(position, keys.withoutMouseButtons());
    }

    void send(juce::Point<float> position, juce::ModifierKeys mods)
    {
        if (auto* peer = component.getPeer())
        {
            // Far apart in time: no press counts as a double click.
            time += 1000;
            peer->handleMouseEvent(juce::MouseInputSource::InputSourceType::mouse, position, mods,
                                   juce::MouseInputSource::defaultPressure, juce::MouseInputSource::defaultOrientation,
                                   time);
        }
    }

private:
    juce::Component& component;
    juce::int64 time = juce::Time::currentTimeMillis();
};
} // namespace editortest

// Skips a test that needs real windows when there is no display.
#define EDITOR_REQUIRE_DISPLAY()                                                                                       \
    do                                                                                                                 \
    {                                                                                                                  \
        if (! editortest::haveDisplay())                                                                               \
            GTEST_SKIP() << "needs a display (run under xvfb-run)";                                                    \
    } while (false)
