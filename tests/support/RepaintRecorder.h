#pragma once

#include <juce_gui_basics/juce_gui_basics.h>

namespace testsupport
{
// What a window would be asked to repaint: the areas its components ask for,
// gathered instead of passed on. Set it as the window's cached image (the
// window owns it) on a window that is visible but not on the desktop.
struct RepaintRecorder : juce::CachedComponentImage
{
    explicit RepaintRecorder(juce::Component& c) : window(c) {}
    void paint(juce::Graphics&) override {}
    bool invalidateAll() override { return invalidate(window.getLocalBounds()); }
    bool invalidate(const juce::Rectangle<int>& area) override
    {
        asked.add(area.getIntersection(window.getLocalBounds()));
        return false;
    }
    void releaseResources() override {}

    juce::Component& window;
    juce::RectangleList<int> asked;
};
} // namespace testsupport
