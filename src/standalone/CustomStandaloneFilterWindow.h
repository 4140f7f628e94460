#pragma once

#include "standalone/CustomStandalonePluginHolder.h"
#include "standalone/Notification.h"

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

    // Whether a window at (x, y) would show its title bar on some display.
    static bool isPlacedOnADisplay(int x, int y, int width, int height, int titleBarHeight);
    // The same against the given display areas.
    static bool isPlacedOnOneOf(const juce::Array<juce::Rectangle<int>>& areas, int x, int y, int width, int height,
                                int titleBarHeight);

    std::unique_ptr<CustomStandalonePluginHolder> pluginHolder;
    juce::TextButton optionsButton { "Options" };
    Notification notification;

private:
    JUCE_DECLARE_NON_COPYABLE(CustomStandaloneFilterWindow)
};
