#include "standalone/CustomStandalonePluginHolder.h"
#include "standalone/HolderTestSupport.h"
#include "standalone/SettingsComponent.h"

#include <gtest/gtest.h>

#include <fstream>

#if JUCE_LINUX || JUCE_MAC
#include <sys/socket.h>
#include <sys/stat.h>
#include <sys/un.h>
#include <unistd.h>
#endif

namespace
{
using namespace holdertest;

class HolderSettingsTest : public testing::Test
{
protected:
    HolderSettingsTest()
    {
        folder.createDirectory();
        settings = makeSettings();
    }
    ~HolderSettingsTest() override { folder.deleteRecursively(); }

    std::unique_ptr<juce::PropertiesFile> makeSettings()
    {
        juce::PropertiesFile::Options options;
        options.applicationName = "Tessivox";
        options.filenameSuffix = ".settings";
        options.millisecondsBeforeSaving = -1;
        return std::make_unique<juce::PropertiesFile>(file, options);
    }

    // Saves and reads the file back, so values go through their stored text.
    void reopenSettings()
    {
        ASSERT_TRUE(settings->save());
        settings = makeSettings();
    }

    // Unique per test: CTest runs the cases as parallel processes.
    juce::File folder { juce::File::getSpecialLocation(juce::File::tempDirectory)
                            .getChildFile("tessivox-holder-" + juce::Uuid().toString()) };
    juce::File file { folder.getChildFile("Tessivox.settings") };
    std::unique_ptr<juce::PropertiesFile> settings;
};

juce::String base64Of(const char* text)
{
    juce::MemoryBlock block(text, std::strlen(text));
    return block.toBase64Encoding();
}

juce::String textOf(const juce::MemoryBlock& block) { return block.toString(); }
} // namespace

TEST_F(HolderSettingsTest, FirstStartIsUnmutedKeepsDefaultsAndSaysCreatedOnce)
{
    testing::internal::CaptureStdout();
    TestHolder holder(settings.get());
    const auto out = testing::internal::GetCapturedStdout();

    EXPECT_EQ(out, "created\n");
    EXPECT_FALSE(static_cast<bool>(holder.shouldMuteInput.getValue())) << "a missing key reads as not muted";
    EXPECT_EQ(holder.probe().restores, 0);
    EXPECT_TRUE(holder.processorHasPotentialFeedbackLoop);
    EXPECT_EQ(holder.player.getCurrentProcessor(), holder.processor.get());
}

TEST_F(HolderSettingsTest, StoredMuteStartsMutedAndFeedsSilenceWhileTheDeviceRuns)
{
    settings->setValue("shouldMuteInput", "1");
    reopenSettings();
    TestHolder holder(settings.get());
    ASSERT_TRUE(static_cast<bool>(holder.shouldMuteInput.getValue()));

    FakeDevice device;
    holder.audioDeviceAboutToStart(&device);
    holder.runCallback(256);
    EXPECT_EQ(holder.probe().blocks, 1);
    EXPECT_EQ(holder.probe().inputPeak, 0.0f);

    // The audio thread sees a change of the value at once, not after the message loop runs.
    holder.shouldMuteInput = false;
    holder.runCallback(256);
    EXPECT_EQ(holder.probe().inputPeak, 0.5f);
    holder.shouldMuteInput = true;
    holder.runCallback(128);
    EXPECT_EQ(holder.probe().inputPeak, 0.0f);

    // A block longer than the silent buffer gives silence instead of a read past its end.
    const int blocksBefore = holder.probe().blocks;
    holder.runCallback(1024);
    EXPECT_EQ(holder.probe().blocks, blocksBefore);
    EXPECT_EQ(holder.lastOutputPeak, 0.0f);
    holder.audioDeviceStopped();
}

