/*
 * Tests the message list and the strip that shows it, with painting as the clock. The list tests
 * work through a NotificationHandle and count what a listener hears; the panel tests post
 * messages, paint a fixed number of times and read positions, alpha and state. A slide or fade
 * lasts 45 ticks, with the text swapped at tick 22, and a short auto-hide message then stays for
 * 600, so the tick counts below are mostly made of these figures.
 */
#include "standalone/EmbeddedFont.h"
#include "standalone/Notification.h"

#include <gtest/gtest.h>

namespace
{
struct CountingListener : NotificationData::Listener
{
    // Registers itself on construction and leaves on destruction, so it must be declared after the
    // Notification that owns the data and thus be destroyed before it.
    explicit CountingListener(NotificationData& d) : data(d) { data.listeners.push_back(this); }
    ~CountingListener() override
    {
        data.listeners.erase(std::find(data.listeners.begin(), data.listeners.end(), this));
    }
    void notificationsChanged(const std::vector<NotificationEntry>& entries) override
    {
        ++calls;
        lastSize = entries.size();
    }

    NotificationData& data;
    int calls = 0;
    size_t lastSize = 0;
};

// Gives the ids in list order, oldest first; the last one is the newest, which is the message the
// panel shows.
std::vector<int> idsOf(const NotificationData& data)
{
    std::vector<int> ids;
    for (const auto& e : data.entries)
        ids.push_back(e.id.get());
    return ids;
}

// The strip as the main window lays it out: 640 wide, 38 high with a margin of 8.
class NotificationPanelTest : public testing::Test
{
protected:
    NotificationPanelTest()
    {
        // Text widths then do not depend on the fonts of the machine.
        installEmbeddedFont();
        // The margin is taken off the bottom: 38 - 8 leaves a strip of 30 rows, 0 to 29, and rows
        // 30 to 37 are margin.
        notification.setBounds(0, 0, 640, 38);
        notification.setMargin(8);
        // Hit-testing skips components that are not visible.
        notification.setVisible(true);
    }

    ComponentController& panel() { return notification.getPImpl().controller; }
    NotificationData& data() { return notification.getPImpl().data; }
    int state() { return panel().stateManager.state; }

    // One paint is one tick, as the strip's 16 ms repaint does it.
    void tick(int n = 1, juce::Rectangle<int> clip = { 0, 0, 640, 38 })
    {
        juce::Image image(juce::Image::ARGB, 640, 38, true);
        for (int i = 0; i < n; ++i)
        {
            juce::Graphics g(image);
            g.reduceClipRegion(clip);
            notification.paintEntireComponent(g, false);
        }
    }

    // A repaint of the panel's margin only: the panel ticks, the strip is not painted.
    void tickBelowTheStrip(int n = 1) { tick(n, { 0, 31, 640, 7 }); }

    // The limit keeps a state that never changes from hanging the test. Running out of ticks is
    // not reported, so the caller has to check the state afterwards.
    void tickUntilStateChanges(int limit)
    {
        const int start = state();
        for (int i = 0; i < limit && state() == start; ++i)
            tick();
    }

    // A press at a point of the notification, delivered like the window does:
    // to the component under the point, whose presses the panel listens to.
    void clickAt(juce::Point<int> position, juce::ModifierKeys mods)
    {
        auto* target = notification.getComponentAt(position);
        // A failed ASSERT leaves only this helper; the test that called it goes on.
        ASSERT_TRUE(target != nullptr && (target == &panel().label || panel().label.isParentOf(target)))
            << "a press on the strip does not reach it";
        const auto local = target->getLocalPoint(&notification, position).toFloat();
        const auto now = juce::Time::getCurrentTime();
        juce::MouseEvent e(juce::Desktop::getInstance().getMainMouseSource(), local, mods, 1.0f, 0.0f, 0.0f, 0.0f,
                           0.0f, target, target, now, local, now, 1, false);
        panel().mouseDown(e);
    }

    Notification notification;
    NotificationHandle handle { notification.getHandle() };
};
} // namespace

