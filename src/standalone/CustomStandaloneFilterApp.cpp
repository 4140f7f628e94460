/*
 * Runs the standalone program from start to quit. On start-up, createWindow opens the settings
 * before it builds the window, which gets a bare pointer to them; the settings' notices are then
 * connected to the window's strip and the window is shown. The same pointer sets the order at the
 * end: the window goes first and writes its last values as it is destroyed, then the settings are
 * saved and freed.
 */
#include "standalone/CustomStandaloneFilterApp.h"

#include "standalone/EmbeddedFont.h"

CustomStandaloneFilterApp::CustomStandaloneFilterApp()
{
    juce::PropertiesFile::Options options;
    options.applicationName = name;
    options.filenameSuffix = ".settings";
    options.folderName = "";
    options.osxLibrarySubFolder = "Application Support";

    // Before the font, which goes to the default look.
    juce::LookAndFeel::setDefaultLookAndFeel(&look);
    installEmbeddedFont();

    appProperties.setStorageParameters(options);
}

CustomStandaloneFilterApp::~CustomStandaloneFilterApp()
{
    mainWindow = nullptr;
    userSettings = nullptr;
    // The look is a member and dies right after this body, so JUCE must stop using it as the
    // default first.
    juce::LookAndFeel::setDefaultLookAndFeel(nullptr);
}

const juce::String CustomStandaloneFilterApp::getApplicationName() { return name; }
const juce::String CustomStandaloneFilterApp::getApplicationVersion() { return "0.2.1"; }
bool CustomStandaloneFilterApp::moreThanOneInstanceAllowed() { return true; }

void CustomStandaloneFilterApp::initialise(const juce::String&)
{
    // Before the devices open: a signal during start-up quits once the loop runs.
    quitSignals = std::make_unique<QuitSignalWatcher>([this] { systemRequestedQuit(); });
    mainWindow.reset(createWindow());
    connectSettingsNotices();
    mainWindow->setVisible(true);
}

void CustomStandaloneFilterApp::openSettings()
{
    const auto& options = appProperties.getStorageParameters();
    userSettings = std::make_unique<SettingsFile>(options.getDefaultFile(), options.millisecondsBeforeSaving);
}

void CustomStandaloneFilterApp::connectSettingsNotices()
{
    if (userSettings == nullptr || mainWindow == nullptr)
        return;
    auto handle = mainWindow->notification.getHandle();
    if (userSettings->getOpeningNotice().isNotEmpty())
        handle.add(userSettings->getOpeningNotice(), 2, {}, false);
    userSettings->onSaveFailed = [this, handle](const juce::String& reason) mutable
    {
        // Failures in a row share one notice: another is added once the earlier one has left the
        // strip.
        if (!handle.contains(saveFailureNotice))
            saveFailureNotice = handle.add("Settings not saved (" + reason + "); the settings file was left as it was.",
                                           2, {}, false);
    };
}

void CustomStandaloneFilterApp::shutdown()
{
    // Destroying the window stores its position and the audio set-up in userSettings, so this has
    // to come before the save below.
    mainWindow = nullptr;
    if (userSettings != nullptr)
    {
        // The strip that would show a failure went with the window, so this last save runs without
        // the callback.
        userSettings->onSaveFailed = nullptr;
        userSettings->saveIfNeeded();
    }
    quitSignals = nullptr;
}

void CustomStandaloneFilterApp::anotherInstanceStarted(const juce::String&) {}

void CustomStandaloneFilterApp::systemRequestedQuit()
{
    // Open dialogs are dismissed first; the quit is retried until none is left.
    if (juce::ModalComponentManager::getInstance()->cancelAllModalComponents())
    {
        // The lambda captures nothing and looks the application up again, because it may be gone
        // when the 100 ms are over.
        juce::Timer::callAfterDelay(100, []
                                    {
                                        if (auto* app = juce::JUCEApplicationBase::getInstance())
                                            app->systemRequestedQuit();
                                    });
    }
    else
    {
        quit();
    }
}

CustomStandaloneFilterWindow* CustomStandaloneFilterApp::createWindow()
{
    if (userSettings == nullptr)
        openSettings();
    return new CustomStandaloneFilterWindow(
        getApplicationName(),
        juce::LookAndFeel::getDefaultLookAndFeel().findColour(juce::ResizableWindow::backgroundColourId),
        userSettings.get());
}
