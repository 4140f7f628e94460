#include "standalone/BusyNotificator.h"
#include "standalone/CustomStandaloneFilterWindow.h"
#include "standalone/SettingsComponent.h"

#include <gtest/gtest.h>

#include <cstdlib>

#if defined(__SANITIZE_ADDRESS__)
#include <sanitizer/lsan_interface.h>
#endif

// The dialog as the program opens it, on a real display: these need top-level
// windows and skip without one.
namespace
{
void pump(int ms) { juce::MessageManager::getInstance()->runDispatchLoopUntil(ms); }

juce::DialogWindow* findSettingsDialog()
{
    for (int i = 0; i < juce::TopLevelWindow::getNumTopLevelWindows(); ++i)
        if (auto* w = dynamic_cast<juce::DialogWindow*>(juce::TopLevelWindow::getTopLevelWindow(i)))
            if (w->getName() == "Audio/MIDI Settings")
                return w;
    return nullptr;
}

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

void closeDialogs()
{
    juce::ModalComponentManager::getInstance()->cancelAllModalComponents();
    for (int i = 0; i < 100 && findSettingsDialog() != nullptr; ++i)
        pump(5);
}

// A press and release at the component's centre, delivered through the
// window's peer as the windowing system would.
void clickOn(juce::Component& target)
{
    auto* peer = target.getPeer();
    ASSERT_NE(peer, nullptr);
    const auto centre = peer->getComponent().getLocalPoint(&target, target.getLocalBounds().getCentre()).toFloat();
    const auto time = juce::Time::currentTimeMillis();
    peer->handleMouseEvent(juce::MouseInputSource::InputSourceType::mouse, centre,
                           juce::ModifierKeys::leftButtonModifier, juce::MouseInputSource::defaultPressure,
                           juce::MouseInputSource::defaultOrientation, time);
    peer->handleMouseEvent(juce::MouseInputSource::InputSourceType::mouse, centre, juce::ModifierKeys(),
                           juce::MouseInputSource::defaultPressure, juce::MouseInputSource::defaultOrientation,
                           time + 50);
}

class SettingsDialogWindowTest : public testing::Test
{
protected:
    void SetUp() override
    {
        if (std::getenv("DISPLAY") == nullptr)
            GTEST_SKIP() << "needs a display";
#if defined(__SANITIZE_ADDRESS__)
        // Xlib keeps allocations of its own for the life of the display
        // connection, and is unloaded before the leak check can name them.
        __lsan_disable();
        leakChecksOff = true;
#endif
        window = std::make_unique<CustomStandaloneFilterWindow>("Tessivox", juce::Colours::black, nullptr);
        window->setVisible(true);
        holder = window->getPluginHolder();
        holder->shouldMuteInput = false;
        pump(20);
    }

    void TearDown() override
    {
        closeDialogs();
        window = nullptr;
#if defined(__SANITIZE_ADDRESS__)
        if (leakChecksOff)
            __lsan_enable();
#endif
    }

    const std::vector<NotificationEntry>& posted() { return window->notification.getPImpl().data.entries; }

    std::unique_ptr<CustomStandaloneFilterWindow> window;
    CustomStandalonePluginHolder* holder = nullptr;
    bool leakChecksOff = false;
};

const juce::String mutedText =
    juce::String::fromUTF8(u8"ミュート状態です。解除するには Mute audio input チェックを外してください。");
} // namespace

TEST_F(SettingsDialogWindowTest, TickingMuteBringsTheInputMutedNotice)
{
    ASSERT_TRUE(posted().empty());
    holder->showAudioSettingsDialog();
    auto* dialog = waitForSettingsDialog();
    ASSERT_NE(dialog, nullptr);
    auto* content = dynamic_cast<SettingsComponent*>(dialog->getContentComponent());
    ASSERT_NE(content, nullptr);
    EXPECT_EQ(content->getBounds().getWidth(), 500);
    EXPECT_EQ(content->getBounds().getHeight(), 550);
    ASSERT_TRUE(content->muteButton.isShowing());

    clickOn(content->muteButton);
    for (int i = 0; i < 200 && posted().empty(); ++i)
        pump(5);
    EXPECT_TRUE(static_cast<bool>(holder->shouldMuteInput.getValue()));
    ASSERT_EQ(posted().size(), 1u);
    EXPECT_EQ(posted()[0].text, mutedText);
    EXPECT_EQ(posted()[0].level, 1);

    clickOn(content->muteButton);
    for (int i = 0; i < 200 && !posted().empty(); ++i)
        pump(5);
    EXPECT_FALSE(static_cast<bool>(holder->shouldMuteInput.getValue()));
    EXPECT_TRUE(posted().empty()) << "unticking withdraws it";
}

TEST_F(SettingsDialogWindowTest, BusyNoticeClickOpensTheAudioSettings)
{
    ASSERT_NE(holder->busyNotificator, nullptr);
    ASSERT_EQ(findSettingsDialog(), nullptr);
    holder->busyNotificator->onClick();
    EXPECT_NE(waitForSettingsDialog(), nullptr);
}
