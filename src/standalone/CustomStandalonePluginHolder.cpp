/*
 * Connects a processor to the audio and MIDI devices through a JUCE player and keeps the device
 * set-up, the mute flag and the processor state in the settings. On construction the processor is
 * created, given its stored state and handed to the player before a device is opened. From then on
 * the device calls the audio callback on its own thread, which swaps the inputs for silence while
 * muted, times itself and passes the block on. The settings object is not owned and may be null,
 * in which case nothing is restored or stored. Destruction detaches the processor first and the
 * callbacks last.
 */
#include "standalone/CustomStandalonePluginHolder.h"

#include "standalone/PluginHooks.h"
#include "standalone/BusyNotificator.h"
#include "standalone/SafeFileWriter.h"
#include "standalone/SettingsFile.h"
#include "standalone/StateFileWarnings.h"
#include "standalone/RegularFileReader.h"
#include "standalone/SettingsComponent.h"

#include <cmath>
#include <iostream>

namespace
{
// The mute flag's value source: every write, from the settings dialog's toggle
// or from the settings file, also lands in an atomic the audio thread can read.
class MuteFlagSource : public juce::Value::ValueSource
{
public:
    explicit MuteFlagSource(bool initial) : value(initial) { flag.store(initial, std::memory_order_relaxed); }

    juce::var getValue() const override { return value; }

    void setValue(const juce::var& newValue) override
    {
        // The comparison includes the type, so a number 1 written over a true is still taken as a
        // change.
        if (newValue.equalsWithSameType(value))
            return;
        value = newValue;
        // The audio thread sees the new flag at once, while listeners are told later, as
        // sendChangeMessage(false) posts its message.
        flag.store(static_cast<bool>(newValue), std::memory_order_relaxed);
        sendChangeMessage(false);
    }

    // Relaxed order is enough, since no other data is published through this flag.
    std::atomic<bool> flag { false };

private:
    juce::var value;
};

// MemoryBlock::fromBase64Encoding sizes the block to the number before the
// "." before it looks at anything else, so a hand-edited count would allocate
// whatever it says (or throw). Only a plain count that the text can fill and
// that fits a real state gets that far.
bool decodeStoredState(const juce::String& text, juce::MemoryBlock& data)
{
    const int dot = text.indexOfChar('.');
    // Turns away text without a "." (-1) and text without a count before it (0).
    if (dot <= 0)
        return false;
    juce::int64 size = 0;
    for (int i = 0; i < dot; ++i)
    {
        const auto c = text[i];
        if (c < '0' || c > '9')
            return false;
        size = size * 10 + (c - '0');
        // Checking after each digit also keeps the sum from overflowing: it can reach at most
        // 67108864 * 10 + 9 before the loop returns.
        if (size > CustomStandalonePluginHolder::maxStateFileBytes)
            return false;
    }
    // Six bits per character after the ".".
    const auto charsNeeded = (size * 8 + 5) / 6;
    // The division rounds up: 3 bytes need 29 / 6 = 4 characters and 4 bytes need 37 / 6 = 6.
    // Longer text passes.
    if (size == 0 || text.length() - dot - 1 < charsNeeded)
        return false;
    return data.fromBase64Encoding(text);
}

// One name that is not blank is enough, so a set-up with just an output device counts.
bool namesADevice(const juce::XmlElement& setUp)
{
    for (const char* name : { "audioDeviceName", "audioInputDeviceName", "audioOutputDeviceName" })
        if (setUp.getStringAttribute(name).trim().isNotEmpty())
            return true;
    return false;
}

// The figures a device or processor reports, as the monitor takes them; a rate
// it cannot hold, negative or not a number, becomes 0, which measures nothing.
void resetLoadMonitor(ProcessingLoadMonitor& monitor, double sampleRate, int bufferSize)
{
    // The range is tested before the cast because converting a double that the integer type cannot
    // hold is undefined behaviour.
    const auto rate = std::isfinite(sampleRate) && sampleRate >= 0.0 && sampleRate < 1.0e15
                          ? static_cast<std::uint64_t>(sampleRate)
                          : 0;
    const auto buffer = bufferSize > 0 ? static_cast<std::uint64_t>(bufferSize) : 0;
    monitor.reset(rate, buffer, 1.01, 100, 1000);
}

juce::String wildcardFor(const juce::String& suffix)
{
    if (suffix.isEmpty())
        return {};
    // Both "abc" and ".abc" become "*.abc"; an empty suffix gives an empty pattern, which does not
    // filter.
    return suffix.startsWithChar('.') ? "*" + suffix : "*." + suffix;
}
} // namespace

