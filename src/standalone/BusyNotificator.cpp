/*
 * Each timer tick compares the monitor's count of overruns with its threshold and, once reached,
 * builds the notice from the monitor's figures. The constructor does not start the timer; its
 * owner has to.
 */
#include "standalone/BusyNotificator.h"

CustomStandalonePluginHolder::BusyNotificator::BusyNotificator(NotificationHandle* handle,
                                                               const ProcessingLoadMonitor* monitor,
                                                               std::function<void()> clickAction)
    : notification(handle), loadMonitor(monitor), onClick(std::move(clickAction))
{
}

CustomStandalonePluginHolder::BusyNotificator::~BusyNotificator()
{
    // Waits for a tick that holds the mutex to finish before the timer stops.
    const std::lock_guard<std::mutex> lock(mutex);
    stopTimer();
}

juce::String CustomStandalonePluginHolder::BusyNotificator::messageFor(std::uint64_t sampleRate,
                                                                       std::uint64_t bufferSize)
{
    auto text = juce::String::fromUTF8(u8"処理が追いついていないためノイズが発生する場合があります。");
    if (sampleRate == 44100 || sampleRate == 48000)
    {
        // At 48000 Hz, 128 samples adds the buffer hint, while 256 leaves only the quality hint.
        if (bufferSize <= 128)
            text += juce::String::fromUTF8(u8"Option -> BufferSize を上げるか ");
    }
    else
    {
        text += juce::String::fromUTF8(u8"Option -> SampleRate を下げるか ");
    }
    text += juce::String::fromUTF8(u8"Config -> Quality を下げてみてください。");
    return text;
}

void CustomStandalonePluginHolder::BusyNotificator::timerCallback()
{
    // A tick that finds the mutex taken returns instead of waiting.
    std::unique_lock<std::mutex> lock(mutex, std::try_to_lock);
    if (!lock.owns_lock() || notified || loadMonitor == nullptr)
        return;

    if (loadMonitor->countOverBudget() < ProcessingLoadMonitor::threshold)
        return;

    const auto& figures = loadMonitor->getRequestedParameters();
    if (notification != nullptr)
        notification->add(messageFor(figures.sampleRate, figures.bufferSize), 0, onClick, true);
    // Set even without a notification handle, so later ticks return early.
    notified = true;
}
