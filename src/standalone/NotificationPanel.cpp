/*
 * Runs the message strip as a state machine that advances by painting. StateManager tells its
 * listeners of a change: the tick counter restarts, the position animation takes a new path and
 * the controller marks the text for layout. The controller's paint counts a tick, ends a phase
 * that has run its time and places the strip and the open button, which then paint from the same
 * tick. The controller also follows the message list and displays its newest entry. When nothing
 * moves, isAnimating returns false so that the owner can stop repainting.
 */
#include "standalone/NotificationPanel.h"

#include <algorithm>
#include <cmath>

namespace
{
constexpr std::uint64_t highlightTicks = 12;
constexpr std::uint64_t scrollRestTicks = 180;
// In a scroll cycle the text waits these 60 ticks at its start and the other 180 - 60 = 120 at its
// far end.
constexpr std::uint64_t scrollLeadTicks = 60;
constexpr int openButtonHoverSteps = 30;
constexpr juce::uint8 levelAlpha = 0xDE;

// A duration of 0 counts as finished from the start, so such a transition sets a value without
// asking for repaints.
template <typename Transition>
bool running(const Transition& transition)
{
    return transition.tick < transition.duration;
}

juce::Colour thumbColour()
{
    return juce::LookAndFeel::getDefaultLookAndFeel().findColour(juce::Slider::thumbColourId);
}

void eraseListener(std::vector<StateManager::Listener*>& listeners, StateManager::Listener* listener)
{
    listeners.erase(std::remove(listeners.begin(), listeners.end(), listener), listeners.end());
}
} // namespace

juce::Colour notificationLevelColour(int level)
{
    switch (level)
    {
        case 0: return thumbColour();
        case 1: return juce::Colour(0xFFECC800);
        case 2: return juce::Colour(0xFFD15A53);
        default: return juce::Colours::black;
    }
}

// A repeated state is ignored unless forced. ComponentController::show forces it, so a post that
// arrives during the show phase restarts the ticks and the text fade.
void StateManager::setState(int newState, bool force)
{
    if (newState == state && !force)
        return;
    // Kept because state is overwritten before the listeners run, and Animation::slideIn still has
    // to know where the strip came from.
    const int oldState = state;
    state = newState;
    // Copy: a listener may leave the list while it is being told.
    const auto current = listeners;
    for (auto* listener : current)
        listener->stateChanged(oldState, newState);
}

TransitionTimer::TransitionTimer(StateManager* manager) : stateManager(manager)
{
    // The destructor uses the manager again to leave this list, so the manager must outlive the
    // timer.
    stateManager->listeners.push_back(this);
}

TransitionTimer::~TransitionTimer() { eraseListener(stateManager->listeners, this); }

// Ticks count from 0 within a phase, so the controller's paint can compare them directly with that
// phase's length.
void TransitionTimer::stateChanged(int, int) { tick = 0; }

Animation::Animation(StateManager* manager, TransitionTimer* timer) : stateManager(manager), transitionTimer(timer)
{
    // Starts fully transparent in the thumb colour; displayEntry fades from the current value, so
    // the first message's colour comes up out of nothing.
    const auto start = thumbColour().withAlpha(static_cast<juce::uint8>(0));
    colour.start(start, start, 0, colourInterpolator);
    position.start({ 0, 0 }, { 0, 0 }, 0, linearPointInterpolator);
    stateManager->listeners.push_back(this);
}

Animation::~Animation() { eraseListener(stateManager->listeners, this); }

void Animation::stateChanged(int oldState, int newState)
{
    switch (newState)
    {
        case PanelState::show:
            slideIn(oldState);
            break;
        // After hiding, the position is (0, -height), so a reopened strip comes down from above,
        // while a new post in the hidden state enters from the right.
        case PanelState::reopened:
            slideFrom(position.value());
            break;
        case PanelState::hiding:
            // The height here is the panel's less the margin, so a panel of 38 with a margin of 8
            // ends at y = -30, with the resting strip just above the top edge.
            position.start(position.value(), { 0, -height }, transitionTimer->hideTicks, slideOutInterpolator);
            break;
        default:
            break;
    }
}

void Animation::slideIn(int oldState)
{
    // A first message, or one posted while hidden, enters from the right;
    // otherwise the strip carries on from where it is.
    const bool fromRight = oldState == PanelState::initial || oldState == PanelState::hidden;
    slideFrom(fromRight ? juce::Point<int>(width, 0) : position.value());
}