CustomStandalonePluginHolder::CustomStandalonePluginHolder(NotificationHandle handle, juce::PropertySet* settingsToUse,
                                                           ProcessorFactory processorFactory)
    : notification(handle), settings(settingsToUse), factory(std::move(processorFactory))
{
    // The reference-counted source is owned by shouldMuteInput, and muteFlag points into it, so
    // shouldMuteInput must not be made to refer to another source later. The input starts muted
    // and stays so until reloadAudioDeviceState reads the stored flag; without settings it remains
    // muted.
    auto* source = new MuteFlagSource(true);
    muteFlag = &source->flag;
    shouldMuteInput.referTo(juce::Value(source));

    resetLoadMonitor(loadMonitor, 44100.0, 512);
    busyNotificator = std::make_unique<BusyNotificator>(&notification, &loadMonitor,
                                                        [this] { showAudioSettingsDialog(); });

    std::cout << "created" << std::endl;
    busyNotificator->startTimer(100);
    // Must exist before init registers the audio callback, which uses it without a null check.
    deviceWatch = std::make_unique<AudioDeviceWatch>(
        deviceManager, [this](const juce::String& reason) { reportDeviceStopped(reason); },
        [this] { deviceRunningAgain(); });

    // Plans measured by an earlier run: the first engine needs no measuring.
    loadPluginFftPlans(fftPlanFile());
    // Called from a constructor, this runs the version in this class even when a derived class
    // overrides it; a different processor has to come in through the factory.
    createPlugin();
    init(true);
}

CustomStandalonePluginHolder::~CustomStandalonePluginHolder()
{
    // Both timers stop first, so that no device report arrives while the parts it uses are being
    // taken down.
    stopTimer();
    deviceWatch->stopTimer();
    deletePlugin();
    saveAudioDeviceState();
    deviceManager.removeMidiInputDeviceCallback({}, &player);
    // Once this returns the device no longer calls in, so the player, the buffer and the watch can
    // be destroyed.
    deviceManager.removeAudioCallback(this);
}

void CustomStandalonePluginHolder::init(bool enableAudioInput)
{
    deviceManager.addAudioCallback(this);
    deviceManager.addMidiInputDeviceCallback({}, &player);
    // The state is restored before the player gets the processor, so it never plays with its
    // default settings first.
    reloadPluginState();
    // Attached before the device opens, the processor is prepared as the
    // device starts, before its first callback, rather than under the
    // player's lock while callbacks already wait for it.
    startPlaying();
    reloadAudioDeviceState(enableAudioInput);
}

void CustomStandalonePluginHolder::reloadAudioDeviceState(bool enableAudioInput)
{
    std::unique_ptr<juce::XmlElement> savedState;
    juce::String savedText;
    if (settings != nullptr)
    {
        // The text is kept beside the parsed XML so that a set-up that fails to open can be stored
        // again exactly as it was.
        savedText = settings->getValue("audioSetup");
        savedState = settings->getXmlValue("audioSetup");
        shouldMuteInput.setValue(settings->getBoolValue("shouldMuteInput", false));
    }
    // A set-up that names no device (a truncated one) would open nothing and
    // be stored back as such, silencing every later start.
    if (savedState != nullptr && !namesADevice(*savedState))
        savedState = nullptr;

    const int inputs = enableAudioInput && processor != nullptr ? processor->getMainBusNumInputChannels() : 0;
    const int outputs = processor != nullptr ? processor->getMainBusNumOutputChannels() : 0;
    unopenedAudioSetup = {};
    fallbackAudioSetup = nullptr;

    if (savedState != nullptr)
    {
        // The saved devices first on their own, so that their error is not
        // lost in the fall-back to the defaults.
        auto error = deviceManager.initialise(inputs, outputs, savedState.get(), false, {}, nullptr);
        // An empty error is not proof of success: without an open device the saved set-up counts
        // as failed.
        if (error.isEmpty() && deviceManager.getCurrentAudioDevice() != nullptr)
            return;
        // Here the true allows any default device, where the first attempt passed false.
        deviceManager.initialise(inputs, outputs, nullptr, true, {}, nullptr);
        unopenedAudioSetup = savedText;
        // A snapshot of what the fall-back gave, against which saveAudioDeviceState later tells
        // whether the user has chosen something else.
        fallbackAudioSetup = deviceManager.createStateXml();
        reportDeviceProblem(error, true);
        return;
    }

    // Reached on a first start, without settings, or when the stored set-up was dropped above;
    // there is no saved choice to preserve, so unopenedAudioSetup stays empty.
    const auto error = deviceManager.initialise(inputs, outputs, nullptr, true, {}, nullptr);
    if (error.isNotEmpty() || deviceManager.getCurrentAudioDevice() == nullptr)
        reportDeviceProblem(error, false);
}

