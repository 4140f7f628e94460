/*
 * Exercises the settings file on a real disk, in a temporary folder of its own for each test. The
 * cases cover exchange with JUCE's PropertiesFile, damaged contents, paths that are no regular
 * file, and a save that fails part way. Most write a file first, open a SettingsFile on it, and
 * then compare the notice, the values and the bytes left in the folder. Several rely on the
 * destructor saving pending changes, so the inner blocks that end an object's life are part of the
 * test.
 */
#include "standalone/SettingsFile.h"

#include <juce_data_structures/juce_data_structures.h>

#include <gtest/gtest.h>

#if JUCE_LINUX
#include <csignal>
#include <sys/resource.h>
#include <sys/stat.h>
#endif

namespace
{
class SettingsFileTest : public testing::Test
{
protected:
    SettingsFileTest() { folder.createDirectory(); }
    ~SettingsFileTest() override { folder.deleteRecursively(); }

    // A settings file as a run of the program leaves it.
    void writeRealSettings()
    {
        // The block's end destroys this object, so later readers see just what reached the disk.
        SettingsFile settings(file, -1);
        settings.setValue("audioSetup", "<DEVICESETUP deviceType=\"JACK\" audioOutputDeviceName=\"system\"/>");
        settings.setValue("filterState", "941.VC2!AAAAbase64textofthestate");
        settings.setValue("lastStateFile", "/home/me/voices/deep & low.state");
        settings.setValue("windowX", 20);
        ASSERT_TRUE(settings.save().wasOk());
    }

    // Matches by the name's prefix, so copies with a number at the end are found as well.
    // Subfolders are not searched.
    juce::Array<juce::File> damagedCopies() const
    {
        return folder.findChildFiles(juce::File::findFiles, false, "Tessivox.settings.damaged-*");
    }