void Animation::slideFrom(juce::Point<int> start)
{
    position.start(start, { 0, 0 }, transitionTimer->showTicks, slideInInterpolator);
}

OpenButton::OpenButton() : juce::Button("OpenButton") {}

void OpenButton::paintButton(juce::Graphics& g, bool highlighted, bool)
{
    if (!hasMessages)
        return;
    // The step moves by one per paint, so hovering needs repaints until it reaches an end;
    // isAnimating asks for them in the hidden state.
    hoverStep = highlighted ? std::min(hoverStep + 1, openButtonHoverSteps) : std::max(hoverStep - 1, 0);
    const double v = static_cast<double>(hoverStep) / openButtonHoverSteps;
    const double eased = v < 0.5 ? 0.5 * std::pow(2.0 * v, 3.0) : 1.0 - 0.5 * std::pow(1.0 - 2.0 * (v - 0.5), 3.0);
    const int h = getHeight();
    // The gradient deepens from a quarter to half of the button's height. With a height of 15 the
    // integer divisions give 3 and 7, so at step 15 of 30 the eased value is 0.5 and y2 is 5.
    const int y2 = static_cast<int>(static_cast<double>(h / 4) * (1.0 - eased) + static_cast<double>(h / 2) * eased);
    if (y2 <= 0)
        return; // a zero-length gradient has no direction
    g.setGradientFill(juce::ColourGradient(colour, 0.0f, 0.0f, colour.withAlpha(0.0f), 0.0f, static_cast<float>(y2), false));
    g.fillAll();
}

NotificationLabel::NotificationLabel(StateManager* manager, TransitionTimer* timer)
    : stateManager(manager), transitionTimer(timer)
{
    highlight.start(0.0f, 0.0f, highlightTicks, linearFloatInterpolator);
    addAndMakeVisible(label);
    // The child label covers the strip, so its mouse events are needed here as well for enter and
    // exit.
    addMouseListener(this, true);
}

void NotificationLabel::startHighlight(float target)
{
    // Starts from the current value, so a pointer that leaves halfway through turns the growth
    // round without a jump.
    highlight.start(highlight.value(), target, highlightTicks);
}

void NotificationLabel::mouseEnter(const juce::MouseEvent&)
{
    // Hover is ignored while the strip is hiding, or it would grow again on its way out.
    const int s = stateManager->state;
    if (s == PanelState::show || s == PanelState::shown || s == PanelState::reopened)
        startHighlight(1.0f);
}

void NotificationLabel::mouseExit(const juce::MouseEvent&)
{
    const int s = stateManager->state;
    if (s == PanelState::show || s == PanelState::shown || s == PanelState::reopened)
        startHighlight(0.0f);
}