void CustomStandalonePluginHolder::reportDeviceProblem(const juce::String& error, bool savedSetUpFailed)
{
    // The strip shows one line.
    auto reason = error.replaceCharacters("\r\n", "  ").trim();
    // One pass halves a run of spaces, so it repeats until none is left: four become two, then
    // one.
    while (reason.contains("  "))
        reason = reason.replace("  ", " ");
    // The device manager can end up without a device and yet give no error text.
    if (reason.isEmpty())
        reason = "none found";

    juce::String text;
    if (auto* device = deviceManager.getCurrentAudioDevice())
        text = "Saved audio device not opened (" + reason + "); playing through " + device->getName()
               + ". Click to choose one.";
    else
        text = juce::String(savedSetUpFailed ? "Saved audio device not opened (" : "No audio device opened (") + reason
               + "). Click to choose one.";

    notification.add(text, 2, [this] { showAudioSettingsDialog(); }, false);
}

void CustomStandalonePluginHolder::reportDeviceStopped(const juce::String& reason)
{
    deviceManager.closeAudioDevice();
    // The earlier notice is taken down first, so repeated stops do not pile up on the strip.
    notification.remove(deviceStoppedNotice);
    deviceStoppedNotice = notification.add("Audio device stopped (" + reason + "). Click to choose one.", 2,
                                           [this] { showAudioSettingsDialog(); }, false);
}

void CustomStandalonePluginHolder::deviceRunningAgain()
{
    notification.remove(deviceStoppedNotice);
    deviceStoppedNotice = {};
}

juce::File CustomStandalonePluginHolder::fftPlanFile() const
{
    juce::File settingsFile;
    // A PropertySet knows no file, so both file-backed kinds are tried. "Tessivox.settings" leads
    // to "Tessivox.fftplans" in the same folder; null settings fail both casts and give an empty
    // File.
    if (auto* own = dynamic_cast<SettingsFile*>(settings))
        settingsFile = own->getFile();
    else if (auto* framework = dynamic_cast<juce::PropertiesFile*>(settings))
        settingsFile = framework->getFile();
    if (settingsFile == juce::File())
        return {};
    return settingsFile.getSiblingFile(settingsFile.getFileNameWithoutExtension() + ".fftplans");
}

void CustomStandalonePluginHolder::saveAudioDeviceState()
{
    if (settings == nullptr)
        return;
    const auto xml = deviceManager.createStateXml();
    // The set-up can be null on either side: two nulls count as unchanged, and one null as a
    // change.
    const bool sameAsAtStart = xml == nullptr ? fallbackAudioSetup == nullptr
                                              : fallbackAudioSetup != nullptr && xml->isEquivalentTo(fallbackAudioSetup.get(), false);
    // Saved devices that were absent at this start stay the choice, unless
    // the user chose others meanwhile.
    if (unopenedAudioSetup.isNotEmpty() && sameAsAtStart)
        settings->setValue("audioSetup", unopenedAudioSetup);
    else
        settings->setValue("audioSetup", xml.get());
    settings->setValue("shouldMuteInput", static_cast<bool>(shouldMuteInput.getValue()));
}

void CustomStandalonePluginHolder::reloadPluginState()
{
    if (settings == nullptr || processor == nullptr)
        return;
    juce::MemoryBlock data;
    // A stored state that does not decode is passed over without a warning and the processor keeps
    // its defaults. The cast to int cannot overflow, because decodeStoredState limits the size to
    // 64 MiB.
    if (decodeStoredState(settings->getValue("filterState"), data))
        processor->setStateInformation(data.getData(), static_cast<int>(data.getSize()));
}

void CustomStandalonePluginHolder::savePluginState()
{
    if (settings == nullptr || processor == nullptr)
        return;
    juce::MemoryBlock data;
    processor->getStateInformation(data);
    // Writes the byte count, a "." and then the characters, the form that decodeStoredState checks
    // on the next start.
    settings->setValue("filterState", data.toBase64Encoding());
}

