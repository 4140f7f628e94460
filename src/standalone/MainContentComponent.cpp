/*
 * Hosts the plug-in editor in the standalone window, follows its size, and posts a message while
 * the audio input is muted. The constructor takes the editor from the holder's processor and,
 * where a feedback loop is possible, listens to the holder's mute value. Later changes come
 * through valueChanged to inputMutedChanged, which posts, raises or removes the message. The
 * destructor undoes these links before the editor is deleted.
 */
#include "standalone/MainContentComponent.h"

#include "standalone/CustomStandaloneFilterWindow.h"
#include "standalone/CustomStandalonePluginHolder.h"

MainContentComponent::MainContentComponent(CustomStandaloneFilterWindow& window, Notification& strip)
    : owner(window), notification(strip), notificationHandle(strip.getHandle())
{
    auto* holder = owner.getPluginHolder();
    if (holder != nullptr && holder->processor != nullptr)
        editor.reset(holder->processor->createEditorIfNeeded());

    if (editor != nullptr)
    {
        editor->addComponentListener(this);
        setSize(editor->getWidth(), editor->getHeight());
        addAndMakeVisible(*editor);
    }

    // Added after the editor so that it lies above it.
    addAndMakeVisible(notification);

    if (holder != nullptr && holder->processorHasPotentialFeedbackLoop)
    {
        holder->shouldMuteInput.addListener(this);
        // The listener hears only of later changes, so the present value is read here.
        shouldShowNotification = static_cast<bool>(holder->shouldMuteInput.getValue());
    }
    inputMutedChanged(shouldShowNotification);
}

MainContentComponent::~MainContentComponent()
{
    auto* holder = owner.getPluginHolder();
    // Runs even if the constructor added no listener; removing an unknown one has no effect.
    if (holder != nullptr)
        holder->shouldMuteInput.removeListener(this);

    if (editor != nullptr)
    {
        editor->removeComponentListener(this);
        // The processor keeps a pointer to its active editor, so it must be told before the editor
        // is deleted.
        if (holder != nullptr && holder->processor != nullptr)
            holder->processor->editorBeingDeleted(editor.get());
        editor = nullptr;
    }
}

void MainContentComponent::resized()
{
    notification.setBounds(0, 0, getWidth(), notificationHeight);
    notification.setMargin(notificationMargin);
    if (editor != nullptr)
        editor->setBounds(0, 0, getWidth(), getHeight());
}

void MainContentComponent::valueChanged(juce::Value& value) { inputMutedChanged(static_cast<bool>(value.getValue())); }

void MainContentComponent::componentMovedOrResized(juce::Component&, bool, bool wasResized)
{
    // This setSize leads to resized(), which gives the editor the size it already has, so the
    // exchange ends there.
    if (wasResized && editor != nullptr)
        setSize(editor->getWidth(), editor->getHeight());
}

void MainContentComponent::inputMutedChanged(bool muted)
{
    shouldShowNotification = muted;

    if (muted)
    {
        if (!notificationHandle.contains(muteNotificationId))
        {
            // The action may outlive the window, so it holds a SafePointer, which turns null when
            // the window is deleted.
            juce::Component::SafePointer<CustomStandaloneFilterWindow> window(&owner);
            muteNotificationId = notificationHandle.add(
                juce::String::fromUTF8(u8"ミュート状態です。解除するには Mute audio input チェックを外してください。"), 1,
                [window]
                {
                    if (window != nullptr)
                        if (auto* holder = window->getPluginHolder())
                            holder->showAudioSettingsDialog();
                },
                false);
        }
        else
        {
            notificationHandle.bringToFront(muteNotificationId);
        }
    }
    else if (notificationHandle.contains(muteNotificationId))
    {
        // The id keeps its value; a later mute finds it gone and posts anew.
        notificationHandle.remove(muteNotificationId);
    }

    if (editor != nullptr)
        setSize(editor->getWidth(), editor->getHeight());
}
