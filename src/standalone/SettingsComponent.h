#pragma once

#include <juce_audio_utils/juce_audio_utils.h>

class CustomStandalonePluginHolder;

// Content of the audio settings dialog: the device selector and, when the
// processor could feed its output back into its input, the mute toggle.
class SettingsComponent : public juce::Component
{
public:
    SettingsComponent(CustomStandalonePluginHolder& holder, juce::AudioDeviceManager& deviceManager,
                      int minInputChannels, int maxInputChannels, int minOutputChannels, int maxOutputChannels);

    void paint(juce::Graphics& g) override;
    void resized() override;

    CustomStandalonePluginHolder& owner;
    juce::AudioDeviceSelectorComponent deviceSelector;
    juce::Label muteLabel { "Feedback Loop:", "Feedback Loop:" };
    juce::ToggleButton muteButton { "Mute audio input" };

private:
    bool showsMuteButton = false;

    JUCE_DECLARE_NON_COPYABLE(SettingsComponent)
};