void CustomStandalonePluginHolder::createPlugin()
{
    // The AudioProcessor constructor reads this type, so it has to be set before the processor is
    // built, and it is put back right after so that it does not reach a later one.
    juce::AudioProcessor::setTypeOfNextNewPlugin(juce::AudioProcessor::wrapperType_Standalone);
    auto created = factory ? factory() : std::unique_ptr<juce::AudioProcessor>(createPluginFilter());
    juce::AudioProcessor::setTypeOfNextNewPlugin(juce::AudioProcessor::wrapperType_Undefined);
    processor = std::move(created);
    jassert(processor != nullptr);
    if (processor == nullptr)
        return;

    givePluginFftPlanFile(*processor, fftPlanFile());
    processor->disableNonMainBuses();
    // Provisional figures until a device starts and the player prepares the processor with the
    // real ones.
    processor->setRateAndBufferSizeDetails(44100, 512);
    // Sound can come back from the speakers into the input only if the processor has both a main
    // input and a main output.
    processorHasPotentialFeedbackLoop =
        processor->getMainBusNumInputChannels() >= 1 && processor->getMainBusNumOutputChannels() >= 1;
}

void CustomStandalonePluginHolder::deletePlugin()
{
    // The player holds a plain pointer to the processor and has to give it up before the processor
    // is freed.
    stopPlaying();
    processor = nullptr;
}

void CustomStandalonePluginHolder::startPlaying()
{
    player.setProcessor(processor.get());
    // Read after setProcessor, which prepares the processor with the device's rate and block size
    // if a device is already running; otherwise the figures from createPlugin apply.
    if (processor != nullptr)
        resetLoadMonitor(loadMonitor, processor->getSampleRate(), processor->getBlockSize());
}

// The player swaps the pointer under its lock, so once this returns the audio thread no longer
// uses the old processor.
void CustomStandalonePluginHolder::stopPlaying() { player.setProcessor(nullptr); }

void CustomStandalonePluginHolder::audioDeviceAboutToStart(juce::AudioIODevice* device)
{
    // One silent channel for each active input, as long as the announced block; the callback
    // checks each block against this size and so need not allocate on the audio thread.
    emptyBuffer.setSize(device->getActiveInputChannels().countNumberOfSetBits(),
                        device->getCurrentBufferSizeSamples());
    emptyBuffer.clear();
    player.audioDeviceAboutToStart(device);
    player.setMidiOutput(deviceManager.getDefaultMidiOutput());
    resetLoadMonitor(loadMonitor, device->getCurrentSampleRate(), device->getCurrentBufferSizeSamples());
}

void CustomStandalonePluginHolder::audioDeviceStopped()
{
    player.setMidiOutput(nullptr);
    player.audioDeviceStopped();
    emptyBuffer.setSize(0, 0);
}

void CustomStandalonePluginHolder::audioDeviceIOCallbackWithContext(const float* const* inputChannelData,
                                                                    int numInputChannels,
                                                                    float* const* outputChannelData,
                                                                    int numOutputChannels, int numSamples,
                                                                    const juce::AudioIODeviceCallbackContext& context)
{
    // Declared first so that its lifetime covers the whole callback, including the early return
    // for oversized blocks.
    const ProcessingLoadMonitor::CallbackTimer timing(loadMonitor);
    // Counted before the mute check, so that a muted device still shows that it is running.
    deviceWatch->countCallback();
    if (muteFlag->load(std::memory_order_relaxed))
    {
        // With 2 inputs and 512 samples announced, a block of 1024 samples ends up here, as does
        // one with 3 inputs.
        if (numInputChannels > emptyBuffer.getNumChannels() || numSamples > emptyBuffer.getNumSamples())
        {
            // A block larger than the device announced: output silence rather
            // than let the player read past the silent buffer.
            for (int channel = 0; channel < numOutputChannels; ++channel)
                if (outputChannelData[channel] != nullptr)
                    juce::FloatVectorOperations::clear(outputChannelData[channel], numSamples);
            return;
        }
        emptyBuffer.clear();
        // Just the inputs are replaced: the processor keeps running and its output is still heard.
        inputChannelData = emptyBuffer.getArrayOfReadPointers();
    }

    player.audioDeviceIOCallbackWithContext(inputChannelData, numInputChannels, outputChannelData, numOutputChannels,
                                            numSamples, context);
}