TEST(NotificationList, IdsCountUpAndAreNeverReused)
{
    Notification notification;
    auto handle = notification.getHandle();
    EXPECT_EQ(handle.add("a", 0, {}, true), NotificationId(1));
    EXPECT_EQ(handle.add("b", 0, {}, true), NotificationId(2));
    // With 2 gone the highest id left is 1, yet the next must be 3, so an id cannot be derived
    // from what the list still holds.
    EXPECT_TRUE(handle.remove(2));
    EXPECT_EQ(handle.add("c", 0, {}, true), NotificationId(3));
    EXPECT_EQ(idsOf(notification.getPImpl().data), (std::vector<int> { 1, 3 }));
}

TEST(NotificationList, UnknownAndZeroIdsChangeNothing)
{
    Notification notification;
    auto handle = notification.getHandle();
    auto& data = notification.getPImpl().data;
    EXPECT_FALSE(handle.remove(1)) << "empty list";

    handle.add("a", 0, {}, false);
    CountingListener listener(data);
    for (NotificationId id : { NotificationId(0), NotificationId(7) })
    {
        EXPECT_FALSE(handle.contains(id));
        EXPECT_FALSE(handle.remove(id));
        EXPECT_FALSE(handle.bringToFront(id));
        EXPECT_EQ(data.remove(id).id, NotificationId());
    }
    EXPECT_EQ(listener.calls, 0);

    data.clear();
    EXPECT_EQ(listener.calls, 1);
    data.clear();
    data.popLatest();
    EXPECT_EQ(listener.calls, 1) << "clearing or popping an empty list notifies nobody";

    // A handle made without a Notification has no list behind it: adding gives the default id, and
    // lookups find nothing.
    NotificationHandle nowhere;
    EXPECT_EQ(nowhere.add("x", 0, {}, false), NotificationId());
    EXPECT_FALSE(nowhere.contains(1));
}

TEST(NotificationList, BringToFrontReordersAndNotifies)
{
    Notification notification;
    auto handle = notification.getHandle();
    auto& data = notification.getPImpl().data;
    handle.add("a", 0, {}, false);
    handle.add("b", 0, {}, false);
    handle.add("c", 0, {}, false);
    CountingListener listener(data);

    // The front is the end of the vector: moving 1 turns 1, 2, 3 into 2, 3, 1.
    EXPECT_TRUE(handle.bringToFront(1));
    EXPECT_EQ(idsOf(data), (std::vector<int> { 2, 3, 1 }));
    EXPECT_TRUE(handle.bringToFront(1)) << "already the newest";
    EXPECT_EQ(idsOf(data), (std::vector<int> { 2, 3, 1 }));
    // The second call changes no order but still notifies, so a listener must cope with a call
    // that brings the same list again.
    EXPECT_EQ(listener.calls, 2);
    EXPECT_TRUE(handle.contains(3));
}

TEST_F(NotificationPanelTest, FirstMessageSlidesInFromTheRight)
{
    EXPECT_EQ(state(), PanelState::initial);
    EXPECT_EQ(panel().label.getX(), 640) << "waits outside the right edge";

    handle.add("Hello", 0, {}, true);
    EXPECT_EQ(state(), PanelState::show);
    tick();
    EXPECT_GT(panel().label.getX(), 600);
    // 1 + 20 makes tick 21, the last with the old, empty text; the next is tick 22, where the text
    // is fully faded out and gets replaced.
    tick(20);
    EXPECT_EQ(panel().label.label.getText(), "") << "the text goes in at tick 22, while invisible";
    tick();
    EXPECT_EQ(panel().label.label.getAlpha(), 0.0f);
    EXPECT_EQ(panel().label.label.getText(), "Hello");
    tick(22);
    EXPECT_EQ(state(), PanelState::show);
    tick();
    EXPECT_EQ(state(), PanelState::shown);
    EXPECT_EQ(panel().label.getPosition(), juce::Point<int>(0, 0));
    EXPECT_EQ(panel().label.label.getAlpha(), 1.0f);
    EXPECT_EQ(panel().label.getHeight(), 30);
    EXPECT_EQ(panel().openButton.getHeight(), 0);
    EXPECT_EQ(panel().label.background.getAlpha(), 0xDE);
}

