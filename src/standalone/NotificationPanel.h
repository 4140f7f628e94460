#pragma once

#include "standalone/NotificationData.h"
#include "standalone/Transition.h"

#include <juce_gui_basics/juce_gui_basics.h>

#include <cstdint>
#include <functional>
#include <vector>

namespace PanelState
{
enum : int
{
    initial = 0,
    show = 1,
    shown = 2,
    hiding = 3,
    hidden = 4,
    reopened = 5
};
}

class StateManager
{
public:
    class Listener
    {
    public:
        virtual ~Listener() = default;
        virtual void stateChanged(int oldState, int newState) = 0;
    };

    void setState(int newState, bool force = false);

    int state = PanelState::initial;
    std::vector<Listener*> listeners;
};

// Counts the ticks spent in the current panel state.
class TransitionTimer : public StateManager::Listener
{
public:
    explicit TransitionTimer(StateManager* manager);
    ~TransitionTimer() override;
    void stateChanged(int oldState, int newState) override;

    StateManager* stateManager;
    std::uint64_t tick = 0;
    std::uint64_t minDisplayTicks = 600;
    std::uint64_t showTicks = 45;
    std::uint64_t displayTicks = 600;
    std::uint64_t hideTicks = 45;
    bool autoHide = false;
    bool paused = false;
};

// Moves the strip and blends the panel colour on state changes.
class Animation : public StateManager::Listener
{
public:
    Animation(StateManager* manager, TransitionTimer* timer);
    ~Animation() override;
    void stateChanged(int oldState, int newState) override;
    void slideIn(int oldState);

    StateManager* stateManager;
    TransitionTimer* transitionTimer;
    Transition<juce::Colour> colour;
    Transition<juce::Point<int>> position;
    NotificationEntry entry;
    int width = 0;
    int height = 0;

private:
    void slideFrom(juce::Point<int> start);
};

// The tab that brings a hidden message back.
class OpenButton : public juce::Button
{
public:
    OpenButton();
    void paintButton(juce::Graphics& g, bool highlighted, bool down) override;

    int hoverStep = 0;
    juce::Colour colour;
    bool hasMessages = false;
};

// The strip that shows the displayed message.
class NotificationLabel : public juce::Component
{
public:
    NotificationLabel(StateManager* manager, TransitionTimer* timer);
    void mouseEnter(const juce::MouseEvent& e) override;
    void mouseExit(const juce::MouseEvent& e) override;
    void paint(juce::Graphics& g) override;
    void resized() override;
    void layoutText();
    // The width of the countdown's elapsed part at a tick of the shown state.
    int countdownBar(std::uint64_t tick) const;

    StateManager* stateManager;
    TransitionTimer* transitionTimer;
    juce::Label label;
    juce::Colour background;
    NotificationEntry entry;
    Transition<float> highlight;
    std::int64_t textWidth = 0;
    std::uint64_t scrollLength = 0;
    std::uint64_t scrollTick = 0;
    int normalHeight = 0;
    int hoveredHeight = 0;
    // Whether this show phase has put its text in yet; a paint pass that
    // misses the strip at the half-way tick must not skip the swap.
    bool textLaidOut = false;

private:
    void startHighlight(float target);
};

juce::Colour notificationLevelColour(int level);

// The animated panel; one tick of its state machine runs per paint.
class ComponentController : public juce::Component,
                            public NotificationData::Listener,
                            public juce::Button::Listener,
                            public StateManager::Listener
{
public:
    explicit ComponentController(NotificationData* data);
    ~ComponentController() override;

    void mouseDown(const juce::MouseEvent& e) override;
    void paint(juce::Graphics& g) override;
    void resized() override;
    void notificationsChanged(const std::vector<NotificationEntry>& entries) override;
    void buttonClicked(juce::Button* button) override;
    void stateChanged(int oldState, int newState) override;

    void show();
    // Whether the next tick would change what the panel shows: a slide, a
    // fade, a countdown, scrolling text or the tab's hover fade under way.
    bool isAnimating() const;
    // What the next tick can change, in this component's coordinates.
    juce::Rectangle<int> changingArea() const;
    void displayEntry(const NotificationEntry& entry);
    void setMargin(int m);
    void handleMenuResult(int result);

    int margin = 0;
    NotificationData* data;
    StateManager stateManager;
    TransitionTimer transitionTimer;
    Animation animation;
    OpenButton openButton;
    NotificationLabel label;
    std::function<void()> onDestroy;

private:
    JUCE_DECLARE_WEAK_REFERENCEABLE(ComponentController)
};
