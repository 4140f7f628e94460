#pragma once

#include <juce_events/juce_events.h>

namespace juce
{
class Component;
}

// The framework's X11 peer reads input events off the display connection only
// when the connection's socket has data. Drawing a frame collects the shared
// memory completion events, and with them any clicks or keys that came in
// meanwhile, into the library's queue, where nothing reads them until the next
// byte arrives: with a window that draws only what changed, a click on a still
// window would wait for the next mouse move. While such events wait, this asks
// the server to send the window an empty message, so the socket wakes and the
// queue is read. Elsewhere it does nothing. While the window cannot be seen
// it takes no input, and looks only when the hidden windows' watch does.
class QueuedInputWake : private juce::Timer
{
public:
    explicit QueuedInputWake(juce::Component& window);
    ~QueuedInputWake() override;

    // Whether input was waiting in the queue; sends the wake-up if so.
    bool wakeIfInputWaits();

    static constexpr int checkIntervalMs = 20;

private:
    void timerCallback() override;

    juce::Component& window;
};
