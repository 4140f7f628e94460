#pragma once

#include <juce_audio_devices/juce_audio_devices.h>

#include <atomic>
#include <cstdint>
#include <functional>

// Notices a device that stopped without the program asking: closed under it
// (a JACK server that shut down) or no longer calling back (an ALSA device
// that failed or went away). A device the user closes or changes is not
// reported: the manager then holds no device, or one that runs.
class AudioDeviceWatch : public juce::Timer
{
public:
    using LostAction = std::function<void(const juce::String& reason)>;

    // Without a callback for silentLimitMs, a device that says it plays is
    // taken as stopped.
    AudioDeviceWatch(juce::AudioDeviceManager& manager, LostAction onLost, std::function<void()> onRunningAgain,
                     juce::uint32 silentLimitMs = 2000);
    ~AudioDeviceWatch() override;

    // From the audio callback: lock-free, allocation-free.
    void countCallback() noexcept { callbacks.fetch_add(1, std::memory_order_relaxed); }

    void timerCallback() override;

private:
    juce::AudioDeviceManager& deviceManager;
    LostAction lost;
    std::function<void()> runningAgain;
    const juce::uint32 silentLimit;
    std::atomic<std::uint32_t> callbacks { 0 };
    std::uint32_t lastCount = 0;
    juce::uint32 lastProgressMs = 0;
    bool seenRunning = false;
    bool reported = false;
};
