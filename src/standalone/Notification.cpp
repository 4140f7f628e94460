#include "standalone/Notification.h"

#include "auxkit/WindowVisibility.h"

#include <algorithm>

Notification::PImpl::PImpl() : controller(&data)
{
    addAndMakeVisible(controller);
    setInterceptsMouseClicks(false, true);
}

void Notification::PImpl::resized() { controller.setBounds(getLocalBounds()); }

bool Notification::PImpl::removeNotification(NotificationId id)
{
    if (data.entries.empty())
        return false;
    if (data.entries.back().id == id)
    {
        data.remove(id);
        // The strip leaves even when older messages remain; the tab brings them back.
        if (controller.stateManager.state != PanelState::hiding)
            controller.stateManager.setState(PanelState::hiding);
        return true;
    }
    return data.remove(id).id != NotificationId();
}

Notification::Notification() : pimpl(std::make_unique<PImpl>())
{
    startTimer(16);
    addAndMakeVisible(*pimpl);
    setInterceptsMouseClicks(false, true);
}

Notification::~Notification()
{
    stopTimer();
    pimpl.reset();
}

void Notification::resized() { pimpl->setBounds(0, 0, getWidth(), getHeight()); }

// Each repaint is one animation tick of the panel: only while something
// moves, only where it moves, and not at all while the window cannot be
// seen (a message posted meanwhile comes in when it is shown again).
void Notification::timerCallback()
{
    if (! pauseWhileHidden(*this, *this) && isShownOnScreen(*this) && pimpl->controller.isAnimating())
        repaint(getLocalArea(&pimpl->controller, pimpl->controller.changingArea()));
}

NotificationHandle Notification::getHandle() { return NotificationHandle(this); }

void Notification::setMargin(int margin) { pimpl->controller.setMargin(margin); }

NotificationId NotificationHandle::add(const juce::String& text, int level, const std::function<void()>& onClick,
                                       bool autoHide)
{
    if (notification == nullptr)
        return {};
    auto& p = notification->getPImpl();
    const auto id = p.data.add(text, level, onClick, autoHide);
    p.controller.show();
    return id;
}

bool NotificationHandle::remove(NotificationId id)
{
    return notification != nullptr && notification->getPImpl().removeNotification(id);
}

bool NotificationHandle::contains(NotificationId id) const
{
    if (notification == nullptr || id == NotificationId())
        return false;
    const auto& entries = notification->getPImpl().data.entries;
    return std::any_of(entries.begin(), entries.end(), [id](const auto& e) { return e.id == id; });
}

bool NotificationHandle::bringToFront(NotificationId id)
{
    if (notification == nullptr)
        return false;
    auto& p = notification->getPImpl();
    if (!p.data.bringToFront(id))
        return false;
    p.controller.show();
    return true;
}
