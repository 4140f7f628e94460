#include "editor/WindowManager.h"

#include <algorithm>

WindowManager::WindowManager(OrvendaleAudioProcessor& p) : processor(p)
{
    for (auto* button : { &analyzerButton, &configButton })
    {
        button->setButtonText(button == &analyzerButton ? "Analyzer" : "Config");
        button->setColour(juce::TextButton::textColourOnId, juce::Colours::white);
        button->setColour(juce::TextButton::textColourOffId, juce::Colours::white);
        button->changeWidthToFitText(16);
        button->addListener(this);
        addAndMakeVisible(*button);
    }
    processor.listeners.push_back(this);
}

WindowManager::~WindowManager()
{
    auto& listeners = processor.listeners;
    const auto entry = std::find(listeners.begin(), listeners.end(), static_cast<ProcessorListener*>(this));
    if (entry != listeners.end())
        listeners.erase(entry);
    // The windows go with the members, without their close actions.
}

void WindowManager::resized()
{
    analyzerButton.setBounds(0, 0, getWidth(), buttonHeight);
    configButton.setBounds(0, getHeight() - buttonHeight, getWidth(), buttonHeight);
}

void WindowManager::buttonClicked(juce::Button* button)
{
    if (button == &analyzerButton && analyzerWindow == nullptr)
        openAnalyzerWindow();
    else if (button == &configButton && configWindow == nullptr)
        openConfigWindow();
}

std::function<void()> WindowManager::analyzerWindowClosed()
{
    // Runs from the window's close button: after the window is gone only
    // the window manager, captured here by value, is read.
    return [this] { analyzerWindow.reset(); };
}

std::function<void()> WindowManager::configWindowClosed()
{
    // Runs from the window's close button as a copy: the window, and the
    // action stored in it, are gone after the reset; only the manager is read.
    return [this] {
        auto& owner = processor;
        configWindow.reset();
        owner.rebuildEngineIfChanged();
    };
}

void WindowManager::openConfigWindow()
{
    configWindow = std::make_unique<ConfigWindow>(processor, configWindowClosed());
}

void WindowManager::openAnalyzerWindow()
{
    analyzerWindow = std::make_unique<AnalyzerWindow>(processor, analyzerWindowClosed());
}

void WindowManager::beforeEngineRebuild()
{
    analyzerWasOpen = false;
    configWasOpen = false;
    if (analyzerWindow != nullptr)
    {
        analyzerWasOpen = true;
        analyzerBounds = analyzerWindow->getBounds();
        analyzerWindow.reset();
    }
    if (configWindow != nullptr)
    {
        configWasOpen = true;
        configBounds = configWindow->getBounds();
        configWindow.reset();
    }
}

void WindowManager::afterEngineRebuild()
{
    if (analyzerWasOpen)
    {
        openAnalyzerWindow();
        analyzerWindow->setBounds(analyzerBounds);
        analyzerWasOpen = false;
    }
    if (configWasOpen)
    {
        openConfigWindow();
        configWindow->setBounds(configBounds);
        configWasOpen = false;
    }
}
