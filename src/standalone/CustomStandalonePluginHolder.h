#pragma once

#include "params/StateBlockGuards.h"
#include "standalone/AudioDeviceWatch.h"
#include "standalone/Notification.h"
#include "standalone/ProcessingLoadMonitor.h"

#include <juce_audio_utils/juce_audio_utils.h>

#include <atomic>
#include <functional>
#include <memory>

// Owns the processor, the audio devices and the player, and keeps their
// set-up and the processor state in the user settings.
class CustomStandalonePluginHolder : public juce::AudioIODeviceCallback, public juce::Timer
{
public:
    // Builds the processor; empty means the plug-in's own factory.
    using ProcessorFactory = std::function<std::unique_ptr<juce::AudioProcessor>()>;

    CustomStandalonePluginHolder(NotificationHandle handle, juce::PropertySet* settingsToUse,
                                 ProcessorFactory processorFactory = {});
    ~CustomStandalonePluginHolder() override;

    void audioDeviceIOCallbackWithContext(const float* const* inputChannelData, int numInputChannels,
                                          float* const* outputChannelData, int numOutputChannels, int numSamples,
                                          const juce::AudioIODeviceCallbackContext& context) override;
    void audioDeviceAboutToStart(juce::AudioIODevice* device) override;
    void audioDeviceStopped() override;
    virtual void createPlugin();
    virtual void deletePlugin();
    void timerCallback() override {}

    void init(bool enableAudioInput);
    void reloadAudioDeviceState(bool enableAudioInput);
    void saveAudioDeviceState();
    void reloadPluginState();
    void savePluginState();
    void startPlaying();
    void stopPlaying();

    juce::File getLastFile() const;
    void setLastFile(const juce::FileChooser& chooser);
    void askUserToSaveState(const juce::String& fileSuffix = {});
    void askUserToLoadState(const juce::String& fileSuffix = {});
    // The state-file work behind the dialogs; a failure, or a file that holds
    // no state this processor takes, shows the warning box and returns false
    // (the current state stays).
    bool loadStateFile(const juce::File& file);
    bool saveStateFile(const juce::File& file);
    void showAudioSettingsDialog();

    // Real states are a few kilobytes; anything near this is not one of ours.
    static constexpr juce::int64 maxStateFileBytes = 64 * 1024 * 1024;

    NotificationHandle notification;
    juce::PropertySet* settings;
    std::unique_ptr<juce::AudioProcessor> processor;
    juce::AudioDeviceManager deviceManager;
    juce::AudioProcessorPlayer player;
    bool processorHasPotentialFeedbackLoop = true;
    juce::Value shouldMuteInput;
    juce::AudioBuffer<float> emptyBuffer;
    ProcessingLoadMonitor loadMonitor;
    class BusyNotificator;
    // Behind a pointer so that its class keeps to its own header.
    std::unique_ptr<BusyNotificator> busyNotificator;
    // Notices a device that stops while running.
    std::unique_ptr<AudioDeviceWatch> deviceWatch;

    // The file of measured FFT plans beside the settings file; none without one.
    juce::File fftPlanFile() const;

protected:
    virtual void showWarning(const juce::String& title, const juce::String& message);

private:
    // Tells the user on the strip why no device, or not the saved one, plays.
    void reportDeviceProblem(const juce::String& error, bool savedSetUpFailed);
    StateLoadResult restoreState(const juce::MemoryBlock& data);
    // Says that the running device stopped, and lets go of it so that
    // choosing it again in the audio settings opens it anew.
    void reportDeviceStopped(const juce::String& reason);
    void deviceRunningAgain();

    NotificationId deviceStoppedNotice {};

    ProcessorFactory factory;
    // When the saved devices could not be opened at start (JACK not running,
    // an interface unplugged), their set-up as stored, and the fallback's set-up
    // as the device manager reported it then: while nobody chooses other
    // devices, the saved choice is what gets stored again.
    juce::String unopenedAudioSetup;
    std::unique_ptr<juce::XmlElement> fallbackAudioSetup;
    // Kept equal to shouldMuteInput by its value source; read by the audio thread.
    std::atomic<bool>* muteFlag = nullptr;

    JUCE_DECLARE_NON_COPYABLE(CustomStandalonePluginHolder)
};