    // Declared before the file, which is initialised from it. The random part of the name keeps
    // parallel runs apart.
    juce::File folder { juce::File::getSpecialLocation(juce::File::tempDirectory)
                            .getChildFile("tessivox-settingsfile-" + juce::Uuid().toString()) };
    juce::File file { folder.getChildFile("Tessivox.settings") };
};

TEST_F(SettingsFileTest, ReadsAndWritesTheFrameworksLayout)
{
    writeRealSettings();
    {
        // The framework's own reader takes what this one wrote, value for value.
        juce::PropertiesFile::Options options;
        // A negative delay turns off PropertiesFile's timed saving, which leaves the explicit save
        // below as the moment of writing.
        options.millisecondsBeforeSaving = -1;
        juce::PropertiesFile juceFile(file, options);
        EXPECT_EQ(juceFile.getValue("lastStateFile"), "/home/me/voices/deep & low.state");
        ASSERT_NE(juceFile.getXmlValue("audioSetup"), nullptr);
        EXPECT_EQ(juceFile.getXmlValue("audioSetup")->getStringAttribute("deviceType"), "JACK");
        juceFile.setValue("shouldMuteInput", true);
        ASSERT_TRUE(juceFile.save());
    }
    // Reads the file after JUCE has rewritten it, so this checks the other direction: old values
    // survive and the one JUCE added is understood.
    SettingsFile reread(file, -1);
    EXPECT_TRUE(reread.getOpeningNotice().isEmpty());
    EXPECT_EQ(reread.getValue("filterState"), "941.VC2!AAAAbase64textofthestate");
    EXPECT_EQ(reread.getIntValue("windowX"), 20);
    EXPECT_TRUE(reread.getBoolValue("shouldMuteInput"));
    EXPECT_TRUE(damagedCopies().isEmpty());
}

// Cut short, junk, nested too deep, or another kind of XML: kept aside byte
// for byte, and a new file that reads again is written in its place.
TEST_F(SettingsFileTest, ADamagedFileIsKeptAsideAndTheNoticeNamesTheCopy)
{
    writeRealSettings();
    juce::MemoryBlock real;
    ASSERT_TRUE(file.loadFileAsData(real));
    const auto realText = real.toString();

    // Sizes are given in bytes because the contents may hold zeros. The first case drops 14 bytes,
    // one more than the 13 characters of </PROPERTIES>, which leaves room for a line end after the
    // tag.
    const struct
    {
        const char* what;
        juce::MemoryBlock bytes;
    } cases[] = {
        { "without its closing tag", juce::MemoryBlock(real.getData(), real.getSize() - 14) },
        { "cut at two thirds", juce::MemoryBlock(real.getData(), real.getSize() * 2 / 3) },
        { "junk", juce::MemoryBlock("\x7f\x45LF\x02\x01\x01\0junk", 13) },
        { "nested 50,000 deep", [] { juce::MemoryOutputStream s; s << "<PROPERTIES><VALUE name=\"x\">"
                                     << juce::String::repeatedString("<a>", 50000) << "</VALUE></PROPERTIES>";
                                     return s.getMemoryBlock(); }() },
        { "other XML", juce::MemoryBlock("<html><body/></html>", 20) },
    };
    for (const auto& c : cases)
    {
        SCOPED_TRACE(c.what);
        // Clears the copy from the case before, so that exactly one copy can be expected below.
        for (const auto& old : damagedCopies())
            old.deleteFile();
        ASSERT_TRUE(file.replaceWithData(c.bytes.getData(), c.bytes.getSize()));
        {
            SettingsFile settings(file, -1);
            const auto copies = damagedCopies();
            ASSERT_EQ(copies.size(), 1);
            EXPECT_EQ(settings.getDamagedCopy(), copies[0]);
            juce::MemoryBlock kept;
            ASSERT_TRUE(copies[0].loadFileAsData(kept));
            EXPECT_EQ(kept, c.bytes);
            EXPECT_TRUE(settings.getOpeningNotice().contains(copies[0].getFileName())) << settings.getOpeningNotice();
            EXPECT_TRUE(settings.getAllProperties().getAllKeys().isEmpty()) << "starts on defaults";
            // The damaged bytes now exist under the copy's name alone. The settings path stays
            // free until the first save.
            EXPECT_FALSE(file.exists());
            settings.setValue("windowX", 30);
        } // saved on the way out
        SettingsFile again(file, -1);
        EXPECT_TRUE(again.getOpeningNotice().isEmpty());
        EXPECT_EQ(again.getIntValue("windowX"), 30);
    }
}

TEST_F(SettingsFileTest, AnEarlierCopyIsNeverOverwritten)
{
    // JUCE counts months from zero, so 11 is December. The last argument selects local time, which
    // formatted also uses, and a fixed time gives all three calls the same stamp.
    const juce::Time when(2026, 11, 27, 21, 30, 5, 0, true);
    const auto first = SettingsFile::damagedCopyName(file, when);
    EXPECT_EQ(first.getFileName(), "Tessivox.settings.damaged-" + when.formatted("%Y%m%d-%H%M%S"));
    // damagedCopyName picks a free name but creates nothing. The test has to write each file
    // itself before the next call moves on to -2 and then -3.
    ASSERT_TRUE(first.replaceWithText("earlier"));
    const auto second = SettingsFile::damagedCopyName(file, when);
    EXPECT_EQ(second.getFileName(), first.getFileName() + "-2");
    ASSERT_TRUE(second.replaceWithText("also earlier"));
    EXPECT_EQ(SettingsFile::damagedCopyName(file, when).getFileName(), first.getFileName() + "-3");
}

#if JUCE_LINUX
// A FIFO would block the start until a writer came; none of these is read or replaced.
TEST_F(SettingsFileTest, APathThatIsNoRegularFileIsNeitherReadNorReplaced)
{
    ASSERT_EQ(::mkfifo(file.getFullPathName().toRawUTF8(), 0600), 0);
    {
        // The pending value also puts the destructor to the test: leaving this block must not
        // replace the FIFO either.
        SettingsFile settings(file, -1);
        EXPECT_TRUE(settings.getOpeningNotice().contains("is not a regular file")) << settings.getOpeningNotice();
        settings.setValue("windowX", 30);
        EXPECT_TRUE(settings.save().failed());
    }
    struct stat info;
    ASSERT_EQ(::stat(file.getFullPathName().toRawUTF8(), &info), 0);
    EXPECT_TRUE(S_ISFIFO(info.st_mode));
    EXPECT_TRUE(damagedCopies().isEmpty());

    ASSERT_TRUE(file.deleteFile());
    ASSERT_TRUE(file.createDirectory());
    SettingsFile onAFolder(file, -1);
    EXPECT_TRUE(onAFolder.getOpeningNotice().contains("is not a regular file"));
    EXPECT_TRUE(onAFolder.save().failed());
    EXPECT_TRUE(file.isDirectory());
}

TEST_F(SettingsFileTest, AFailedSaveKeepsTheOldFileAndSaysWhy)
{
    writeRealSettings();
    juce::MemoryBlock before;
    ASSERT_TRUE(file.loadFileAsData(before));

    SettingsFile settings(file, -1);
    // The new value alone is 4096 bytes, four times the limit set below, so the save cannot fit.
    settings.setValue("filterState", juce::String::repeatedString("A", 4096));
    // By default SIGXFSZ ends the process. Ignored, it lets the write fail with an error that the
    // save can report.
    const auto previousHandler = std::signal(SIGXFSZ, SIG_IGN);
    rlimit previous {};
    ::getrlimit(RLIMIT_FSIZE, &previous);
    rlimit limited = previous;
    // Lowers the soft limit and leaves the hard one, so that the old value can be put back without
    // privileges.
    limited.rlim_cur = 1024;
    ::setrlimit(RLIMIT_FSIZE, &limited);
    // The limit holds for the whole process, so it covers just this call and is lifted before any
    // check writes output.
    const auto result = settings.save();
    ::setrlimit(RLIMIT_FSIZE, &previous);
    std::signal(SIGXFSZ, previousHandler);

    EXPECT_TRUE(result.failed());
    EXPECT_TRUE(result.getErrorMessage().contains("File too large")) << result.getErrorMessage();
    EXPECT_TRUE(settings.needsToBeSaved()) << "tried again later";
    juce::MemoryBlock after;
    ASSERT_TRUE(file.loadFileAsData(after));
    EXPECT_EQ(after, before);
    // The one file is the original: neither a temporary file nor a damaged copy was added.
    EXPECT_EQ(folder.getNumberOfChildFiles(juce::File::findFiles, "*"), 1) << "no temporary file left";
}
#endif
} // namespace
