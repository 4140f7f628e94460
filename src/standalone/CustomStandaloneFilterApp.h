#pragma once

#include "standalone/CustomStandaloneFilterWindow.h"
#include "standalone/QuitSignalWatcher.h"

#include <juce_gui_basics/juce_gui_basics.h>

#include <memory>

class CustomStandaloneFilterApp : public juce::JUCEApplication
{
public:
    CustomStandaloneFilterApp();
    ~CustomStandaloneFilterApp() override;

    const juce::String getApplicationName() override;
    const juce::String getApplicationVersion() override;
    bool moreThanOneInstanceAllowed() override;
    void initialise(const juce::String& commandLine) override;
    void shutdown() override;
    void anotherInstanceStarted(const juce::String& commandLine) override;
    void systemRequestedQuit() override;

    virtual CustomStandaloneFilterWindow* createWindow();

    // Application name, window title and settings-file name.
    static constexpr const char* name = "Tessivox";

    juce::ApplicationProperties appProperties;
    std::unique_ptr<CustomStandaloneFilterWindow> mainWindow;

private:
    // A termination signal asks for the same quit as the system does.
    std::unique_ptr<QuitSignalWatcher> quitSignals;
};