TEST_F(HolderSettingsTest, DestructorStoresTheMuteFlagAndTheDeviceSetUp)
{
    // A set-up the machine cannot open: the manager still keeps it as the user's choice.
    juce::XmlElement seeded("DEVICESETUP");
    seeded.setAttribute("deviceType", "No Such Type");
    seeded.setAttribute("audioOutputDeviceName", "No Such Output");
    seeded.setAttribute("audioInputDeviceName", "No Such Input");
    seeded.setAttribute("audioDeviceRate", 48000);
    settings->setValue("audioSetup", &seeded);
    reopenSettings();

    juce::String managerState;
    {
        TestHolder holder(settings.get());
        holder.shouldMuteInput = true;
        const auto xml = holder.deviceManager.createStateXml();
        ASSERT_NE(xml, nullptr);
        managerState = xml->toString(juce::XmlElement::TextFormat().singleLine().withoutHeader());
    }
    reopenSettings();
    EXPECT_EQ(settings->getValue("shouldMuteInput"), "1");
    const auto stored = settings->getXmlValue("audioSetup");
    ASSERT_NE(stored, nullptr);
    EXPECT_TRUE(stored->hasTagName("DEVICESETUP"));
    EXPECT_EQ(stored->toString(juce::XmlElement::TextFormat().singleLine().withoutHeader()), managerState);
    EXPECT_FALSE(settings->containsKey("filterState")) << "only the window's close button stores the state";

    TestHolder again(settings.get());
    EXPECT_TRUE(static_cast<bool>(again.shouldMuteInput.getValue()));
}

TEST_F(HolderSettingsTest, FilterStateIsRestoredAndBadTextIgnored)
{
    struct Case
    {
        juce::String stored;
        int restores;
        const char* state;
    };
    const Case cases[] = {
        { base64Of("saved state"), 1, "saved state" },
        { "", 0, "default" },
        { "0.", 0, "default" },
        { "not base 64 at all", 0, "default" },
        // Hand-edited counts must not reach an allocation of that size.
        { "-1.AAAA", 0, "default" },
        { "3000000000.AAAA", 0, "default" },
        { "2000000000.", 0, "default" },
        { "67108865." + base64Of("saved state").fromFirstOccurrenceOf(".", false, false), 0, "default" },
        { "+" + base64Of("saved state"), 0, "default" },
        { " " + base64Of("saved state"), 0, "default" },
        { base64Of("saved state").dropLastCharacters(2), 0, "default" },
    };
    for (const auto& c : cases)
    {
        settings->setValue("filterState", c.stored);
        reopenSettings();
        TestHolder holder(settings.get());
        EXPECT_EQ(holder.probe().restores, c.restores) << c.stored;
        EXPECT_EQ(textOf(holder.probe().state), c.state) << c.stored;
    }
}

TEST_F(HolderSettingsTest, SavedStateRoundTripsThroughSettingsAndStateFiles)
{
    const auto stateFile = folder.getChildFile("state.bin");
    {
        TestHolder holder(settings.get());
        holder.probe().state = juce::MemoryBlock("\x01\x02\0\x03zz", 6);
        holder.savePluginState();
        EXPECT_TRUE(holder.saveStateFile(stateFile));
        EXPECT_TRUE(holder.warnings.isEmpty());
    }

    juce::MemoryBlock onDisk;
    ASSERT_TRUE(stateFile.loadFileAsData(onDisk));
    EXPECT_EQ(onDisk, juce::MemoryBlock("\x01\x02\0\x03zz", 6)) << "a state file is the bare block";

    reopenSettings();
    TestHolder fromSettings(settings.get());
    EXPECT_EQ(fromSettings.probe().state, onDisk);

    fromSettings.probe().state = juce::MemoryBlock("other", 5);
    EXPECT_TRUE(fromSettings.loadStateFile(stateFile));
    EXPECT_EQ(fromSettings.probe().state, onDisk);
}

TEST_F(HolderSettingsTest, UnreadableStateFilesWarnAndKeepTheState)
{
    const auto missing = folder.getChildFile("missing.bin");
    // Sparse: claims 3 GB without using the disk.
    const auto huge = folder.getChildFile("huge.bin");
    {
        std::ofstream out(huge.getFullPathName().toStdString(), std::ios::binary);
        out.seekp(3LL * 1024 * 1024 * 1024);
        out.put('\0');
    }
    ASSERT_GT(huge.getSize(), CustomStandalonePluginHolder::maxStateFileBytes);

    TestHolder holder(settings.get());
    for (const auto& f : { juce::File(), folder, missing, huge })
    {
        EXPECT_FALSE(holder.loadStateFile(f)) << f.getFullPathName();
        EXPECT_EQ(textOf(holder.probe().state), "default");
        EXPECT_EQ(holder.probe().restores, 0);
    }
    ASSERT_EQ(holder.warnings.size(), 4);
    EXPECT_EQ(holder.warnings[0], "Error whilst loading / Couldn't read from the specified file!");

    EXPECT_FALSE(holder.saveStateFile(folder));
    EXPECT_TRUE(holder.warnings[4].startsWith("Error whilst saving / Couldn't write to the specified file! (it is a folder)"));
}