void NotificationLabel::paint(juce::Graphics& g)
{
    const int state = stateManager->state;
    const std::uint64_t tick = transitionTimer->tick;

    // Advances once per paint of the strip; the controller has painted before its child, so state
    // and tick above already belong to this frame.
    highlight.advance();
    const float h = highlight.value();

    // Read by the controller at its next paint. An auto-hide message keeps isAnimating true while
    // paused, so this line runs again and ends the pause once the pointer has left.
    transitionTimer->paused = state == PanelState::shown && isMouseOver(true);

    // Grow into the margin on hover, quickly at first.
    const double rest = 1.0 - static_cast<double>(h);
    // The curve is a quarter circle: at h = 0.5 it gives the root of 0.75, about 0.87, so a strip
    // growing from 30 to 38 is already 36 high.
    const auto e = static_cast<float>(newtonSqrt(1.0 - rest * rest));
    // Resized before the width and height are read below, so the fills cover the new size.
    setBounds(getX(), getY(), getWidth(),
              static_cast<int>(static_cast<float>(normalHeight) * (1.0f - e) + static_cast<float>(hoveredHeight) * e));

    const int width = getWidth();
    const int height = getHeight();
    const float a = background.getFloatAlpha();
    // Hovering makes the strip opaque: an alpha of 0.87 becomes 0.935 at h = 0.5 and 1 at h = 1.
    const auto blended = background.withAlpha(a * (1.0f - h) + h);
    const auto opaque = background.withAlpha(1.0f);
    const bool showing = state == PanelState::show || state == PanelState::reopened;

    if (state == PanelState::shown && transitionTimer->autoHide)
    {
        // The opaque part on the right is the time left.
        const int bar = countdownBar(tick);
        g.setColour(blended);
        g.fillRect(0, 0, bar, height);
        g.setColour(opaque);
        g.fillRect(bar, 0, width - bar, height);
    }
    else if (showing && transitionTimer->autoHide)
    {
        // The countdown also begins fully opaque, as its bar is 0 at tick 0, so the change to the
        // shown state makes no visible step.
        g.fillAll(opaque);
    }
    else
    {
        g.fillAll(blended);
    }

    if (showing)
    {
        // The text fades out, is swapped while invisible, then fades in.
        const std::uint64_t t = transitionTimer->showTicks / 2;
        // With showTicks of 20, t is 10: the alpha is 1 at tick 0, 0.5 at 5, 0 at 10 when the text
        // is swapped, and 0.5 again at 15. The min keeps it at 1 when showTicks is odd.
        const std::uint64_t u = tick < t ? t - tick : std::min(t, tick - t);
        label.setAlpha(t == 0 ? 1.0f : static_cast<float>(u) / static_cast<float>(t));
        if (tick >= t && !textLaidOut)
        {
            layoutText();
            textLaidOut = true;
        }
    }
    else if (state == PanelState::shown)
    {
        // The strip may have missed the rest of the show phase.
        if (!textLaidOut)
        {
            layoutText();
            textLaidOut = true;
        }
        label.setAlpha(1.0f);
        const std::uint64_t cycle = scrollLength + scrollRestTicks;
        scrollTick = (scrollTick + 1) % cycle;
        // For a text of 500 in a strip of 400, scrollLength is 200 and the cycle 380 ticks. The
        // text stands still up to tick 60, moves half a pixel per tick to -100 at tick 260, rests
        // there, then jumps back to 0. With scrollLength 0 both limits are 60 and it stays at 0.
        const std::uint64_t q = std::clamp(scrollTick, scrollLeadTicks, scrollLength + scrollLeadTicks);
        label.setTopLeftPosition(static_cast<int>(-0.5 * static_cast<double>(q - scrollLeadTicks)), getY());
    }
}

// Gives the x of the countdown's edge. The total is at least scrollRestTicks, so the division
// never meets 0, and it matches the displayTicks set by layoutText. With a width of 400 and a
// total of 200, tick 50 gives 100.
int NotificationLabel::countdownBar(std::uint64_t tick) const
{
    const std::uint64_t total = std::max(transitionTimer->minDisplayTicks, scrollLength + scrollRestTicks);
    const double f = static_cast<double>(std::min(tick, total)) / static_cast<double>(total);
    return std::min(getWidth(), static_cast<int>(getWidth() * f));
}

void NotificationLabel::resized()
{
    label.setBounds(label.getX(), label.getY(), label.getWidth(), getHeight());
}

void NotificationLabel::layoutText()
{
    const int stripWidth = getWidth();
    textWidth = static_cast<std::int64_t>(std::ceil(label.getFont().getStringWidthFloat(entry.text)));
    // Two ticks for each pixel that does not fit, because paint moves the text half a pixel per
    // tick. A text that just fits gives 0 and does not scroll.
    scrollLength = textWidth >= stripWidth ? static_cast<std::uint64_t>(2 * (textWidth - stripWidth)) : 0;
    scrollTick = 0;

    label.setBounds(0, 0, stripWidth, getHeight());
    label.setSize(static_cast<int>(std::max<std::int64_t>(stripWidth, textWidth)), getHeight());
    label.setText(entry.text, juce::dontSendNotification);
    label.setColour(juce::Label::textColourId, juce::Colour(0xDE000000));
    label.setJustificationType(juce::Justification::centredLeft);

    // A long text stays for at least one whole scroll cycle.
    transitionTimer->displayTicks = std::max(transitionTimer->minDisplayTicks, scrollLength + scrollRestTicks);
    startHighlight(0.0f);
}

ComponentController::ComponentController(NotificationData* listData)
    : data(listData), transitionTimer(&stateManager), animation(&stateManager, &transitionTimer),
      label(&stateManager, &transitionTimer)
{
    // Takes the controller off the message list, which it does not own; the destructor calls this
    // while the list must still exist.
    onDestroy = [this]
    {
        auto& ls = data->listeners;
        ls.erase(std::remove(ls.begin(), ls.end(), static_cast<NotificationData::Listener*>(this)), ls.end());
    };
    data->listeners.push_back(this);

    openButton.addListener(this);
    // Presses on the strip and on the text inside it arrive in this class's mouseDown.
    label.addMouseListener(this, true);
    stateManager.listeners.push_back(this);

    addAndMakeVisible(label);
    addAndMakeVisible(openButton);
    // The panel takes no clicks itself, so those beside the strip and the button reach whatever
    // lies beneath.
    setInterceptsMouseClicks(false, true);
}

