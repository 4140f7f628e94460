// State files through the holder with the program's own processor: what a
// load refuses, and saves that fail on the way to the disk.

#include "params/ProcessorStateFormat.h"
#include "processor/OrvendaleAudioProcessor.h"
#include "standalone/CustomStandalonePluginHolder.h"
#include "standalone/SafeFileWriter.h"
#include "support/StateFixtures.h"

#include <gtest/gtest.h>

#if JUCE_LINUX
#include <csignal>
#include <sys/mount.h>
#include <sys/resource.h>
#include <unistd.h>
#endif

namespace
{
using namespace statefixtures;

// Runs the holder with the real processor and collects its warnings as text, so that tests can
// read them and no message box has to be answered.
class OwnProcessorHolder : public CustomStandalonePluginHolder
{
public:
    OwnProcessorHolder()
        : CustomStandalonePluginHolder({}, nullptr, [] { return std::make_unique<OrvendaleAudioProcessor>(); })
    {
        // With the device closed, no audio callback works on the processor while a test changes or
        // compares its state.
        deviceManager.closeAudioDevice();
    }

    // The cast relies on the factory above, which creates no other type.
    OrvendaleAudioProcessor& own() { return *static_cast<OrvendaleAudioProcessor*>(processor.get()); }

    juce::StringArray warnings;

protected:
    void showWarning(const juce::String& title, const juce::String& message) override
    {
        // Joined with a slash, the form that the tests' startsWith checks expect. A change here
        // breaks them.
        warnings.add(title + " / " + message);
    }
};

class StateFilesTest : public testing::Test
{
protected:
    StateFilesTest() { folder.createDirectory(); }
    ~StateFilesTest() override { folder.deleteRecursively(); }

    // A state that differs from the defaults, in the holder's processor.
    juce::MemoryBlock editedState()
    {
        auto& p = holder.own();
        // Takes the normalised value from 0 to 1, not the parameter's own unit. Moving away from
        // the defaults matters: otherwise a refused load that reset the processor would look the
        // same as one that kept its state.
        p.parameters.getParameter("pitch")->setValueNotifyingHost(0.8f);
        p.waveShaper->setPoints({ { true, false, true, 0.0f, 0.2f, false, true, true, 0.5f, 0.5f },
                                  { true, false, true, 1.0f, 0.6f, false, true, true, 0.5f, 0.5f } });
        return stateOf(p);
    }

    juce::File write(const char* name, const juce::MemoryBlock& bytes)
    {
        const auto f = folder.getChildFile(name);
        f.replaceWithData(bytes.getData(), bytes.getSize());
        return f;
    }