#if JUCE_LINUX || JUCE_MAC
// Files that are not plain files are refused before they are opened: a FIFO
// without a writer would block the message thread for good, /dev/zero claims
// size 0 and never ends. A file whose size and contents disagree, as if it
// changed while it was read, is refused as well.
TEST_F(HolderSettingsTest, SpecialFilesAreRefusedWithoutBlocking)
{
    const auto fifo = folder.getChildFile("state.fifo");
    ASSERT_EQ(::mkfifo(fifo.getFullPathName().toRawUTF8(), 0600), 0);

    // A bound socket leaves its name in the folder; a short path keeps within sun_path.
    const auto socketFile = juce::File("/tmp").getChildFile("tv-" + juce::String::toHexString(juce::Random().nextInt()));
    const int sock = ::socket(AF_UNIX, SOCK_STREAM, 0);
    ASSERT_GE(sock, 0);
    sockaddr_un address {};
    address.sun_family = AF_UNIX;
    socketFile.getFullPathName().copyToUTF8(address.sun_path, sizeof(address.sun_path));
    ASSERT_EQ(::bind(sock, reinterpret_cast<sockaddr*>(&address), sizeof(address)), 0);

    juce::Array<juce::File> refused { fifo, socketFile, juce::File("/dev/zero"), juce::File("/dev/null"), folder };
    // Regular files whose reported size is not what they hold: procfs reports 0
    // and then yields text (as a file that grew), sysfs reports a page and
    // yields a few bytes (as one that shrank).
    for (const char* path : { "/proc/self/status", "/sys/kernel/uevent_seqnum" })
        if (juce::File(path).existsAsFile())
            refused.add(juce::File(path));

    TestHolder holder(settings.get());
    const int warningsBefore = holder.warnings.size();
    for (const auto& f : refused)
    {
        EXPECT_FALSE(holder.loadStateFile(f)) << f.getFullPathName();
        EXPECT_EQ(textOf(holder.probe().state), "default");
    }
    EXPECT_EQ(holder.probe().restores, 0);
    ASSERT_EQ(holder.warnings.size(), warningsBefore + refused.size());
    for (int i = warningsBefore; i < holder.warnings.size(); ++i)
        EXPECT_EQ(holder.warnings[i], "Error whilst loading / Couldn't read from the specified file!");

    // A plain file still loads, an empty one as an empty block.
    const auto plain = folder.getChildFile("plain.bin");
    ASSERT_TRUE(plain.replaceWithText("loaded"));
    EXPECT_TRUE(holder.loadStateFile(plain));
    EXPECT_EQ(textOf(holder.probe().state), "loaded");
    const auto empty = folder.getChildFile("empty.bin");
    ASSERT_TRUE(empty.create());
    EXPECT_TRUE(holder.loadStateFile(empty));
    EXPECT_EQ(holder.probe().state.getSize(), 0u);

    // The load dialog never starts on one of them: it opens their folder.
    settings->setValue("lastStateFile", fifo.getFullPathName());
    EXPECT_EQ(holder.getLastFile(), folder);
    settings->setValue("lastStateFile", socketFile.getFullPathName());
    EXPECT_EQ(holder.getLastFile(), juce::File("/tmp"));
    settings->setValue("lastStateFile", "/dev/zero");
    EXPECT_EQ(holder.getLastFile(), juce::File("/dev"));
    settings->setValue("lastStateFile", plain.getFullPathName());
    EXPECT_EQ(holder.getLastFile(), plain);

    ::close(sock);
    socketFile.deleteFile();
}
#endif

