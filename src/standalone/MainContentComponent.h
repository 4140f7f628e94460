/*
 * Declares the standalone window's content, which hears mute changes as a Value listener and size
 * changes as a listener on the editor. The window and the strip are held by reference and must
 * outlive it, while the editor is owned.
 */
#pragma once

#include "standalone/Notification.h"

#include <juce_audio_processors/juce_audio_processors.h>

#include <memory>

class CustomStandaloneFilterWindow;

// The window's content: the plug-in editor with the notification strip over its top edge.
class MainContentComponent : public juce::Component, public juce::Value::Listener, public juce::ComponentListener
{
public:
    MainContentComponent(CustomStandaloneFilterWindow& window, Notification& strip);
    ~MainContentComponent() override;

    void resized() override;
    void valueChanged(juce::Value& value) override;
    void componentMovedOrResized(juce::Component& component, bool wasMoved, bool wasResized) override;
    void inputMutedChanged(bool muted);

    // A height of 38 less the margin of 8 leaves a resting strip of 30, which grows into the
    // margin on hover.
    static constexpr int notificationHeight = 38;
    static constexpr int notificationMargin = 8;

    CustomStandaloneFilterWindow& owner;
    Notification& notification;
    NotificationHandle notificationHandle;
    NotificationId muteNotificationId;
    std::unique_ptr<juce::AudioProcessorEditor> editor;
    bool shouldShowNotification = false;

private:
    JUCE_DECLARE_NON_COPYABLE(MainContentComponent)
};
