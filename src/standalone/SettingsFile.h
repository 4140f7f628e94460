#pragma once

#include <juce_core/juce_core.h>
#include <juce_events/juce_events.h>

#include <functional>

// The per-user settings file, in the framework's XML properties layout
// (juce::PropertiesFile's), read and written so that nothing in it is lost:
// - a path that is not a regular file (a FIFO, a device, a folder) is never
//   opened: the settings start empty and are not saved;
// - a file that does not read as settings (cut short, junk, nested too deep)
//   is moved aside under a name of its own, never over an earlier copy, and
//   the settings start empty;
// - saving writes a new file beside it and renames it over the old one only
//   once all of it is on the disk (see replaceFileContents).
// Changes are saved a delay after the last one, as the framework's file does.
class SettingsFile : public juce::PropertySet, private juce::Timer
{
public:
    SettingsFile(const juce::File& file, int millisecondsBeforeSaving);
    ~SettingsFile() override;

    const juce::File& getFile() const noexcept { return file; }
    bool needsToBeSaved() const;
    // Writes the settings when they changed since the last save.
    juce::Result saveIfNeeded();
    juce::Result save();

    // What the user should be told about the file as it was found; empty when
    // it read normally or did not exist yet.
    const juce::String& getOpeningNotice() const noexcept { return openingNotice; }
    // Where a damaged file was moved; none otherwise.
    const juce::File& getDamagedCopy() const noexcept { return damagedCopy; }

    // Told when a delayed save fails (the file on disk stays as it was).
    std::function<void(const juce::String& reason)> onSaveFailed;

    // The name a damaged file is moved to at the given time: the file's name,
    // ".damaged-", the date and time, and a count when that name is taken.
    static juce::File damagedCopyName(const juce::File& file, juce::Time when);

    static constexpr juce::int64 maxFileBytes = 256 * 1024 * 1024;

protected:
    void propertyChanged() override;

private:
    void timerCallback() override;
    void open();
    bool readSettings();
    void setAside();

    juce::File file;
    int saveDelay;
    bool savingEnabled = true;
    bool needsWriting = false;
    juce::String openingNotice;
    juce::File damagedCopy;

    JUCE_DECLARE_NON_COPYABLE(SettingsFile)
};