// Saved devices that are absent at a start (JACK not running, an interface
// unplugged) are reported with the device layer's reason, and stay the stored
// choice until the user picks others.
TEST_F(HolderSettingsTest, AbsentSavedDevicesAreReportedAndStayTheStoredChoice)
{
    const juce::String saved = "<DEVICESETUP deviceType=\"JACK\" audioOutputDeviceName=\"Tessivox test: absent\" "
                               "audioInputDeviceName=\"Tessivox test: absent\" audioDeviceRate=\"48000\" "
                               "audioDeviceBufferSize=\"256\"/>";
    settings->setValue("audioSetup", saved);
    Notification strip;
    {
        TestHolder holder(settings.get(), strip.getHandle());
        const auto& entries = strip.getPImpl().data.entries;
        ASSERT_EQ(entries.size(), 1u);
        EXPECT_EQ(entries[0].level, 2);
        EXPECT_FALSE(entries[0].autoHide);
        EXPECT_TRUE(entries[0].text.contains("No such device: Tessivox test: absent")) << entries[0].text;
        EXPECT_TRUE(entries[0].text.startsWith("Saved audio device not opened")) << entries[0].text;
        EXPECT_FALSE(entries[0].text.containsAnyOf("\r\n"));
    }
    reopenSettings();
    EXPECT_EQ(settings->getValue("audioSetup"), saved);

    // A choice made after such a start is stored.
    {
        TestHolder holder(settings.get());
        juce::AudioDeviceManager::AudioDeviceSetup none;
        holder.deviceManager.setAudioDeviceSetup(none, true);
    }
    EXPECT_NE(settings->getValue("audioSetup"), saved);
    EXPECT_TRUE(settings->getValue("audioSetup").isNotEmpty());
}

// A truncated set-up that names no device opens the defaults instead of
// nothing, and is not stored back as a device-less choice.
TEST_F(HolderSettingsTest, ASetUpNamingNoDeviceIsNotKept)
{
    settings->setValue("audioSetup", "<DEVICESETUP deviceType=\"JACK\"/>");
    {
        TestHolder holder(settings.get());
    }
    const auto stored = settings->getXmlValue("audioSetup");
    if (stored != nullptr)
    {
        EXPECT_TRUE(stored->getStringAttribute("audioOutputDeviceName").isNotEmpty()
                    || stored->getStringAttribute("audioInputDeviceName").isNotEmpty())
            << stored->toString();
    }
}

TEST_F(HolderSettingsTest, LastStateFileFallsBackToDocuments)
{
    TestHolder holder(settings.get());
    const auto documents = juce::File::getSpecialLocation(juce::File::userDocumentsDirectory);
    EXPECT_EQ(holder.getLastFile(), documents);
    settings->setValue("lastStateFile", "relative/name.bin");
    EXPECT_EQ(holder.getLastFile(), documents);
    settings->setValue("lastStateFile", folder.getChildFile("a.bin").getFullPathName());
    EXPECT_EQ(holder.getLastFile(), folder.getChildFile("a.bin"));

    CustomStandalonePluginHolder withoutSettings({}, nullptr, [] { return std::make_unique<ProbeProcessor>(); });
    EXPECT_EQ(withoutSettings.getLastFile(), documents);
}

TEST_F(HolderSettingsTest, SettingsDialogMuteToggleDrivesTheAudioInput)
{
    TestHolder holder(settings.get());
    FakeDevice device;
    holder.audioDeviceAboutToStart(&device);

    SettingsComponent dialog(holder, holder.deviceManager, 2, 2, 2, 2);
    dialog.setSize(500, 550);
    auto& box = dialog.muteButton;
    ASSERT_EQ(box.getParentComponent(), &dialog);
    EXPECT_TRUE(box.isVisible());
    EXPECT_EQ(box.getButtonText(), "Mute audio input");
    const int itemHeight = dialog.deviceSelector.getItemHeight();
    EXPECT_EQ(box.getBounds(), juce::Rectangle<int>(175, itemHeight / 2, 300, itemHeight));
    // The selector fits its own height to its rows; its top and width are the dialog's.
    EXPECT_EQ(dialog.deviceSelector.getPosition(), juce::Point<int>(0, itemHeight + itemHeight / 2));
    EXPECT_EQ(dialog.deviceSelector.getWidth(), 500);

    // The click goes through the button's own click handling, posted like a real one.
    const auto click = [&box]
    {
        const bool before = box.getToggleState();
        box.triggerClick();
        for (int i = 0; i < 200 && box.getToggleState() == before; ++i)
            juce::MessageManager::getInstance()->runDispatchLoopUntil(5);
    };

    EXPECT_FALSE(box.getToggleState());
    click();
    EXPECT_TRUE(static_cast<bool>(holder.shouldMuteInput.getValue()));
    holder.runCallback(256);
    EXPECT_EQ(holder.probe().inputPeak, 0.0f) << "the audio thread sees the tick";

    click();
    EXPECT_FALSE(static_cast<bool>(holder.shouldMuteInput.getValue()));
    holder.runCallback(256);
    EXPECT_EQ(holder.probe().inputPeak, 0.5f);

    holder.shouldMuteInput = true;
    EXPECT_TRUE(box.getToggleState()) << "a change elsewhere shows in the box";
    holder.audioDeviceStopped();
}

