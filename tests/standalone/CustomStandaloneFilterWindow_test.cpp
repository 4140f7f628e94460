#include "standalone/CustomStandaloneFilterWindow.h"
#include "standalone/MainContentComponent.h"

#include "support/WindowTestSupport.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <climits>

// Stored positions come from a hand-editable file and from other display
// layouts: a window is placed there only when its close button and a part of
// its title bar to drag it by are on the displays; positions far off every
// desktop are refused before any rectangle arithmetic can overflow.
TEST(WindowPosition, OnlyPositionsThatShowTheCloseButtonAndAGrabAreaAreUsed)
{
    // A main display with a second one to its left.
    const juce::Array<juce::Rectangle<int>> areas { juce::Rectangle<int>(0, 0, 1280, 1024),
                                                    juce::Rectangle<int>(-1920, 0, 1920, 1080) };
    // A 600-pixel window: the close button at the right end of a 26-pixel
    // title bar, the grab area between the options and the minimise button.
    const juce::Rectangle<int> close(570, 2, 24, 22);
    const juce::Rectangle<int> grab(72, 0, 470, 26);
    struct Case
    {
        int x, y;
        bool usable;
    };
    const Case cases[] = {
        { 100, 100, true },
        { -1800, 500, true },
        { -300, 0, true },     // across both displays
        { -580, 50, true },    // the close button straddles the boundary, shown by both
        { 686, 100, true },    // the close button at the right edge
        { 687, 100, false },   // one pixel of it off
        { 1200, 780, false },  // close button off the right edge
        { -700, -20, false },  // title bar partly above the top edge
        { 400, 1000, false },  // title bar cut at the bottom
        { -5000, -5000, false },
        { 1280, 0, false },
        { 0, 1024, false },
        { INT_MAX, 0, false },
        { 0, INT_MAX, false },
        { INT_MAX - 10, INT_MAX - 10, false },
        { INT_MIN, 0, false },
        { 0, INT_MIN, false },
        { (1 << 20) + 1, 0, false },
        { 0, -(1 << 20) - 1, false },
    };
    for (const auto& c : cases)
        EXPECT_EQ(CustomStandaloneFilterWindow::isPlacedOnOneOf(areas, { c.x, c.y }, close, grab), c.usable)
            << c.x << ", " << c.y;

    // Only the main display: the close button on it, the grab area all to its left.
    const juce::Array<juce::Rectangle<int>> mainOnly { areas[0] };
    EXPECT_FALSE(CustomStandaloneFilterWindow::isPlacedOnOneOf(mainOnly, { -560, 100 }, close, grab));
    // A sliver of grab area narrower than a grip does not count either.
    EXPECT_FALSE(CustomStandaloneFilterWindow::isPlacedOnOneOf(mainOnly, { -503, 100 }, close, grab));
    EXPECT_TRUE(CustomStandaloneFilterWindow::isPlacedOnOneOf(mainOnly, { -502, 100 }, close, grab));
}

namespace
{
// The real window with the real processor, on the test display, with a
// temporary settings file.
class WindowTest : public testing::Test
{
protected:
    WindowTest()
    {
        folder.createDirectory();
        juce::PropertiesFile::Options options;
        options.applicationName = "Tessivox";
        options.filenameSuffix = ".settings";
        options.millisecondsBeforeSaving = -1;
        settings = std::make_unique<juce::PropertiesFile>(folder.getChildFile("Tessivox.settings"), options);
    }
    ~WindowTest() override
    {
        window = nullptr;
        settings = nullptr;
        folder.deleteRecursively();
    }

    void SetUp() override
    {
        WINDOW_REQUIRE_DISPLAY();
    }

    void openWindow()
    {
        window = std::make_unique<CustomStandaloneFilterWindow>("Tessivox", juce::Colours::black, settings.get());
    }

