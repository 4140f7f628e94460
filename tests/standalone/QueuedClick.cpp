// The X headers and the framework's X11 classes are only declared on request,
// before its first include.
#define JUCE_GUI_BASICS_INCLUDE_XHEADERS 1
#include <juce_gui_basics/juce_gui_basics.h>

#include "standalone/QueuedClick.h"

// Builds a button press and its release by hand, sends both to the window's native handle under
// the X lock, then has a round trip bring them back into Xlib's queue. Without a display or a
// window peer, and on other platforms, nothing is sent and the answer is false.
bool queueClickAt(juce::Component& window, juce::Point<int> where)
{
#if JUCE_LINUX || JUCE_BSD
    auto* display = juce::XWindowSystem::getInstance()->getDisplay();
    auto* x = juce::X11Symbols::getInstance();
    if (display == nullptr || window.getPeer() == nullptr)
        return false;
    const auto handle = static_cast<::Window>(reinterpret_cast<juce::pointer_sized_uint>(window.getPeer()->getNativeHandle()));
    juce::XWindowSystemUtilities::ScopedXLock lock;
    for (const int type : { ButtonPress, ButtonRelease })
    {
        XEvent e {};
        e.xbutton.type = type;
        e.xbutton.display = display;
        e.xbutton.window = handle;
        e.xbutton.root = x->xRootWindow(display, x->xDefaultScreen(display));
        e.xbutton.time = CurrentTime;
        e.xbutton.x = where.x;
        e.xbutton.y = where.y;
        e.xbutton.button = Button1;
        e.xbutton.state = type == ButtonRelease ? Button1Mask : 0;
        e.xbutton.same_screen = True;
        x->xSendEvent(display, handle, False, NoEventMask, &e);
    }
    x->xSync(display, False);
    // QueuedAlready counts what Xlib holds without reading the socket again. Other events in the
    // queue count too, not just this click.
    return x->xEventsQueued(display, QueuedAlready) > 0;
#else
    juce::ignoreUnused(window, where);
    return false;
#endif
}
