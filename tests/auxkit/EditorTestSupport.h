#pragma once

#include "auxkit/CurveTestSupport.h"
#include "auxkit/WaveEditor.h"

#include <juce_gui_basics/juce_gui_basics.h>

#include <string>

namespace curvetest
{
// Mouse events on the desktop's main mouse source, delivered to the editor's
// mouse listener the way the component hands them on.
class MouseDriver
{
public:
    explicit MouseDriver(auxkit::WaveEditor<float>& e) : editor(e) {}

    static juce::ModifierKeys left(int extra = 0) { return juce::ModifierKeys(juce::ModifierKeys::leftButtonModifier | extra); }
    static juce::ModifierKeys right() { return juce::ModifierKeys(juce::ModifierKeys::rightButtonModifier); }

    void enter(float x, float y) { listener().mouseEnter(event(x, y, {}, false)); }
    void move(float x, float y) { listener().mouseMove(event(x, y, {}, false)); }
    void exit(float x, float y) { listener().mouseExit(event(x, y, {}, false)); }

    void press(float x, float y, juce::ModifierKeys mods)
    {
        downAt = { x, y };
        downTime = juce::Time::getCurrentTime();
        listener().mouseDown(event(x, y, mods, false));
    }
    void drag(float x, float y, juce::ModifierKeys mods) { listener().mouseDrag(event(x, y, mods, true)); }
    // The release carries no buttons, as the framework sends it.
    void release(float x, float y) { listener().mouseUp(event(x, y, {}, true)); }

    // Move there, press, release without a drag.
    void click(float x, float y, juce::ModifierKeys mods)
    {
        move(x, y);
        press(x, y, mods);
        release(x, y);
    }

    // Move there, press, drag in `steps` equal moves to (toX, toY), release.
    void dragFromTo(float x, float y, float toX, float toY, juce::ModifierKeys mods = left(), int steps = 4)
    {
        move(x, y);
        press(x, y, mods);
        for (int i = 1; i <= steps; ++i)
        {
            const float f = static_cast<float>(i) / static_cast<float>(steps);
            drag(x + (toX - x) * f, y + (toY - y) * f, mods);
        }
        release(toX, toY);
    }

private:
    juce::MouseListener& listener() { return *editor.pimpl->mouseMethod; }

    juce::MouseEvent event(float x, float y, juce::ModifierKeys mods, bool dragged)
    {
        const juce::Point<float> position { x, y };
        return juce::MouseEvent(juce::Desktop::getInstance().getMainMouseSource(), position, mods, 1.0f, 0.0f, 0.0f,
                                0.0f, 0.0f, &editor, &editor, juce::Time::getCurrentTime(), downAt, downTime, 1,
                                dragged);
    }

    auxkit::WaveEditor<float>& editor;
    juce::Point<float> downAt;
    juce::Time downTime;
};

// Empty when every entry equals a fresh computation of the curve as it is now,
// else the first entries that differ.
inline std::string tableMismatches(const auxkit::WaveShaper<float>& curve)
{
    const auto& table = curve.getPImpl().table;
    const size_t n = table.entries.size;
    std::string result;
    int reported = 0;
    for (size_t i = 0; i < n && reported < 5; ++i)
    {
        const float expected = expectedEntry(curve, i, n);
        const float actual = table.readEntry(i);
        if (actual != expected)
        {
            result += "entry " + std::to_string(i) + ": " + std::to_string(actual) + " != " + std::to_string(expected) + "; ";
            ++reported;
        }
    }
    return result;
}
} // namespace curvetest
