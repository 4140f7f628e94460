/*
 * Opens the settings dialog from the real main window and follows its effects on the posted
 * notices. Each test gets a fresh window with the input unmuted, triggers the dialog through the
 * holder or the busy notice, and pumps the message loop until the result appears. The dialog is
 * found by searching the top-level windows, as no call here returns it.
 */
#include "standalone/BusyNotificator.h"
#include "standalone/CustomStandaloneFilterWindow.h"
#include "standalone/SettingsComponent.h"

#include "support/WindowTestSupport.h"

#include <gtest/gtest.h>

// The dialog as the program opens it, on a real display: these need top-level
// windows and skip without one.
namespace
{
using windowtest::pump;

// Needs both the class and the exact title to match, so a change to the dialog's title has to be
// made here too. Gives null while no such dialog is open.
juce::DialogWindow* findSettingsDialog()
{
    for (int i = 0; i < juce::TopLevelWindow::getNumTopLevelWindows(); ++i)
        if (auto* w = dynamic_cast<juce::DialogWindow*>(juce::TopLevelWindow::getTopLevelWindow(i)))
            if (w->getName() == "Audio/MIDI Settings")
                return w;
    return nullptr;
}

// Looks before each pump, so a dialog that is already open is returned at once. Gives up with null
// after 200 rounds.
juce::DialogWindow* waitForSettingsDialog()
{
    for (int i = 0; i < 200; ++i)
    {
        if (auto* w = findSettingsDialog())
            return w;
        pump(5);
    }
    return nullptr;
}

// Cancelling a modal component takes effect through later messages, so the loop is pumped until
// the dialog has gone, for 100 rounds at most.
void closeDialogs()
{
    juce::ModalComponentManager::getInstance()->cancelAllModalComponents();
    for (int i = 0; i < 100 && findSettingsDialog() != nullptr; ++i)
        pump(5);
}

class SettingsDialogWindowTest : public testing::Test
{
protected:
    void SetUp() override
    {
        WINDOW_REQUIRE_DISPLAY();
        window = std::make_unique<CustomStandaloneFilterWindow>("Tessivox", juce::Colours::black, nullptr);
        window->setVisible(true);
        holder = window->getPluginHolder();
        // Starts from a known setting, so that the first click on the toggle mutes and the second
        // unmutes.
        holder->shouldMuteInput = false;
        pump(20);
    }

    void TearDown() override
    {
        // The dialog has to go while the window and its holder still exist, because its content
        // works on them.
        closeDialogs();
        window = nullptr;
    }

    const std::vector<NotificationEntry>& posted() { return window->notification.getPImpl().data.entries; }

    std::unique_ptr<CustomStandaloneFilterWindow> window;
    CustomStandalonePluginHolder* holder = nullptr;
};

const juce::String mutedText =
    juce::String::fromUTF8(u8"ミュート状態です。解除するには Mute audio input チェックを外してください。");
} // namespace

TEST_F(SettingsDialogWindowTest, TickingMuteBringsTheInputMutedNotice)
{
    // Only the muted notice counts: a machine without audio devices also shows the device notice.
    const auto muted = [this]
    {
        // Copies the entries, so the result stays usable when pumping changes the posted list.
        std::vector<NotificationEntry> found;
        for (const auto& e : posted())
            if (e.text == mutedText)
                found.push_back(e);
        return found;
    };
    ASSERT_TRUE(muted().empty());
    holder->showAudioSettingsDialog();
    auto* dialog = waitForSettingsDialog();
    ASSERT_NE(dialog, nullptr);
    auto* content = dynamic_cast<SettingsComponent*>(dialog->getContentComponent());
    ASSERT_NE(content, nullptr);
    EXPECT_EQ(content->getBounds().getWidth(), 500);
    EXPECT_EQ(content->getBounds().getHeight(), 550);
    ASSERT_TRUE(content->muteButton.isShowing());

    windowtest::clickThroughPeer(content->muteButton);
    // Ends as soon as the notice is there. The checks after the loop decide, so running out of
    // rounds shows up as a failure and not as a hang.
    for (int i = 0; i < 200 && muted().empty(); ++i)
        pump(5);
    EXPECT_TRUE(static_cast<bool>(holder->shouldMuteInput.getValue()));
    ASSERT_EQ(muted().size(), 1u);
    EXPECT_EQ(muted()[0].level, 1);

    windowtest::clickThroughPeer(content->muteButton);
    for (int i = 0; i < 200 && !muted().empty(); ++i)
        pump(5);
    EXPECT_FALSE(static_cast<bool>(holder->shouldMuteInput.getValue()));
    EXPECT_TRUE(muted().empty()) << "unticking withdraws it";
}

TEST_F(SettingsDialogWindowTest, BusyNoticeClickOpensTheAudioSettings)
{
    ASSERT_NE(holder->busyNotificator, nullptr);
    ASSERT_EQ(findSettingsDialog(), nullptr);
    // Calls the notice's click handler directly; no overload has to be produced first.
    holder->busyNotificator->onClick();
    EXPECT_NE(waitForSettingsDialog(), nullptr);
}