    juce::File folder { juce::File::getSpecialLocation(juce::File::tempDirectory)
                            .getChildFile("tessivox-statefiles-" + juce::Uuid().toString()) };
    OwnProcessorHolder holder;
};

juce::MemoryBlock textBlock(const juce::String& text)
{
    const auto utf8 = text.toUTF8();
    // sizeInBytes counts the terminating zero, which does not belong in the file: "ab" reports 3
    // and gives a block of 2 bytes.
    return juce::MemoryBlock(utf8.getAddress(), utf8.sizeInBytes() - 1);
}

// Wraps everything from the curve element to the end of the root in extra levels and keeps the XML
// well formed, so that depth is the one thing wrong with it. Two levels give <a><a><wave_shaper
// ...></a></a></Tessivox>. The text has to contain <wave_shaper, since its position is where the
// cut is made.
juce::String nestedAround(const juce::String& text, int levels)
{
    const auto open = juce::String::repeatedString("<a>", levels);
    const auto close = juce::String::repeatedString("</a>", levels);
    const int curve = text.indexOf("<wave_shaper");
    return text.substring(0, curve) + open + text.substring(curve).replace("</Tessivox>", close + "</Tessivox>");
}

TEST_F(StateFilesTest, FilesHoldingNoStateWarnWhyAndChangeNothing)
{
    // Taken once before the loop. All cases are compared with this same block, so a change caused
    // by any refused file also shows in the cases after it.
    const auto good = editedState();
    const auto text = xmlTextOf(good);
    const unsigned char png[] = { 0x89, 'P', 'N', 'G', '\r', '\n', 0x1a, '\n', 0, 0, 0, 13, 'I', 'H', 'D', 'R' };

    // Each case pairs the contents with the part of the warning that tells its reason. The
    // bare.xml case holds the right text without the block that makeBlock puts around it, and
    // cut.state is a real state that stops half way.
    const struct
    {
        const char* name;
        juce::MemoryBlock bytes;
        const char* says;
    } cases[] = {
        { "notes.txt", textBlock("Remember to buy milk.\n"), "is not a Tessivox state" },
        { "picture.png", juce::MemoryBlock(png, sizeof png), "is not a Tessivox state" },
        { "other.state", makeBlock("<?xml version=\"1.0\"?> <Othersynth OthersynthVersion=\"3\"/>"),
          "is not a Tessivox state" },
        { "bare.xml", textBlock(text), "is not a Tessivox state" },
        { "deep50000.state", makeBlock(nestedAround(text, 50000)), "nested more than 16 levels" },
        { "deep20000.state", makeBlock(nestedAround(text, 20000)), "nested more than 16 levels" },
        { "nodes10000.state", stateWithCurveNodes(10000), "at most 1000 curve nodes" },
        { "cut.state", juce::MemoryBlock(good.getData(), good.getSize() / 2), "is not a Tessivox state" },
    };
    for (const auto& c : cases)
    {
        holder.warnings.clear();
        EXPECT_FALSE(holder.loadStateFile(write(c.name, c.bytes))) << c.name;
        ASSERT_EQ(holder.warnings.size(), 1) << c.name;
        EXPECT_TRUE(holder.warnings[0].startsWith("Error whilst loading / ")) << c.name;
        EXPECT_TRUE(holder.warnings[0].contains(c.says)) << holder.warnings[0];
        EXPECT_TRUE(holder.warnings[0].contains("The current state was kept.")) << c.name;
        // Compares the whole serialised state, so a load that applied some values before refusing
        // would be noticed.
        EXPECT_EQ(stateOf(holder.own()), good) << c.name;
    }

    // The counterpart to the refusals: after all of them the same holder still takes a valid file.
    // Its defaults differ from the edited state, so equality proves that the load replaced it.
    holder.warnings.clear();
    OrvendaleAudioProcessor fresh;
    EXPECT_TRUE(holder.loadStateFile(write("default.state", stateOf(fresh))));
    EXPECT_TRUE(holder.warnings.isEmpty());
    EXPECT_EQ(stateOf(holder.own()), stateOf(fresh));
}

#if JUCE_LINUX
// Every write past the limit fails as on a full disk (EFBIG instead of ENOSPC).
class FileSizeLimit
{
public:
    explicit FileSizeLimit(rlim_t bytes)
    {
        // Comes before the limit, so that no write can raise the signal while its default action
        // would still end the process.
        previousHandler = std::signal(SIGXFSZ, SIG_IGN);
        ::getrlimit(RLIMIT_FSIZE, &previous);
        rlimit limited = previous;
        // Just the soft limit changes, which lets the destructor raise it again without
        // privileges.
        limited.rlim_cur = bytes;
        ::setrlimit(RLIMIT_FSIZE, &limited);
    }
    // Undoes the constructor in reverse order: the limit goes first, then the handler, so the
    // signal stays ignored for as long as the limit is in force.
    ~FileSizeLimit()
    {
        ::setrlimit(RLIMIT_FSIZE, &previous);
        std::signal(SIGXFSZ, previousHandler);
    }

private:
    rlimit previous {};
    void (*previousHandler)(int) = nullptr;
};

// Saves over an existing state file in the folder, and a new file beside it,
// that cannot be written in full: the old bytes stay, nothing new is left.
void expectFailedSavesKeepWhatWasThere(OwnProcessorHolder& holder, const juce::File& dir, const char* reason)
{
    const auto existing = dir.getChildFile("mine.state");
    // The 34 bytes are 33 characters and the terminating zero. It has to be small, since it is
    // written under the same limit or on the same full disk that the saves must then fail on.
    const juce::MemoryBlock oldBytes("old state, 941 bytes in real life", 34);
    ASSERT_TRUE(existing.replaceWithData(oldBytes.getData(), oldBytes.getSize()));
    const auto fresh = dir.getChildFile("new.state");

    // The first target has old bytes to lose, the second must not come into being at all.
    for (const auto& target : { existing, fresh })
    {
        holder.warnings.clear();
        EXPECT_FALSE(holder.saveStateFile(target));
        ASSERT_EQ(holder.warnings.size(), 1);
        EXPECT_TRUE(holder.warnings[0].startsWith("Error whilst saving / Couldn't write to the specified file! ("))
            << holder.warnings[0];
        EXPECT_TRUE(holder.warnings[0].contains(reason)) << holder.warnings[0];
        EXPECT_TRUE(holder.warnings[0].contains("The file was left as it was.")) << holder.warnings[0];
    }
    juce::MemoryBlock after;
    ASSERT_TRUE(existing.loadFileAsData(after));
    EXPECT_EQ(after, oldBytes);
    EXPECT_FALSE(fresh.exists());
    // Looks for the name instead of counting files, because the folder may hold others, such as
    // the filler. Hidden files are searched too.
    for (const auto& left : dir.findChildFiles(juce::File::findFilesAndDirectories, false, "*"))
        EXPECT_FALSE(left.getFileName().contains("saving")) << "left behind: " << left.getFileName();
}

TEST_F(StateFilesTest, AWriteThatFailsPartWayKeepsTheOldFile)
{
    editedState();
    // The 34 bytes of the old file fit under 64 and a state does not. The object has to keep its
    // name: an unnamed one would lift the limit at the end of this line.
    const FileSizeLimit limit(64); // a state is some 900 bytes
    expectFailedSavesKeepWhatWasThere(holder, folder, "File too large");
}

TEST_F(StateFilesTest, AFullFileSystemKeepsTheOldFile)
{
    if (::geteuid() != 0)
        GTEST_SKIP() << "mounting a small tmpfs needs root";
    const auto mountPoint = folder.getChildFile("full");
    ASSERT_TRUE(mountPoint.createDirectory());
    if (::mount("tessivox-full", mountPoint.getFullPathName().toRawUTF8(), "tmpfs", 0, "size=8k") != 0)
        GTEST_SKIP() << "no tmpfs could be mounted here";
    editedState();
    {
        // Fill it but for a few hundred bytes: the old file fits, a state does not.
        juce::FileOutputStream filler(mountPoint.getChildFile("filler"));
        // With pages of 4096 bytes the 8k hold two. The filler's 4096 - 600 = 3496 bytes take one
        // and the 34 bytes of the old file the other, so a state finds no page free.
        const juce::MemoryBlock page(4096 - 600, true);
        // The stream buffers what it is given. The end of this block flushes and closes it, so the
        // space is really taken before the saves start.
        filler.write(page.getData(), page.getSize());
    }
    // A failed ASSERT in the helper returns from the helper alone, so the unmount below still
    // runs. It has to come before the fixture deletes the folder, as a mount point in use cannot
    // be removed.
    expectFailedSavesKeepWhatWasThere(holder, mountPoint, "No space left on device");
    ::umount(mountPoint.getFullPathName().toRawUTF8());
}
#endif

TEST_F(StateFilesTest, SavingReplacesTheFileWhole)
{
    const auto good = editedState();
    const auto target = write("mine.state", juce::MemoryBlock("a much longer file than any state would be ...", 46));
    EXPECT_TRUE(holder.saveStateFile(target));
    EXPECT_TRUE(holder.warnings.isEmpty());
    juce::MemoryBlock onDisk;
    ASSERT_TRUE(target.loadFileAsData(onDisk));
    // Equality covers the length too, so nothing of the previous contents may remain.
    EXPECT_EQ(onDisk, good);
    EXPECT_EQ(folder.getNumberOfChildFiles(juce::File::findFilesAndDirectories | juce::File::ignoreHiddenFiles, "*"), 1);
}
} // namespace
