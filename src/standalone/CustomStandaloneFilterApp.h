#pragma once

#include "auxkit/PixelTarget.h"
#include "standalone/CustomStandaloneFilterWindow.h"
#include "standalone/QuitSignalWatcher.h"
#include "standalone/SettingsFile.h"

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

    // The default look of every window, declared first so that it outlives them.
    PixelTargetLookAndFeel look;
    // Holds the settings file's options; the file itself is userSettings.
    juce::ApplicationProperties appProperties;
    std::unique_ptr<SettingsFile> userSettings;
    std::unique_ptr<CustomStandaloneFilterWindow> mainWindow;

private:
    void openSettings();
    // Tells on the window's strip how the settings file was found, and later
    // when it could not be saved.
    void connectSettingsNotices();

    NotificationId saveFailureNotice = 0;
    // A termination signal asks for the same quit as the system does.
    std::unique_ptr<QuitSignalWatcher> quitSignals;
};
