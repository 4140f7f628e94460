/*
 * Checks when an overloaded audio callback leads to a notice, how often, and with what text. A
 * simulated device feeds callback timings on a manual clock into a load monitor, which counts the
 * windows over budget. A timerCallback() made by hand then acts on that count and posts through a
 * handle to a strip, whose entries the tests read directly. The order matters: first load the
 * monitor, then tick, then look at the strip.
 */
#include "standalone/BusyNotificator.h"
#include "standalone/LoadMonitorTestSupport.h"
#include "standalone/Notification.h"

#include <gtest/gtest.h>

using loadtest::DeviceSimulation;
using loadtest::ManualClock;

namespace
{
const juce::String sentence = juce::String::fromUTF8(u8"処理が追いついていないためノイズが発生する場合があります。");
// The trailing space separates this hint from the quality hint that follows it in the joined
// message.
const juce::String sampleRateHint = juce::String::fromUTF8(u8"Option -> SampleRate を下げるか ");
const juce::String bufferSizeHint = juce::String::fromUTF8(u8"Option -> BufferSize を上げるか ");
const juce::String qualityHint = juce::String::fromUTF8(u8"Config -> Quality を下げてみてください。");

class BusyNoticeTest : public testing::Test
{
protected:
    // The clock is static and outlives a fixture, so without this a test would start at the time
    // the previous one reached.
    BusyNoticeTest() { ManualClock::now = 0; }

    const std::vector<NotificationEntry>& posted() { return strip.getPImpl().data.entries; }

    // Runs the monitor through its warm-up and then `windows` windows whose
    // callbacks each take half a period too long.
    void overload(double rate, std::uint64_t buffer, std::uint64_t windows)
    {
        monitor.reset(static_cast<std::uint64_t>(rate), buffer, 1.01, 100, 1000);
        // Read after the reset, as the counts belong to the rate and buffer just set. The extra
        // callback below belongs to the first window, which is one longer than the rest.
        const auto& p = monitor.getRequestedParameters();
        DeviceSimulation(monitor, rate, static_cast<double>(buffer))
            .run(p.warmUpCallbacks + 1 + windows * p.callbacksPerWindow, 1.5);
    }

    // Declaration order matters: the notificator keeps pointers to the handle and the monitor, so
    // it is built after them and destroyed before them.
    Notification strip;
    NotificationHandle handle { strip.getHandle() };
    ProcessingLoadMonitor monitor { &ManualClock::read };
    int clicks = 0;
    CustomStandalonePluginHolder::BusyNotificator notificator { &handle, &monitor, [this] { ++clicks; } };
};
} // namespace

TEST_F(BusyNoticeTest, FourthOverBudgetWindowBringsTheNoticeOnlyOnce)
{
    monitor.reset(44100, 512, 1.01, 100, 1000);
    // The literal counts fit 44100/512 only: 86 warm-up callbacks, a first window of 10, then
    // windows of 9. Another rate or buffer needs other numbers.
    DeviceSimulation device(monitor, 44100, 512);
    // On time: only the first, longer window is over budget.
    device.run(86 + 10 + 9 * 5, 0.1);
    // Two late windows plus the first one make three.
    device.run(9 * 2, 1.5);
    ASSERT_EQ(monitor.countOverBudget(), 3u);
    notificator.timerCallback();
    EXPECT_TRUE(posted().empty()) << "three of twenty are not enough";

    device.run(9, 1.5);
    ASSERT_EQ(monitor.countOverBudget(), 4u);
    notificator.timerCallback();
    ASSERT_EQ(posted().size(), 1u);
    EXPECT_EQ(posted()[0].level, 0);
    EXPECT_TRUE(posted()[0].autoHide);
    ASSERT_TRUE(posted()[0].onClick);
    posted()[0].onClick();
    EXPECT_EQ(clicks, 1) << "a click runs the holder's action";

    // However long the overload lasts, and after the notice has gone, it is not posted again.
    device.run(9 * 40, 1.5);
    notificator.timerCallback();
    EXPECT_EQ(posted().size(), 1u);
    ASSERT_TRUE(handle.remove(posted()[0].id));
    // A fresh overload on a reset monitor must stay silent too: the limit of one notice belongs to
    // the notificator, not to the monitor's run.
    monitor.reset(44100, 512, 1.01, 100, 1000);
    DeviceSimulation(monitor, 44100, 512).run(86 + 10 + 9 * 20, 1.5);
    for (int i = 0; i < 5; ++i)
        notificator.timerCallback();
    EXPECT_TRUE(posted().empty());
}

TEST_F(BusyNoticeTest, ResetClearsOverBudgetWindowsFromBefore)
{
    overload(44100, 512, 6);
    // Shows that a tick here would have posted, so the empty strip below is due to the reset.
    ASSERT_GE(monitor.countOverBudget(), 4u);
    monitor.reset(48000, 256, 1.01, 100, 1000);
    notificator.timerCallback();
    EXPECT_TRUE(posted().empty());
}

TEST_F(BusyNoticeTest, HintFollowsTheDeviceFigures)
{
    const struct
    {
        double rate;
        std::uint64_t buffer;
        juce::String text;
    } cases[] = {
        { 96000, 256, sentence + sampleRateHint + qualityHint },
        { 22050, 1024, sentence + sampleRateHint + qualityHint },
        { 48000, 128, sentence + bufferSizeHint + qualityHint },
        { 44100, 64, sentence + bufferSizeHint + qualityHint },
        { 48000, 256, sentence + qualityHint },
        { 44100, 512, sentence + qualityHint },
    };
    for (const auto& c : cases)
    {
        Notification ownStrip;
        auto stripHandle = ownStrip.getHandle();
        // A notificator posts once, so every row needs its own; the shared monitor is reset by
        // overload().
        CustomStandalonePluginHolder::BusyNotificator own(&stripHandle, &monitor, {});
        overload(c.rate, c.buffer, 5);
        own.timerCallback();
        // The second tick must add nothing.
        own.timerCallback();
        const auto& entries = ownStrip.getPImpl().data.entries;
        ASSERT_EQ(entries.size(), 1u) << c.rate << "/" << c.buffer;
        EXPECT_EQ(entries[0].text, c.text) << c.rate << "/" << c.buffer;
    }
    // Spelled out in full so that a mistake in the shared constants cannot hide.
    EXPECT_EQ(CustomStandalonePluginHolder::BusyNotificator::messageFor(96000, 256).toStdString(),
              "処理が追いついていないためノイズが発生する場合があります。"
              "Option -> SampleRate を下げるか Config -> Quality を下げてみてください。");
}

TEST_F(BusyNoticeTest, BusyMutexSkipsTheTick)
{
    overload(48000, 256, 5);
    {
        // Held on the same thread that ticks, so a tick that waited for the mutex would never
        // return.
        const std::lock_guard<std::mutex> lock(notificator.mutex);
        notificator.timerCallback();
        EXPECT_TRUE(posted().empty());
    }
    // The skipped tick must not use up the single notice.
    notificator.timerCallback();
    EXPECT_EQ(posted().size(), 1u);
}
