/*
 * Loads a property set from an XML file when constructed and writes it back after changes. Opening
 * ends in one of three ways: settings read, an unreadable file moved aside, or saving switched off
 * so that the file on disk stays untouched. Later changes set needsWriting and start a timer; the
 * timer, an explicit call or the destructor then leads to save(). The property set's own lock
 * guards the saving path and can be taken again by the same thread, so these methods may call each
 * other while holding it.
 */
#include "standalone/SettingsFile.h"

#include "params/StateBlockGuards.h"
#include "params/XmlTextScreen.h"
#include "standalone/RegularFileReader.h"
#include "standalone/SafeFileWriter.h"

namespace
{
// The framework's properties layout.
const char* const fileTag = "PROPERTIES";
const char* const valueTag = "VALUE";
const char* const nameAttribute = "name";
const char* const valueAttribute = "val";

// The program's settings file is four levels deep and holds a few dozen elements.
constexpr XmlScreenLimits settingsLimits { 16, 10000, 100000 };

// Returns null unless the bytes pass the UTF-8 check and then the screen. The parser gets the text
// the screen returns, not the raw bytes.
std::unique_ptr<juce::XmlElement> parseScreened(const char* bytes, size_t size)
{
    if (! isValidUtf8(bytes, size))
        return nullptr;
    const auto screened = screenXmlText(bytes, size, settingsLimits);
    if (screened.verdict != XmlScreenVerdict::accepted)
        return nullptr;
    return juce::parseXML(juce::String::fromUTF8(screened.text.data(), static_cast<int>(screened.text.size())));
}

// A value that reads as XML is stored as an element, as the framework does.
std::unique_ptr<juce::XmlElement> valueAsXml(const juce::String& value)
{
    // Spares plain values the parser. Text that starts with '<' but does not parse also yields
    // null, and save() then stores it as an attribute.
    if (! value.trimStart().startsWithChar('<'))
        return nullptr;
    const auto utf8 = value.toUTF8();
    // sizeInBytes() counts the terminating null, which is not part of the text.
    return parseScreened(utf8.getAddress(), utf8.sizeInBytes() - 1);
}
} // namespace

SettingsFile::SettingsFile(const juce::File& fileToUse, int millisecondsBeforeSaving)
    : file(fileToUse), saveDelay(millisecondsBeforeSaving)
{
    open();
}

// Writes changes still waiting for the timer. A failure here is not passed to onSaveFailed.
SettingsFile::~SettingsFile() { saveIfNeeded(); }

void SettingsFile::open()
{
    // Without a path the settings live in memory only, and no notice is given.
    if (file == juce::File())
    {
        savingEnabled = false;
        return;
    }
    // Tells whether anything is there without opening it.
    if (! file.exists())
        return;
    if (! isRegularFile(file))
    {
        savingEnabled = false;
        openingNotice = "The settings file " + file.getFullPathName()
                        + " is not a regular file: it was not read, and settings will not be saved. Started on defaults.";
        return;
    }
    if (readSettings())
        return;
    getAllProperties().clear();
    setAside();
}

// Each false return comes before the first property is set, so a refused file leaves nothing half
// loaded. A PROPERTIES element without any VALUE counts as read.
bool SettingsFile::readSettings()
{
    juce::MemoryBlock data;
    if (! readWholeRegularFile(file, data, maxFileBytes))
        return false;
    const auto doc = parseScreened(static_cast<const char*>(data.getData()), data.getSize());
    if (doc == nullptr || ! doc->hasTagName(fileTag))
        return false;
    // Entries go straight into the array, not through setValue(), so loading does not call
    // propertyChanged() and needsWriting stays false. A child element wins over the attribute and
    // becomes text again, the reverse of save().
    for (auto* e : doc->getChildWithTagNameIterator(valueTag))
    {
        const auto name = e->getStringAttribute(nameAttribute);
        if (name.isNotEmpty())
            getAllProperties().set(name, e->getFirstChildElement() != nullptr
                                             ? e->getFirstChildElement()->toString(
                                                 juce::XmlElement::TextFormat().singleLine().withoutHeader())
                                             : e->getStringAttribute(valueAttribute));
    }
    return true;
}

void SettingsFile::setAside()
{
    const auto copy = damagedCopyName(file, juce::Time::getCurrentTime());
    // moveFileTo() deletes an existing target first, so the name is checked once more right before
    // the move.
    if (! copy.exists() && file.moveFileTo(copy))
    {
        damagedCopy = copy;
        openingNotice = "The settings file could not be read. It was kept as " + copy.getFileName()
                        + " beside it, and the program started on defaults.";
        return;
    }
    // Saving would replace it: keep it as it is.
    savingEnabled = false;
    openingNotice = "The settings file " + file.getFullPathName()
                    + " could not be read nor moved aside. It was left as it is, and settings will not be saved."
                      " Started on defaults.";
}

juce::File SettingsFile::damagedCopyName(const juce::File& original, juce::Time when)
{
    const auto base = original.getFileName() + ".damaged-" + when.formatted("%Y%m%d-%H%M%S");
    auto candidate = original.getSiblingFile(base);
    // The first name tried has no count; if it is taken, "-2" follows, then "-3".
    for (int count = 2; candidate.exists() || isFolder(candidate); ++count)
        candidate = original.getSiblingFile(base + "-" + juce::String(count));
    return candidate;
}

bool SettingsFile::needsToBeSaved() const
{
    const juce::ScopedLock guard(getLock());
    return needsWriting;
}

juce::Result SettingsFile::saveIfNeeded()
{
    const juce::ScopedLock guard(getLock());
    return needsWriting ? save() : juce::Result::ok();
}

juce::Result SettingsFile::save()
{
    const juce::ScopedLock guard(getLock());
    // A juce::Timer repeats until stopped. After a failed save the next try comes with another
    // change, an explicit call or the destructor.
    stopTimer();
    if (! savingEnabled)
        return juce::Result::fail("the settings file was not read, so it is not replaced");

    juce::XmlElement doc(fileTag);
    const auto& all = getAllProperties();
    for (int i = 0; i < all.size(); ++i)
    {
        auto* e = doc.createNewChildElement(valueTag);
        e->setAttribute(nameAttribute, all.getAllKeys()[i]);
        // The document takes ownership of the child, hence release().
        if (auto child = valueAsXml(all.getAllValues()[i]))
            e->addChildElement(child.release());
        else
            e->setAttribute(valueAttribute, all.getAllValues()[i]);
    }

    if (! file.getParentDirectory().createDirectory())
        return juce::Result::fail("its folder " + file.getParentDirectory().getFullPathName() + " could not be made");
    const auto text = doc.toString();
    const auto utf8 = text.toUTF8();
    auto result = replaceFileContents(file, utf8.getAddress(), utf8.sizeInBytes() - 1);
    // A failed save leaves the flag set, so the changes still count as unsaved.
    if (result.wasOk())
        needsWriting = false;
    return result;
}

void SettingsFile::propertyChanged()
{
    const juce::ScopedLock guard(getLock());
    needsWriting = true;
    // A positive delay restarts with each change, so a burst ends in one save. Zero saves at once,
    // and a negative delay only marks the change.
    if (saveDelay > 0)
        startTimer(saveDelay);
    else if (saveDelay == 0)
        saveIfNeeded();
}

void SettingsFile::timerCallback()
{
    const auto result = saveIfNeeded();
    // With saving switched off save() fails by design, so that is not reported as a failed save.
    if (result.failed() && savingEnabled && onSaveFailed)
        onSaveFailed(result.getErrorMessage());
}