TEST_F(NotificationPanelTest, AutoHideMessageStaysItsTimeThenHidesToTheTab)
{
    handle.add("short", 0, {}, true);
    tick(45);
    ASSERT_EQ(state(), PanelState::shown);
    // The stay is counted from the tick after the show phase, so 599 ticks leave the message shown
    // and the 600th starts the hiding.
    tick(599);
    EXPECT_EQ(state(), PanelState::shown);
    tick();
    EXPECT_EQ(state(), PanelState::hiding);
    tick(45);
    EXPECT_EQ(state(), PanelState::hidden);
    EXPECT_EQ(panel().label.getY(), -30) << "slid up out of view";
    EXPECT_EQ(panel().openButton.getY(), 0);
    EXPECT_EQ(panel().openButton.getHeight(), 15);
    EXPECT_TRUE(panel().openButton.hasMessages) << "hiding keeps the message";
}

// The window repaints what the panel says the next tick changes: while an
// auto-hide message counts down, that is the countdown's edge, and the strip
// must look at every tick as a twin painted whole does, and hide on time.
TEST_F(NotificationPanelTest, ACountdownRepaintsOnlyItsEdgeAndLooksAsAWholePaint)
{
    Notification twin;
    twin.setBounds(0, 0, 640, 38);
    twin.setMargin(8);
    twin.setVisible(true);
    const auto paintWhole = [](Notification& n, juce::Image& image) {
        image.clear(image.getBounds());
        juce::Graphics g(image);
        n.paintEntireComponent(g, false);
    };
    handle.add("short", 0, {}, true);
    twin.getHandle().add("short", 0, {}, true);
    juce::Image kept(juce::Image::ARGB, 640, 38, true), whole(juce::Image::ARGB, 640, 38, true);
    EXPECT_EQ(panel().changingArea(), notification.getLocalBounds()) << "the slide moves the whole strip";
    // 45 ticks for the slide and one of the countdown, which leaves 599 of the 600 for the loop
    // below.
    for (int i = 0; i < 46; ++i)
    {
        paintWhole(notification, kept);
        paintWhole(twin, whole);
    }
    ASSERT_EQ(state(), PanelState::shown);

    // JUCE rounds a glyph's edge under a one-column clip up to 2 levels
    // apart from an unclipped one; more is a stale or missing pixel.
    int ticks = 0, widest = 0, wholeTicks = 0, worst = 0, worstTick = 0;
    // The bound of 700 lies beyond the 599 ticks expected, so a message that never hides ends in a
    // failed check and not in an endless loop.
    while (state() == PanelState::shown && ticks < 700)
    {
        // Has to be asked before the paint, because it foretells what the next tick will change
        // and the paint is that tick.
        const auto area = panel().changingArea();
        if (area == notification.getLocalBounds())
            ++wholeTicks;
        else
            widest = std::max(widest, area.getWidth());
        // As the window does it: cleared, then painted under the area alone.
        kept.clear(area);
        {
            juce::Graphics g(kept);
            g.reduceClipRegion(area);
            notification.paintEntireComponent(g, false);
        }
        paintWhole(twin, whole);
        ++ticks;
        for (int y = 0; y < 38; ++y)
            for (int x = 0; x < 640; ++x)
            {
                const auto a = kept.getPixelAt(x, y), b = whole.getPixelAt(x, y);
                const int d = std::max({ std::abs(a.getRed() - b.getRed()), std::abs(a.getGreen() - b.getGreen()),
                                         std::abs(a.getBlue() - b.getBlue()), std::abs(a.getAlpha() - b.getAlpha()) });
                if (d > worst)
                {
                    worst = d;
                    worstTick = ticks;
                }
            }
    }
    EXPECT_LE(worst, 2) << "the kept strip differs from a whole paint by " << worst << " at tick " << worstTick;
    EXPECT_EQ(ticks, 599) << "the message stays its 600 ticks (the first was painted whole)";
    EXPECT_EQ(twin.getPImpl().controller.stateManager.state, PanelState::hiding);
    EXPECT_EQ(state(), PanelState::hiding);
    // 640 pixels in 600 ticks is about 1.07 per tick, hence the allowance of two columns.
    EXPECT_LE(widest, 2) << "a 640-pixel countdown moves about a pixel per tick";
    EXPECT_EQ(wholeTicks, 1) << "only the last tick, which starts the slide away, repaints the whole strip";
    EXPECT_EQ(panel().changingArea(), notification.getLocalBounds()) << "hiding slides the whole strip";
}

