/*
 * Declares a message strip and the small handle through which other code posts to it. A post goes
 * into the list, whose listener fills the panel, and the panel is then told to show.
 */
#pragma once

#include "standalone/NotificationData.h"
#include "standalone/NotificationPanel.h"

#include <juce_gui_basics/juce_gui_basics.h>

#include <functional>
#include <memory>

class Notification;

// Posting interface on a Notification; a null handle does nothing.
class NotificationHandle
{
public:
    NotificationHandle() = default;
    explicit NotificationHandle(Notification* target) : notification(target) {}

    NotificationId add(const juce::String& text, int level, const std::function<void()>& onClick, bool autoHide);
    bool remove(NotificationId id);
    bool contains(NotificationId id) const;
    bool bringToFront(NotificationId id);

private:
    // Not owned and not tracked, so a handle must not be used after its Notification is deleted.
    Notification* notification = nullptr;
};

// The message strip laid over the editor's top edge.
class Notification : public juce::Component, public juce::Timer
{
public:
    class PImpl : public juce::Component
    {
    public:
        PImpl();
        void resized() override;
        bool removeNotification(NotificationId id);

        // Declared before the controller, which registers with the list and takes itself off again
        // in its destructor.
        NotificationData data;
        ComponentController controller;
    };

    Notification();
    ~Notification() override;

    void resized() override;
    void timerCallback() override;
    NotificationHandle getHandle();
    void setMargin(int margin);

    PImpl& getPImpl() { return *pimpl; }

private:
    std::unique_ptr<PImpl> pimpl;

    JUCE_DECLARE_NON_COPYABLE(Notification)
};