ComponentController::~ComponentController()
{
    onDestroy();
    eraseListener(stateManager.listeners, this);
    label.removeMouseListener(this);
    openButton.removeListener(this);
}

// Starts only the motion. The entry has already come in through notificationsChanged, which the
// list calls before add or bringToFront returns.
void ComponentController::show()
{
    if (!data->entries.empty())
        stateManager.setState(PanelState::show, true);
}

// Decides whether the timer repaints, and ticks come from paints, so a motion left out here would
// freeze partway.
bool ComponentController::isAnimating() const
{
    const int state = stateManager.state;
    if (state == PanelState::initial)
        return false;
    if (state == PanelState::show || state == PanelState::reopened || state == PanelState::hiding)
        return true;
    if (running(animation.colour) || running(animation.position))
        return true;
    // The strip's own transitions move only while it is in view.
    if (state == PanelState::shown)
        return running(label.highlight) || transitionTimer.autoHide || label.scrollLength > 0 || ! label.textLaidOut;
    if (state == PanelState::hidden && openButton.hasMessages)
        return openButton.getState() != juce::Button::buttonNormal ? openButton.hoverStep < openButtonHoverSteps
                                                                    : openButton.hoverStep > 0;
    return false;
}

juce::Rectangle<int> ComponentController::changingArea() const
{
    // A shown auto-hide message whose text, colour and place stand still,
    // not at its last tick (which starts the slide away): only the
    // countdown's edge moves. The tick still comes from the paint of that
    // edge, so there is always at least one column of it.
    const bool onlyTheCountdown = stateManager.state == PanelState::shown && transitionTimer.autoHide
                                  && transitionTimer.tick + 1 < transitionTimer.displayTicks && label.textLaidOut
                                  && label.scrollLength == 0 && ! running(label.highlight)
                                  && ! running(animation.colour) && ! running(animation.position);
    const int width = label.getWidth();
    if (! onlyTheCountdown || width <= 0)
        return getLocalBounds();
    const auto tick = transitionTimer.tick;
    const int from = label.countdownBar(tick);
    // A paused countdown keeps its edge, yet one column is still repainted so that the strip can
    // notice the pointer leaving.
    const int to = transitionTimer.paused ? from : label.countdownBar(tick + 1);
    // With a width of 100 and a total of 400, ticks 41 and 42 both give 10, so column 10 to 11 is
    // used. An edge already at the full width gives the last column instead.
    const int right = std::min(width, std::max(to, from + 1));
    const int left = std::min(from, right - 1);
    return getLocalArea(&label, juce::Rectangle<int>::leftTopRightBottom(left, 0, right, label.getHeight()));
}

// Fades the colour at once but only stores the entry; the text is swapped by the strip's paint
// after a show or reopened state has cleared textLaidOut.
void ComponentController::displayEntry(const NotificationEntry& entry)
{
    if (entry.id == NotificationId())
        return;
    label.entry = entry;
    animation.entry = entry;
    const auto target = notificationLevelColour(entry.level).withAlpha(levelAlpha);
    animation.colour.start(animation.colour.value(), target, transitionTimer.showTicks);
    transitionTimer.autoHide = entry.autoHide;
}

// Must be called again after a change of height: resized() does not refresh the strip's normal and
// hovered heights.
void ComponentController::setMargin(int m)
{
    margin = m;
    animation.height = getHeight() - m;
    label.hoveredHeight = getHeight();
    label.normalHeight = getHeight() - m;
    resized();
}

void ComponentController::handleMenuResult(int result)
{
    switch (result)
    {
        case 1:
            // Only hides the strip; the messages stay in the list and the open button can bring
            // them back.
            stateManager.setState(PanelState::hiding);
            break;
        case 2:
            data->popLatest();
            if (!data->entries.empty())
                displayEntry(data->entries.back());
            stateManager.setState(PanelState::hiding);
            break;
        case 3:
            data->clear();
            // Clearing a filled list has already led here through notificationsChanged, and
            // setState then ignores the repeat.
            stateManager.setState(PanelState::hiding);
            break;
        default:
            break;
    }
}

