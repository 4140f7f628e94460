#include "auxkit/WindowVisibility.h"

#include <iterator>

namespace
{
// Whether a window is minimised is a round trip to the window system on some
// platforms; the frame timers of one window share one answer for a few
// frames (a window just minimised is drawn at most that much longer).
bool isMinimisedShared(juce::ComponentPeer& peer)
{
    struct Answer
    {
        const juce::ComponentPeer* peer = nullptr;
        juce::uint32 askedAt = 0;
        bool minimised = false;
    };
    static Answer answers[4];
    static size_t next = 0;
    constexpr juce::uint32 answerMs = 40;
    const auto now = juce::Time::getMillisecondCounter();
    for (auto& answer : answers)
        if (answer.peer == &peer && now - answer.askedAt < answerMs)
            return answer.minimised;
    auto& answer = answers[next];
    next = (next + 1) % std::size(answers);
    answer = { &peer, now, peer.isMinimised() };
    return answer.minimised;
}
} // namespace

bool isShownOnScreen(const juce::Component& component)
{
    const juce::Component* c = &component;
    for (; c->getParentComponent() != nullptr; c = c->getParentComponent())
        if (! c->isVisible())
            return false;
    auto* peer = c->getPeer();
    return c->isVisible() && peer != nullptr && ! isMinimisedShared(*peer);
}

bool isOnHiddenWindow(const juce::Component& component)
{
    return component.getPeer() != nullptr && ! isShownOnScreen(component);
}

bool pauseWhileHidden(const juce::Component& component, juce::Timer& timer)
{
    const bool hidden = isOnHiddenWindow(component);
    const int interval = hidden ? 100 : 16;
    if (timer.getTimerInterval() != interval)
        timer.startTimer(interval);
    return hidden;
}