    MainContentComponent& content() { return *dynamic_cast<MainContentComponent*>(window->getContentComponent()); }
    const std::vector<NotificationEntry>& entries() { return window->notification.getPImpl().data.entries; }
    bool listed(NotificationId id)
    {
        return std::any_of(entries().begin(), entries().end(), [id](const auto& e) { return e.id == id; });
    }
    static void pump() { windowtest::pump(50); }

    juce::File folder { juce::File::getSpecialLocation(juce::File::tempDirectory)
                            .getChildFile("tessivox-window-" + juce::Uuid().toString()) };
    std::unique_ptr<juce::PropertiesFile> settings;
    std::unique_ptr<CustomStandaloneFilterWindow> window;
};
} // namespace

// The input-muted notice follows the mute flag: posted at a muted start,
// withdrawn on unmuting, posted anew (a new id) on muting again; a reset while
// muted leaves the earlier notice and posts one for the new content, which is
// the one that unmuting withdraws.
TEST_F(WindowTest, MutedNoticeFollowsTheMuteFlag)
{
    settings->setValue("shouldMuteInput", true);
    openWindow();
    auto& holder = *window->getPluginHolder();
    const auto first = content().muteNotificationId;
    ASSERT_NE(first, NotificationId());
    ASSERT_TRUE(listed(first));
    const auto& notice = entries().back();
    EXPECT_EQ(notice.level, 1);
    EXPECT_FALSE(notice.autoHide);
    EXPECT_EQ(notice.text, juce::String::fromUTF8(u8"ミュート状態です。解除するには Mute audio input チェックを外してください。"));

    holder.shouldMuteInput = false;
    pump();
    EXPECT_FALSE(listed(first));
    EXPECT_EQ(content().muteNotificationId, first);

    holder.shouldMuteInput = true;
    pump();
    const auto second = content().muteNotificationId;
    EXPECT_NE(second, first);
    EXPECT_TRUE(listed(second));

    window->resetToDefaultState();
    const auto third = content().muteNotificationId;
    EXPECT_NE(third, second);
    EXPECT_TRUE(listed(second));
    EXPECT_TRUE(listed(third));
    EXPECT_TRUE(static_cast<bool>(holder.shouldMuteInput.getValue()));

    holder.shouldMuteInput = false;
    pump();
    EXPECT_FALSE(listed(third));
    EXPECT_TRUE(listed(second));
}

TEST_F(WindowTest, AnUnmutedStartPostsNoNotice)
{
    openWindow();
    EXPECT_EQ(content().muteNotificationId, NotificationId());
    for (const auto& e : entries())
        EXPECT_NE(e.level, 1);
}

// A stored position is used when the close button and a grab area are on the
// display, and centred otherwise (the close button past the right edge here).
TEST_F(WindowTest, StoredPositionIsKeptOnlyWhenTheCloseButtonIsReachable)
{
    const auto area = juce::Desktop::getInstance().getDisplays().getPrimaryDisplay()->userArea;
    settings->setValue("windowX", area.getX() + 20);
    settings->setValue("windowY", area.getY() + 20);
    openWindow();
    if (window->getWidth() + 40 > area.getWidth() || window->getHeight() + 40 > area.getHeight())
        GTEST_SKIP() << "the display is smaller than the window";
    EXPECT_EQ(window->getPosition(), area.getTopLeft() + juce::Point<int>(20, 20));
    const int width = window->getWidth();
    const auto centred = area.withSizeKeepingCentre(width, window->getHeight()).getTopLeft();
    window = nullptr;

    for (const auto& stored : { juce::Point<int>(area.getRight() - 80, area.getBottom() - 20),
                                juce::Point<int>(area.getRight() - width + 10, area.getY() + 20),
                                juce::Point<int>(area.getX() + 20, area.getY() - 10) })
    {
        settings->setValue("windowX", stored.x);
        settings->setValue("windowY", stored.y);
        openWindow();
        EXPECT_EQ(window->getPosition(), centred) << stored.toString();
        window = nullptr;
    }
}
