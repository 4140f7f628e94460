#include "auxkit/WindowVisibility.h"

#include <algorithm>
#include <iterator>
#include <vector>

namespace
{
// Whether a window is minimised is a round trip to the window system on some
// platforms; the frame timers of one window share one answer for a few
// frames (a window just minimised is drawn at most that much longer). A
// fresh answer is asked for all the same, and kept for the others.
bool isMinimisedShared(juce::ComponentPeer& peer, bool fresh)
{
    struct Answer
    {
        const juce::ComponentPeer* peer = nullptr;
        juce::uint32 askedAt = 0;
        bool minimised = false;
    };
    static Answer answers[4];
    static size_t next = 0;
    constexpr juce::uint32 answerMs = 100;
    const auto now = juce::Time::getMillisecondCounter();
    auto* answer
        = std::find_if(std::begin(answers), std::end(answers), [&](const Answer& a) { return a.peer == &peer; });
    if (answer != std::end(answers) && ! fresh && now - answer->askedAt < answerMs)
        return answer->minimised;
    if (answer == std::end(answers))
    {
        answer = &answers[next];
        next = (next + 1) % std::size(answers);
    }
    *answer = { &peer, now, peer.isMinimised() };
    return answer->minimised;
}

// The timers stopped while their windows cannot be seen. It looks every
// 100 ms, at a vertical blank of their windows (which the framework times
// anyway, also while minimised), so a minimised program wakes for nothing of
// its own; a slow timer looks where no vertical blank comes.
class HiddenWindowWatch : private juce::Timer,
                          private juce::ComponentPeer::VBlankListener,
                          private juce::DeletedAtShutdown
{
public:
    static HiddenWindowWatch& get()
    {
        if (instance == nullptr)
            instance = new HiddenWindowWatch();
        return *instance;
    }

    static HiddenWindowWatch* existing() { return instance; }

    ~HiddenWindowWatch() override
    {
        stopTimer();
        for (auto* peer : peers)
            if (juce::ComponentPeer::isValidPeer(peer))
                peer->removeVBlankListener(this);
        instance = nullptr;
    }

    // A timer that is not running (a callback called by hand) is left as it is.
    void hold(const juce::Component& component, juce::Timer& timer, bool tickWhileHidden)
    {
        if (holds(timer) || ! timer.isTimerRunning())
            return;
        paused.push_back({ juce::Component::SafePointer<juce::Component>(const_cast<juce::Component*>(&component)),
                           &timer, timer.getTimerInterval(), tickWhileHidden });
        timer.stopTimer();
        if (paused.size() == 1)
            lastLook = juce::Time::getMillisecondCounter();
        listenToPeers();
        if (! isTimerRunning())
            startTimer(fallbackIntervalMs);
    }

    // By address only: the timer of a deleted component is gone.
    void forget(const juce::Timer* timer)
    {
        if (const auto held = find(timer); held != paused.end())
            paused.erase(held);
    }

    static constexpr juce::uint32 lookIntervalMs = 100;
    static constexpr int fallbackIntervalMs = 1000;

private:
    struct Paused
    {
        juce::Component::SafePointer<juce::Component> component;
        juce::Timer* timer;
        int interval;
        bool tickWhileHidden;
    };

    bool holds(const juce::Timer& timer) const { return find(&timer) != paused.end(); }

    std::vector<Paused>::const_iterator find(const juce::Timer* timer) const
    {
        return std::find_if(paused.begin(), paused.end(), [&](const Paused& p) { return p.timer == timer; });
    }

    void onVBlank() override
    {
        if (juce::Time::getMillisecondCounter() - lastLook >= lookIntervalMs)
            look();
    }

    void timerCallback() override { onVBlank(); }

    void look()
    {
        lastLook = juce::Time::getMillisecondCounter();
        // Each window asked afresh, once: a window restored shows its frames
        // again at this look, and its timers share the answer.
        for (auto* peer : peers)
            if (juce::ComponentPeer::isValidPeer(peer))
                isMinimisedShared(*peer, true);
        // From a copy: a callback may pause its timer again.
        const auto current = paused;
        for (const auto& p : current)
        {
            const bool gone = p.component == nullptr; // and its timer with it
            const bool started = ! gone && p.timer->isTimerRunning(); // by its owner meanwhile
            const bool shown = ! gone && ! started && ! isOnHiddenWindow(*p.component);
            if (gone || started || shown)
            {
                forget(p.timer);
                if (shown)
                    p.timer->startTimer(p.interval);
            }
            else if (p.tickWhileHidden)
                p.timer->timerCallback();
        }
        listenToPeers();
        if (paused.empty())
            stopTimer();
    }

    // The vertical blanks of the windows of the held timers' components, and no others.
    void listenToPeers()
    {
        std::vector<juce::ComponentPeer*> wanted;
        for (const auto& p : paused)
            if (p.component != nullptr)
                if (auto* peer = p.component->getPeer(); peer != nullptr && std::find(wanted.begin(), wanted.end(), peer) == wanted.end())
                    wanted.push_back(peer);
        for (auto* peer : peers)
            if (std::find(wanted.begin(), wanted.end(), peer) == wanted.end() && juce::ComponentPeer::isValidPeer(peer))
                peer->removeVBlankListener(this);
        // Added again each time (a listener is kept once): a new window may
        // have the address of a closed one.
        for (auto* peer : wanted)
            peer->addVBlankListener(this);
        peers = std::move(wanted);
    }

    std::vector<Paused> paused;
    std::vector<juce::ComponentPeer*> peers;
    juce::uint32 lastLook = 0;
    static inline HiddenWindowWatch* instance = nullptr;
};
} // namespace

bool isShownOnScreen(const juce::Component& component)
{
    const juce::Component* c = &component;
    for (; c->getParentComponent() != nullptr; c = c->getParentComponent())
        if (! c->isVisible())
            return false;
    auto* peer = c->getPeer();
    return c->isVisible() && peer != nullptr && ! isMinimisedShared(*peer, false);
}

bool isOnHiddenWindow(const juce::Component& component)
{
    return component.getPeer() != nullptr && ! isShownOnScreen(component);
}

bool pauseWhileHidden(const juce::Component& component, juce::Timer& timer, bool tickWhileHidden)
{
    if (! isOnHiddenWindow(component))
        return false;
    HiddenWindowWatch::get().hold(component, timer, tickWhileHidden);
    return true;
}

void forgetPausedTimer(const juce::Timer& timer)
{
    if (auto* watch = HiddenWindowWatch::existing())
        watch->forget(&timer);
}
