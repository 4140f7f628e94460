#pragma once

#include "editor/AnalyzerWindow.h"
#include "editor/ConfigWindow.h"
#include "processor/OrvendaleAudioProcessor.h"

#include <juce_gui_basics/juce_gui_basics.h>

#include <functional>
#include <memory>

// The "Analyzer" and "Config" buttons under the sliders. Opens each window on
// demand, at most one of each, and owns it while it is open. Around every
// engine rebuild it closes the open windows and reopens them afterwards at
// the same bounds, so their contents start afresh on the new engine.
class WindowManager : public juce::Component,
                      public OrvendaleAudioProcessor::ProcessorListener,
                      public juce::Button::Listener
{
public:
    explicit WindowManager(OrvendaleAudioProcessor& processor);
    ~WindowManager() override;

    void resized() override;
    void beforeEngineRebuild() override;
    void afterEngineRebuild() override;
    void buttonClicked(juce::Button* button) override;

    // A new window, then the one held before (if any) is deleted.
    void openAnalyzerWindow();
    void openConfigWindow();

    OrvendaleAudioProcessor& processor;
    int buttonHeight = 20;
    bool analyzerWasOpen = false;
    bool configWasOpen = false;
    juce::Rectangle<int> analyzerBounds;
    juce::Rectangle<int> configBounds;
    juce::TextButton analyzerButton;
    std::unique_ptr<AnalyzerWindow> analyzerWindow;
    juce::TextButton configButton;
    std::unique_ptr<ConfigWindow> configWindow;

private:
    // What the window's close button does: delete the window.
    std::function<void()> analyzerWindowClosed();
    // The same for the Config window, then a rebuild, which is where the
    // settings it wrote take effect.
    std::function<void()> configWindowClosed();

    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR(WindowManager)
};
