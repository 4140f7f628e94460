#pragma once

// Real mouse presses for the editor's component tests, delivered through a
// desktop window's peer, so that JUCE's main mouse source knows which
// component the button is down on.

#include "editor/OrvendaleAudioProcessorEditor.h"
#include "processor/OrvendaleAudioProcessor.h"
#include "support/WindowTestSupport.h"

#include <juce_gui_basics/juce_gui_basics.h>
#include <gtest/gtest.h>

namespace editortest
{
// Puts a component on the desktop for the lifetime of the object and presses
// the mouse on it through its peer.
class DesktopMouse
{
public:
    explicit DesktopMouse(juce::Component& c) : component(c)
    {
        component.setTopLeftPosition(0, 0);
        component.addToDesktop(juce::ComponentPeer::windowAppearsOnTaskbar);
        component.setVisible(true);
        windowtest::pump(20);
    }

    ~DesktopMouse()
    {
        release({ 0.0f, 0.0f });
        component.removeFromDesktop();
    }

    bool ready() const { return component.getPeer() != nullptr; }

    // Button down and up at a point of the component.
    void click(juce::Point<float> position, juce::ModifierKeys buttons = juce::ModifierKeys::leftButtonModifier)
    {
        press(position, buttons);
        release(position);
    }

    // Button down and up on the middle of a child (in the component's coordinates).
    void click(juce::Component& target, juce::ModifierKeys buttons = juce::ModifierKeys::leftButtonModifier)
    {
        click(component.getLocalPoint(&target, target.getLocalBounds().getCentre()).toFloat(), buttons);
    }

    void press(juce::Point<float> position, juce::ModifierKeys buttons)
    {
        send(position, juce::ModifierKeys());
        send(position, buttons);
    }

    void drag(juce::Point<float> position, juce::ModifierKeys buttons) { send(position, buttons); }

    void release(juce::Point<float> position, juce::ModifierKeys keys = {})
    {
        send(position, keys.withoutMouseButtons());
    }

    void send(juce::Point<float> position, juce::ModifierKeys mods)
    {
        if (auto* peer = component.getPeer())
        {
            // Far apart in time: no press counts as a double click.
            time += 1000;
            peer->handleMouseEvent(juce::MouseInputSource::InputSourceType::mouse, position, mods,
                                   juce::MouseInputSource::defaultPressure, juce::MouseInputSource::defaultOrientation,
                                   time);
        }
    }

private:
    juce::Component& component;
    juce::int64 time = juce::Time::currentTimeMillis();
};

// A processor with its editor on the desktop, for presses through the peer.
struct EditorOnScreen
{
    OrvendaleAudioProcessor processor;
    OrvendaleAudioProcessorEditor editor { processor };
    DesktopMouse mouse { editor };
};
} // namespace editortest
