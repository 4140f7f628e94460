/*
 * Builds the audio settings dialog: the device selector fills it, with an input mute toggle above
 * when the holder reports a possible feedback loop. That flag is read once, in the constructor,
 * and decides both which children are added and how resized() divides the space.
 */
#include "standalone/SettingsComponent.h"

#include "standalone/CustomStandalonePluginHolder.h"

#include <algorithm>

namespace
{
bool producesMidi(const CustomStandalonePluginHolder& holder)
{
    return holder.processor != nullptr && holder.processor->producesMidi();
}
} // namespace

// The selector offers no MIDI inputs, a MIDI output only when the processor produces MIDI, and
// channels as stereo pairs.
SettingsComponent::SettingsComponent(CustomStandalonePluginHolder& holder, juce::AudioDeviceManager& deviceManager,
                                     int minInputChannels, int maxInputChannels, int minOutputChannels,
                                     int maxOutputChannels)
    : owner(holder),
      deviceSelector(deviceManager, minInputChannels, maxInputChannels, minOutputChannels, maxOutputChannels, false,
                     producesMidi(holder), true, false),
      showsMuteButton(holder.processorHasPotentialFeedbackLoop)
{
    // An opaque component must fill its whole area itself, which paint() does.
    setOpaque(true);

    // Shares the holder's value: a tick mutes at once, a change elsewhere shows here.
    muteButton.setClickingTogglesState(true);
    muteButton.getToggleStateValue().referTo(owner.shouldMuteInput);

    addAndMakeVisible(deviceSelector);
    if (showsMuteButton)
    {
        addAndMakeVisible(muteButton);
        addAndMakeVisible(muteLabel);
        // The label sits left of the button and follows it, in the 35% of the width that resized()
        // leaves free.
        muteLabel.attachToComponent(&muteButton, true);
    }
}

void SettingsComponent::paint(juce::Graphics& g)
{
    g.fillAll(getLookAndFeel().findColour(juce::ResizableWindow::backgroundColourId));
}

void SettingsComponent::resized()
{
    const int w = getWidth();
    const int h = getHeight();
    if (!showsMuteButton)
    {
        deviceSelector.setBounds(0, 0, w, h);
        return;
    }

    const int itemHeight = deviceSelector.getItemHeight();
    muteButton.setBounds(static_cast<int>(static_cast<float>(w) * 0.35f), itemHeight / 2,
                         static_cast<int>(static_cast<float>(w) * 0.6f), itemHeight);
    // Never a negative height for the selector, however small the dialog.
    int top = std::min(h, itemHeight);
    // With items 24 high and a height of 400, top is 24 + 12 = 36, the button's lower edge, and
    // the selector gets 364. At a height of 30 it is 24 + 6 = 30, and the selector gets 0.
    top += std::min(h - top, itemHeight / 2);
    deviceSelector.setBounds(0, top, w, h - top);
}
