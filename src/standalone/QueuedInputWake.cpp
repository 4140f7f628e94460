// The X headers and the framework's X11 classes are only declared on request,
// before its first include.
#define JUCE_GUI_BASICS_INCLUDE_XHEADERS 1
#include <juce_gui_basics/juce_gui_basics.h>

#include "standalone/QueuedInputWake.h"

#include "auxkit/WindowVisibility.h"

QueuedInputWake::QueuedInputWake(juce::Component& w) : window(w) { startTimer(checkIntervalMs); }

QueuedInputWake::~QueuedInputWake()
{
    stopTimer();
    forgetPausedTimer(*this); // the window may stay
}

bool QueuedInputWake::wakeIfInputWaits()
{
#if JUCE_LINUX || JUCE_BSD
    auto* peer = window.getPeer();
    auto* system = juce::XWindowSystem::getInstanceWithoutCreating();
    if (peer == nullptr || system == nullptr || system->getDisplay() == nullptr)
        return false;
    auto* display = system->getDisplay();
    auto* x = juce::X11Symbols::getInstance();

    juce::XWindowSystemUtilities::ScopedXLock lock;
    // Only what the library already holds: no round trip to the server.
    if (x->xEventsQueued(display, QueuedAlready) == 0)
        return false;
    XEvent wake {};
    wake.xclient.type = ClientMessage;
    wake.xclient.display = display;
    wake.xclient.window = static_cast<::Window>(reinterpret_cast<juce::pointer_sized_uint>(peer->getNativeHandle()));
    wake.xclient.message_type = None; // ignored by the peer
    wake.xclient.format = 32;
    x->xSendEvent(display, wake.xclient.window, False, NoEventMask, &wake);
    x->xFlush(display);
    return true;
#else
    return false;
#endif
}

void QueuedInputWake::timerCallback()
{
    wakeIfInputWaits();
    pauseWhileHidden(window, *this, true);
}
