#pragma once

#include "standalone/CustomStandalonePluginHolder.h"
#include "standalone/Notification.h"
#include "standalone/QueuedInputWake.h"

#include <juce_gui_basics/juce_gui_basics.h>

#include <memory>

class CustomStandaloneFilterWindow : public juce::DocumentWindow, public juce::Button::Listener
{
public:
    CustomStandaloneFilterWindow(const juce::String& title, juce::Colour backgroundColour, juce::PropertySet* settings);
    ~CustomStandaloneFilterWindow() override;

    void resized() override;
    void closeButtonPressed() override;
    virtual CustomStandalonePluginHolder* getPluginHolder();
    void buttonClicked(juce::Button* button) override;

    static void menuCallback(int result, CustomStandaloneFilterWindow* window);
    void handleMenuResult(int result);
    void resetToDefaultState();

    // Whether this window moved to the position would have its close button
    // and a part of its title bar that it can be dragged by on a display.
    bool isPlacedOnADisplay(juce::Point<int> position);
    // The same against the given display areas, for a close button and a
    // title-bar grab area relative to the window's top left corner.
    static bool isPlacedOnOneOf(const juce::Array<juce::Rectangle<int>>& areas, juce::Point<int> position,
                                juce::Rectangle<int> closeButtonArea, juce::Rectangle<int> grabArea);
    // The smallest width of title bar a display must show to count as a grab area.
    static constexpr int minimumGrabWidth = 40;

    std::unique_ptr<CustomStandalonePluginHolder> pluginHolder;
    juce::TextButton optionsButton { "Options" };
    Notification notification;

private:
    // Serves every window of the program: they share one display connection.
    QueuedInputWake queuedInputWake { *this };

    JUCE_DECLARE_NON_COPYABLE(CustomStandaloneFilterWindow)
};