juce::File CustomStandalonePluginHolder::getLastFile() const
{
    if (settings != nullptr)
    {
        const auto path = settings->getValue("lastStateFile");
        // An empty or relative path falls through to the documents folder. An absolute path to a
        // file that no longer exists is returned as it is.
        if (juce::File::isAbsolutePath(path))
        {
            const juce::File last(path);
            // A FIFO or a device left as the last choice would be opened again
            // with one press of Open: the dialog starts in its folder instead.
            if (last.exists() && !isFolder(last) && !isRegularFile(last))
                return last.getParentDirectory();
            return last;
        }
    }
    return juce::File::getSpecialLocation(juce::File::userDocumentsDirectory);
}

void CustomStandalonePluginHolder::setLastFile(const juce::FileChooser& chooser)
{
    if (settings != nullptr)
        settings->setValue("lastStateFile", chooser.getResult().getFullPathName());
}

bool CustomStandalonePluginHolder::loadStateFile(const juce::File& file)
{
    juce::MemoryBlock data;
    // The size limit applies to the read itself, and a missing processor gives the same message as
    // an unreadable file.
    if (processor == nullptr || !readWholeRegularFile(file, data, maxStateFileBytes))
    {
        showWarning("Error whilst loading", "Couldn't read from the specified file!");
        return false;
    }
    const auto result = restoreState(data);
    if (result != StateLoadResult::restored)
    {
        showWarning("Error whilst loading", loadRefusalText(result));
        return false;
    }
    return true;
}

StateLoadResult CustomStandalonePluginHolder::restoreState(const juce::MemoryBlock& data)
{
    // Relies on loadStateFile for two things: the processor is not null, and the size is within
    // maxStateFileBytes and so fits an int.
    return restorePluginState(*processor, data.getData(), static_cast<int>(data.getSize()));
}

bool CustomStandalonePluginHolder::saveStateFile(const juce::File& file)
{
    juce::MemoryBlock data;
    if (processor != nullptr)
        processor->getStateInformation(data);
    // Without a processor a failed result is made up, so that nothing is written and the message
    // takes the same path as a real write error.
    const auto result = processor != nullptr ? replaceFileContents(file, data.getData(), data.getSize())
                                             : juce::Result::fail("there is no state");
    if (result.failed())
    {
        showWarning("Error whilst saving", saveFailureText(result));
        return false;
    }
    return true;
}

void CustomStandalonePluginHolder::askUserToLoadState(const juce::String& fileSuffix)
{
    juce::FileChooser chooser("Load a saved state", getLastFile(), wildcardFor(fileSuffix));
    if (!chooser.browseForFileToOpen())
        return;
    // Remembered before the load is tried, so the next dialog starts from this choice even if the
    // file is refused.
    setLastFile(chooser);
    loadStateFile(chooser.getResult());
}

void CustomStandalonePluginHolder::askUserToSaveState(const juce::String& fileSuffix)
{
    juce::FileChooser chooser("Save current state", getLastFile(), wildcardFor(fileSuffix));
    // The true makes the dialog ask before an existing file is overwritten.
    if (!chooser.browseForFileToSave(true))
        return;
    setLastFile(chooser);
    saveStateFile(chooser.getResult());
}

void CustomStandalonePluginHolder::showWarning(const juce::String& title, const juce::String& message)
{
    // Returns at once, so loadStateFile and saveStateFile report their failure while the box is
    // still open.
    juce::AlertWindow::showMessageBoxAsync(juce::MessageBoxIconType::WarningIcon, title, message);
}

void CustomStandalonePluginHolder::showAudioSettingsDialog()
{
    int inputs = 0;
    int outputs = 0;
    if (processor != nullptr)
    {
        // A processor without a bus in that direction gives null here, and the count stays 0. The
        // counts come from the default layout, not the current one.
        if (auto* bus = processor->getBus(true, 0))
            inputs = bus->getDefaultLayout().size();
        if (auto* bus = processor->getBus(false, 0))
            outputs = bus->getDefaultLayout().size();
    }

    auto* content = new SettingsComponent(*this, deviceManager, inputs, inputs, outputs, outputs);
    content->setSize(500, 550);

    juce::DialogWindow::LaunchOptions options;
    // The dialog takes ownership of the content and deletes it on closing.
    options.content.setOwned(content);
    options.dialogTitle = "Audio/MIDI Settings";
    options.dialogBackgroundColour = content->getLookAndFeel().findColour(juce::ResizableWindow::backgroundColourId);
    options.escapeKeyTriggersCloseButton = true;
    options.useNativeTitleBar = false;
    options.resizable = false;
    options.launchAsync();
}