TEST_F(NotificationPanelTest, StickyMessageWaitsUntilMinimisedAndTheTabReopensIt)
{
    handle.add("sticky", 1, {}, false);
    tick(45 + 2000);
    EXPECT_EQ(state(), PanelState::shown);

    // Result 1 hides the strip but leaves the entry in the list, which is why the tab can bring it
    // back.
    panel().handleMenuResult(1);
    tickUntilStateChanges(100);
    EXPECT_EQ(state(), PanelState::hidden);
    EXPECT_EQ(data().entries.size(), 1u);

    panel().buttonClicked(&panel().openButton);
    EXPECT_EQ(state(), PanelState::reopened);
    tick();
    EXPECT_EQ(panel().label.getX(), 0) << "comes down from the top, not in from the right";
    EXPECT_LT(panel().label.getY(), 0);
    tick(44);
    EXPECT_EQ(state(), PanelState::shown);
    EXPECT_EQ(panel().label.getPosition(), juce::Point<int>(0, 0));
}

TEST_F(NotificationPanelTest, NewMessageOverAShownOneFadesTheTextInPlace)
{
    handle.add("first", 0, {}, false);
    tick(45);
    ASSERT_EQ(state(), PanelState::shown);

    handle.add("second", 2, {}, false);
    EXPECT_EQ(state(), PanelState::show);
    // Fading out runs from 1 to 0 over 22 ticks: after 10 of them 12 / 22, about 0.545, is left.
    // The tolerance is one step of an 8-bit alpha.
    tick(10);
    EXPECT_EQ(panel().label.getPosition(), juce::Point<int>(0, 0)) << "continues from where it is";
    EXPECT_NEAR(panel().label.label.getAlpha(), 12.0f / 22.0f, 1.0f / 255.0f) << "fading out";
    EXPECT_EQ(panel().label.label.getText(), "first");
    tick(12);
    EXPECT_EQ(panel().label.label.getText(), "second");
    tick(23);
    EXPECT_EQ(state(), PanelState::shown);
    EXPECT_EQ(panel().label.background, juce::Colour(0xFFD15A53).withAlpha(static_cast<juce::uint8>(0xDE)));
}

TEST_F(NotificationPanelTest, TextIsSwappedEvenWhenThePaintAtTheSwapTickMissesTheStrip)
{
    handle.add("first", 0, {}, false);
    tick(45);
    ASSERT_EQ(state(), PanelState::shown);

    handle.add("second", 0, {}, false);
    tick(21);
    // The panel's tick count goes on here, but the text is set only when the strip itself is
    // painted, so the swap due at tick 22 happens at 23.
    tickBelowTheStrip(); // tick 22
    EXPECT_EQ(panel().label.label.getText(), "first");
    tick();
    EXPECT_EQ(panel().label.label.getText(), "second");

    // A strip that misses the whole second half of the show phase still ends up
    // with the new text, fully visible.
    handle.add("third", 0, {}, false);
    // 21 + 24 make the full 45 ticks, so the state reaches shown although the strip has not been
    // painted since before the swap. The one painted tick after that has to catch up with both
    // text and alpha.
    tick(21);
    tickBelowTheStrip(24);
    ASSERT_EQ(state(), PanelState::shown);
    tick();
    EXPECT_EQ(panel().label.label.getText(), "third");
    EXPECT_EQ(panel().label.label.getAlpha(), 1.0f);
}

TEST_F(NotificationPanelTest, RemovingTheNewestHidesAndShowsTheOlderOneLater)
{
    const auto older = handle.add("older", 0, {}, false);
    const auto newer = handle.add("newer", 1, {}, false);
    tick(45);

    // Removing an older message leaves the shown one alone.
    const auto third = handle.add("third", 0, {}, false);
    tick(45);
    EXPECT_TRUE(handle.remove(newer));
    EXPECT_EQ(state(), PanelState::shown);
    EXPECT_EQ(panel().label.entry.id, third);

    // Now the displayed message goes. The label takes over the older entry at once, but the strip
    // still hides, and the entry waits behind the tab.
    EXPECT_TRUE(handle.remove(third));
    EXPECT_EQ(state(), PanelState::hiding);
    EXPECT_EQ(panel().label.entry.id, older) << "the next newest becomes the displayed entry";
    EXPECT_TRUE(panel().openButton.hasMessages);
}

