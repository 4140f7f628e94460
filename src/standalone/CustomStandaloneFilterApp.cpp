#include "standalone/CustomStandaloneFilterApp.h"

#include "standalone/EmbeddedFont.h"

CustomStandaloneFilterApp::CustomStandaloneFilterApp()
{
    juce::PropertiesFile::Options options;
    options.applicationName = name;
    options.filenameSuffix = ".settings";
    options.folderName = "";
    options.osxLibrarySubFolder = "Application Support";

    installEmbeddedFont();

    appProperties.setStorageParameters(options);
}

CustomStandaloneFilterApp::~CustomStandaloneFilterApp() { mainWindow = nullptr; }

const juce::String CustomStandaloneFilterApp::getApplicationName() { return name; }
const juce::String CustomStandaloneFilterApp::getApplicationVersion() { return "0.2.1"; }
bool CustomStandaloneFilterApp::moreThanOneInstanceAllowed() { return true; }

void CustomStandaloneFilterApp::initialise(const juce::String&)
{
    // Before the devices open: a signal during start-up quits once the loop runs.
    quitSignals = std::make_unique<QuitSignalWatcher>([this] { systemRequestedQuit(); });
    mainWindow.reset(createWindow());
    mainWindow->setVisible(true);
}

void CustomStandaloneFilterApp::shutdown()
{
    mainWindow = nullptr;
    appProperties.saveIfNeeded();
    quitSignals = nullptr;
}

void CustomStandaloneFilterApp::anotherInstanceStarted(const juce::String&) {}

void CustomStandaloneFilterApp::systemRequestedQuit()
{
    // Open dialogs are dismissed first; the quit is retried until none is left.
    if (juce::ModalComponentManager::getInstance()->cancelAllModalComponents())
    {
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
    return new CustomStandaloneFilterWindow(
        getApplicationName(),
        juce::LookAndFeel::getDefaultLookAndFeel().findColour(juce::ResizableWindow::backgroundColourId),
        appProperties.getUserSettings());
}

juce::JUCEApplicationBase* juce_CreateApplication() { return new CustomStandaloneFilterApp(); }
