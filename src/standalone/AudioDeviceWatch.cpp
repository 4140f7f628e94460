#include "standalone/AudioDeviceWatch.h"

namespace
{
juce::String reasonFor(juce::AudioIODevice& device, bool closed, juce::uint32 silentLimitMs)
{
    auto reason = device.getLastError().replaceCharacters("\r\n", "  ").trim();
    if (reason.isNotEmpty())
        return reason;
    if (closed && device.getTypeName() == "JACK")
        return "JACK server shut down";
    return closed ? "closed by its driver" : "no sound from it for " + juce::String(silentLimitMs / 1000.0, 1) + " s";
}
} // namespace

AudioDeviceWatch::AudioDeviceWatch(juce::AudioDeviceManager& manager, LostAction onLost,
                                   std::function<void()> onRunningAgain, juce::uint32 silentLimitMs)
    : deviceManager(manager), lost(std::move(onLost)), runningAgain(std::move(onRunningAgain)),
      silentLimit(silentLimitMs)
{
    startTimer(250);
}

AudioDeviceWatch::~AudioDeviceWatch() { stopTimer(); }

void AudioDeviceWatch::timerCallback()
{
    auto* device = deviceManager.getCurrentAudioDevice();
    const auto now = juce::Time::getMillisecondCounter();
    const auto count = callbacks.load(std::memory_order_relaxed);
    const bool progressed = count != lastCount;
    lastCount = count;
    if (device == nullptr)
    {
        seenRunning = false;
        return;
    }

    const bool open = device->isOpen();
    if (open && device->isPlaying() && progressed)
    {
        lastProgressMs = now;
        if (!seenRunning && reported && runningAgain)
            runningAgain();
        seenRunning = true;
        reported = false;
        return;
    }
    // Only a device seen running is said to have stopped: one that never
    // opened is reported where it is opened. One still open is given the
    // silence limit even when it has stopped: a driver that shuts a device
    // down on its own thread (JACK, when its server goes) stops it first and
    // closes it after, and closing it here meanwhile would delete it under
    // that thread.
    if (!seenRunning || (open && now - lastProgressMs < silentLimit))
        return;

    seenRunning = false;
    reported = true;
    if (lost)
        lost(reasonFor(*device, !open, silentLimit));
}
