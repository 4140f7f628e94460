#pragma once

#include <juce_events/juce_events.h>

#include <functional>

// Turns the termination signals (SIGTERM, SIGINT, SIGHUP where the platform
// has it) into a call on the message thread, so that a logout, a service
// manager or Ctrl-C end the program through its ordinary quit. The signal
// handler only raises a flag; a timer on the message thread looks at it.
// After the first signal the default action is back, so a second one ends a
// program that no longer responds. One watcher at a time.
class QuitSignalWatcher : private juce::Timer
{
public:
    explicit QuitSignalWatcher(std::function<void()> onQuitRequested);
    ~QuitSignalWatcher() override;

    static constexpr int pollIntervalMs = 50;

private:
    void timerCallback() override;

    std::function<void()> onQuit;

    JUCE_DECLARE_NON_COPYABLE(QuitSignalWatcher)
};
