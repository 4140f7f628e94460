#pragma once

#include <juce_gui_basics/juce_gui_basics.h>

// What the frame timers of the windows ask before they draw.

// Component::isShowing, with the window's minimised state asked at most
// once per 40 ms for all components on it.
bool isShownOnScreen(const juce::Component& component);

// A component inside a window that exists but cannot be seen (minimised or
// hidden): its timers skip their work. One on no window at all still works,
// so that it can be painted into an image.
bool isOnHiddenWindow(const juce::Component& component);

// For a 16 ms frame timer: true while the component's window cannot be seen,
// and the timer then ticks every 100 ms only, to notice the window coming
// back; back at 16 ms as soon as it can be seen.
bool pauseWhileHidden(const juce::Component& component, juce::Timer& timer);
