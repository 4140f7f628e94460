#pragma once

#include "standalone/CustomStandalonePluginHolder.h"
#include "standalone/Notification.h"
#include "standalone/ProcessingLoadMonitor.h"

#include <juce_events/juce_events.h>

#include <functional>
#include <mutex>

// Watches the load monitor's results and, the first time enough windows ran
// over, posts the busy notice with a hint on which setting to change. It
// posts at most once in its life.
class CustomStandalonePluginHolder::BusyNotificator : public juce::Timer
{
public:
    BusyNotificator(NotificationHandle* handle, const ProcessingLoadMonitor* monitor,
                    std::function<void()> clickAction);
    ~BusyNotificator() override;

    void timerCallback() override;

    // The notice for a device at these figures.
    static juce::String messageFor(std::uint64_t sampleRate, std::uint64_t bufferSize);

    NotificationHandle* notification;
    const ProcessingLoadMonitor* loadMonitor;
    std::function<void()> onClick;
    bool notified = false;
    std::mutex mutex;

    JUCE_DECLARE_NON_COPYABLE(BusyNotificator)
};