void ComponentController::mouseDown(const juce::MouseEvent& e)
{
    if (e.mods.isLeftButtonDown())
    {
        if (data->entries.empty())
            return;
        // Dismiss first from a copy: the action may open a dialog or post again.
        const auto onClick = data->entries.back().onClick;
        if (onClick)
            onClick();
        data->popLatest();
        if (!data->entries.empty())
            displayEntry(data->entries.back());
        stateManager.setState(PanelState::hiding);
    }
    else if (e.mods.isRightButtonDown())
    {
        juce::PopupMenu menu;
        menu.addItem(1, "Minimize");
        menu.addItem(2, "Remove");
        menu.addSeparator();
        menu.addItem(3, "Clear all notifications");
        // The menu answers later, when the controller may be gone; the weak reference is then null
        // and the choice is dropped.
        juce::WeakReference<ComponentController> safe(this);
        menu.showMenuAsync(juce::PopupMenu::Options(), [safe](int result)
                           {
                               if (auto* controller = safe.get())
                                   controller->handleMenuResult(result);
                           });
    }
}

void ComponentController::paint(juce::Graphics&)
{
    // One animation tick per paint.
    const int before = stateManager.state;
    // A shown message without auto-hide does not count ticks, so it stays until something else
    // changes the state.
    if (!transitionTimer.paused && (before != PanelState::shown || transitionTimer.autoHide))
        ++transitionTimer.tick;

    // The tests below use the state and tick from before any change, so one paint makes at most
    // one step and a new phase starts at tick 0.
    const std::uint64_t tick = transitionTimer.tick;
    if ((before == PanelState::show || before == PanelState::reopened) && tick >= transitionTimer.showTicks)
        stateManager.setState(PanelState::shown);
    else if (before == PanelState::shown && transitionTimer.autoHide && tick >= transitionTimer.displayTicks)
        stateManager.setState(PanelState::hiding);
    else if (before == PanelState::hiding && tick >= transitionTimer.hideTicks)
        stateManager.setState(PanelState::hidden);

    animation.colour.advance();
    animation.position.advance();

    if (stateManager.state == PanelState::initial)
        return;

    const auto p = animation.position.value();
    // Keeps the strip's own height, which its paint sets for the hover.
    label.setBounds(p.x, p.y, label.getWidth(), label.getHeight());
    // For a panel of 38, a margin of 8 and a strip of 30, p.y = -10 puts the button at y 20 with
    // height 10. At p.y = -30 it sits at y 0, and its height is capped at 15.
    openButton.setBounds(p.x, label.getHeight() + p.y, openButton.getWidth(), openButton.getHeight());
    // The tab hangs from the strip and grows as the strip leaves the panel.
    openButton.setSize(getWidth(), std::min((getHeight() - margin) / 2, std::max(0, -p.y)));

    // The children paint after this method, so they use the new colour in the same frame.
    const auto c = animation.colour.value();
    label.background = c;
    openButton.colour = c;
}

void ComponentController::resized()
{
    label.setBounds(label.getX(), label.getY(), getWidth(), getHeight() - margin);
    // Until the first message both parts wait beyond the right edge; in the later states paint()
    // places them.
    if (stateManager.state == PanelState::initial)
    {
        label.setTopLeftPosition(getWidth(), 0);
        openButton.setTopLeftPosition(getWidth(), 0);
    }
    openButton.setBounds(openButton.getX(), openButton.getY(), getWidth(), (getHeight() - margin) / 2);
    animation.width = getWidth();
    animation.height = getHeight() - margin;
}

void ComponentController::notificationsChanged(const std::vector<NotificationEntry>& entries)
{
    // Comparing ids means that removing an older message leaves the displayed one alone, without a
    // new colour fade.
    if (entries.empty())
        stateManager.setState(PanelState::hiding);
    else if (entries.back().id != label.entry.id)
        displayEntry(entries.back());
    openButton.hasMessages = !entries.empty();
}

void ComponentController::buttonClicked(juce::Button* button)
{
    if (button != &openButton || data->entries.empty())
        return;
    displayEntry(data->entries.back());
    stateManager.setState(PanelState::reopened);
}

void ComponentController::stateChanged(int, int newState)
{
    // Every show phase puts the displayed entry's text in anew.
    if (newState == PanelState::show || newState == PanelState::reopened)
        label.textLaidOut = false;
    // Shrinks a hovered strip back while it leaves. The slide ends at -height, so a strip still
    // grown into the margin would stick out at the top.
    if (newState == PanelState::hiding)
        label.highlight.start(label.highlight.value(), 0.0f, highlightTicks);
}