TEST_F(NotificationPanelTest, LeftClickRunsTheActionAndDismisses)
{
    int clicks = 0;
    handle.add("with action", 0, [&clicks] { ++clicks; }, false);
    handle.add("without action", 0, {}, false);
    tick(45);

    EXPECT_EQ(notification.getComponentAt(juce::Point<int>(5, 34)), nullptr) << "the margin below the strip is the editor's";
    // The shown message is the newest, the one without an action, so the click only removes it and
    // 1 entry remains.
    clickAt({ 5, 5 }, juce::ModifierKeys::leftButtonModifier);
    EXPECT_EQ(clicks, 0);
    EXPECT_EQ(data().entries.size(), 1u);
    EXPECT_EQ(state(), PanelState::hiding);

    panel().buttonClicked(&panel().openButton);
    tick(45);
    clickAt({ 320, 15 }, juce::ModifierKeys::leftButtonModifier);
    EXPECT_EQ(clicks, 1);
    EXPECT_TRUE(data().entries.empty());
    EXPECT_FALSE(panel().openButton.hasMessages);

    clickAt({ 5, 5 }, juce::ModifierKeys::leftButtonModifier);
    EXPECT_EQ(clicks, 1) << "nothing to run on an empty list";
}

TEST_F(NotificationPanelTest, MenuRemoveAndClear)
{
    handle.add("one", 0, {}, false);
    handle.add("two", 0, {}, false);
    tick(45);

    panel().handleMenuResult(2);
    EXPECT_EQ(idsOf(data()), (std::vector<int> { 1 }));
    EXPECT_EQ(panel().label.entry.id, NotificationId(1));
    EXPECT_EQ(state(), PanelState::hiding);

    panel().handleMenuResult(0);
    EXPECT_EQ(data().entries.size(), 1u) << "a dismissed menu does nothing";

    // Result 3 empties the whole list, while result 2 above took only the displayed message. The
    // strip still gets its 45 ticks to hide.
    panel().handleMenuResult(3);
    EXPECT_TRUE(data().entries.empty());
    tick(45);
    EXPECT_EQ(state(), PanelState::hidden);
    panel().buttonClicked(&panel().openButton);
    EXPECT_EQ(state(), PanelState::hidden) << "the tab does nothing without messages";

    handle.add("back", 0, {}, true);
    tick();
    EXPECT_GT(panel().label.getX(), 600) << "a message posted while hidden enters from the right";
}

TEST_F(NotificationPanelTest, LongTextScrollsAndStaysAWholeCycle)
{
    const juce::String text = juce::String::repeatedString("Wide text ", 80);
    handle.add(text, 0, {}, true);
    tick(45);
    ASSERT_EQ(state(), PanelState::shown);

    auto& label = panel().label;
    ASSERT_GT(label.textWidth, 640);
    // At half a pixel per tick, the part of the text beyond 640 pixels takes twice as many ticks
    // as it has pixels. A text of 1000 pixels scrolls for 720 ticks and stays 720 + 180 = 900; one
    // of 700 would need 120 + 180 = 300 and stays the minimum of 600.
    EXPECT_EQ(label.scrollLength, static_cast<std::uint64_t>(2 * (label.textWidth - 640)));
    EXPECT_EQ(panel().transitionTimer.displayTicks, std::max<std::uint64_t>(600, label.scrollLength + 180));
    EXPECT_EQ(label.label.getWidth(), label.textWidth);

    tick(60);
    EXPECT_EQ(label.label.getX(), 0) << "rests 60 ticks";
    tick(40);
    EXPECT_EQ(label.label.getX(), -20) << "then scrolls at half a pixel per tick";

    // 60 + 40 ticks of the stay are already used, so a stay of 900 would have 800 left; the last
    // of them starts the hiding.
    const auto remaining = static_cast<int>(panel().transitionTimer.displayTicks) - 100;
    tick(remaining - 1);
    EXPECT_EQ(state(), PanelState::shown);
    tick();
    EXPECT_EQ(state(), PanelState::hiding);
}
