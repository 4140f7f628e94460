#pragma once

#include <juce_gui_basics/juce_gui_basics.h>

// What the frame timers of the windows ask before they draw.

// Component::isShowing, with the window's minimised state asked at most
// once per 100 ms for all components on it.
bool isShownOnScreen(const juce::Component& component);

// A component inside a window that exists but cannot be seen (minimised or
// hidden): its timers skip their work. One on no window at all still works,
// so that it can be painted into an image.
bool isOnHiddenWindow(const juce::Component& component);

// For a frame timer of a component (the timer lives as long as the component,
// e.g. is the component): true while the component's window cannot be seen.
// The timer is then stopped, and one watch for all such timers looks every
// 100 ms (at a vertical blank of their windows) whether their windows can be
// seen again, and starts each again at its interval once its window can. With tickWhileHidden the watch calls the
// timer's callback at each of its looks meanwhile, for a check that must go
// on at a slower pace at no cost of its own.
bool pauseWhileHidden(const juce::Component& component, juce::Timer& timer, bool tickWhileHidden = false);

// For a timer that may go before its component: the watch forgets it.
void forgetPausedTimer(const juce::Timer& timer);
