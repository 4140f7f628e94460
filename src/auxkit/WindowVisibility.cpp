#include "auxkit/WindowVisibility.h"

#include <algorithm>
#include <iterator>
#include <vector>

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

// The timers stopped while their windows cannot be seen. It runs only while
// it holds one, so a minimised program wakes for one look per 100 ms instead
// of a tick of every frame timer.
class HiddenWindowWatch : private juce::Timer, private juce::DeletedAtShutdown
{
public:
    static HiddenWindowWatch& get()
    {
        if (instance == nullptr)
            instance = new HiddenWindowWatch();
        return *instance;
    }

    ~HiddenWindowWatch() override
    {
        stopTimer();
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
        if (! isTimerRunning())
            startTimer(checkIntervalMs);
    }

    static HiddenWindowWatch* existing() { return instance; }

    // By address only: the timer of a deleted component is gone.
    void forget(const juce::Timer* timer)
    {
        if (const auto held = find(timer); held != paused.end())
            paused.erase(held);
    }

    static constexpr int checkIntervalMs = 100;

private:
    bool holds(const juce::Timer& timer) const { return find(&timer) != paused.end(); }

    struct Paused
    {
        juce::Component::SafePointer<juce::Component> component;
        juce::Timer* timer;
        int interval;
        bool tickWhileHidden;
    };

    std::vector<Paused>::const_iterator find(const juce::Timer* timer) const
    {
        return std::find_if(paused.begin(), paused.end(), [&](const Paused& p) { return p.timer == timer; });
    }

    void timerCallback() override
    {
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
        if (paused.empty())
            stopTimer();
    }

    std::vector<Paused> paused;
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
    return c->isVisible() && peer != nullptr && ! isMinimisedShared(*peer);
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
