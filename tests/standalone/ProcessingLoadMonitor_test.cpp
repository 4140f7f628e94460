/*
 * Checks how the load monitor turns device figures into measuring parameters, and how callbacks
 * timed on a manual clock become results. Callbacks are first counted through a warm-up; after it
 * their times are gathered into windows, and each finished window puts its totals into the next
 * slot of a ring. New figures come in by reset, which clears the results, or by setParameters,
 * which keeps them. The holder tests at the end check which figures the holder passes on and that
 * its callbacks are timed.
 */
#include "standalone/BusyNotificator.h"
#include "standalone/HolderTestSupport.h"
#include "standalone/LoadMonitorTestSupport.h"
#include "standalone/ProcessingLoadMonitor.h"

#include <gtest/gtest.h>

#include <cstdint>
#include <limits>

using loadtest::DeviceSimulation;
using loadtest::ManualClock;

namespace
{
constexpr std::int64_t int64Max = std::numeric_limits<std::int64_t>::max();
constexpr std::int64_t int64Min = std::numeric_limits<std::int64_t>::min();
constexpr std::uint64_t uint64Max = std::numeric_limits<std::uint64_t>::max();

class LoadMonitorTest : public testing::Test
{
protected:
    // The clock is static and keeps its time from one test to the next, so each test sets it back
    // to 0.
    LoadMonitorTest() { ManualClock::now = 0; }

    void resetTo(std::uint64_t rate, std::uint64_t buffer) { monitor.reset(rate, buffer, 1.01, 100, 1000); }

    // The tests move the clock only forward, so a finished window has a positive total, and a sum
    // of 0 means that no slot has been written since the last reset.
    std::int64_t writtenTotals() const
    {
        std::int64_t sum = 0;
        for (std::size_t i = 0; i < ProcessingLoadMonitor::ringSize; ++i)
            sum += monitor.getResult(i).totalNs.load();
        return sum;
    }

    ProcessingLoadMonitor monitor { &ManualClock::read };
};
} // namespace

TEST(LoadMonitorFigures, HolderDeviceFiguresGiveTheirWindowsBudgetsAndWarmUps)
{
    struct Case
    {
        std::uint64_t rate, buffer, callbacksPerWindow;
        std::int64_t budgetNs;
        std::uint64_t warmUpCallbacks;
    };
    // Worked through for 44100 and 512: a period is about 11.61 ms, so 100 ms hold 8.6 periods,
    // taken up to 9. The budget is 9 periods times 1.01, or 105.53 ms, and the 86.1 periods in
    // 1000 ms are cut to 86. For 48000 and 128, 37.5 periods become 38.
    const Case cases[] = {
        { 44100, 512, 9, 105534693, 86 },
        { 48000, 480, 10, 101000000, 100 },
        { 48000, 128, 38, 102346666, 375 },
    };
    for (const auto& c : cases)
    {
        const auto p = ProcessingLoadMonitor::computeParameters(c.rate, c.buffer, 1.01, 100, 1000);
        EXPECT_EQ(p.sampleRate, c.rate);
        EXPECT_EQ(p.bufferSize, c.buffer);
        EXPECT_DOUBLE_EQ(p.period, static_cast<double>(c.buffer) / static_cast<double>(c.rate));
        EXPECT_DOUBLE_EQ(p.windowSeconds, 0.1);
        EXPECT_EQ(p.callbacksPerWindow, c.callbacksPerWindow) << c.rate << "/" << c.buffer;
        EXPECT_EQ(p.budgetNs, c.budgetNs) << c.rate << "/" << c.buffer;
        EXPECT_EQ(p.warmUpCallbacks, c.warmUpCallbacks) << c.rate << "/" << c.buffer;
        EXPECT_TRUE(p.measures);
    }
}

// Figures from a broken device or a bad caller: no division by zero, no
// overflowing conversion (UBSan watches), and nothing measured however
// heavy the load.
TEST_F(LoadMonitorTest, UnusableFiguresMeasureNothing)
{
    struct Case
    {
        std::uint64_t rate, buffer;
        double tolerance;
        std::int64_t windowMs, warmUpMs;
    };
    const double nan = std::numeric_limits<double>::quiet_NaN();
    const double inf = std::numeric_limits<double>::infinity();
    const Case cases[] = {
        { 0, 512, 1.01, 100, 1000 },
        { 44100, 0, 1.01, 100, 1000 },
        { 0, 0, 1.01, 100, 1000 },
        { 1, uint64Max, 1.01, 100, 1000 },   // a budget beyond 64 bits
        { uint64Max, 1, 1.01, 100, 1000 },   // a warm-up beyond 64 bits
        { 44100, 512, nan, 100, 1000 },
        { 44100, 512, inf, 100, 1000 },
        { 44100, 512, -1.0, 100, 1000 },
        { 44100, 512, 0.0, 100, 1000 },
        { 44100, 512, 1.01, 0, 1000 },
        { 44100, 512, 1.01, -100, 1000 },
        { 44100, 512, 1.01, int64Max, 1000 },
        { 44100, 512, 1.01, int64Min, 1000 },
        { 44100, 512, 1.01, 100, -1000 },
        { 44100, 512, 1.01, 100, int64Min },
    };
    for (const auto& c : cases)
    {
        const auto p = ProcessingLoadMonitor::computeParameters(c.rate, c.buffer, c.tolerance, c.windowMs, c.warmUpMs);
        EXPECT_FALSE(p.measures) << c.rate << "/" << c.buffer << " " << c.tolerance << " " << c.windowMs << " "
                                 << c.warmUpMs;

        monitor.reset(c.rate, c.buffer, c.tolerance, c.windowMs, c.warmUpMs);
        // Each callback is busy for two periods, about 23 ms, so 2000 of them would fill the
        // results with windows over budget if anything were measured. The count staying at 0 shows
        // that not even the warm-up begins.
        DeviceSimulation(monitor, 44100, 512).run(2000, 2.0);
        EXPECT_EQ(monitor.getCallbackCount(), 0u);
        EXPECT_EQ(writtenTotals(), 0);
    }
}

// Callbacks exactly on time at 44100 Hz and 512 samples: warm-up for 86
// callbacks, a first window of 10 callbacks that runs over the budget, then
// windows of 9 that do not.
TEST_F(LoadMonitorTest, OnTimeCallbacksAfterWarmUpGiveOneLongFirstWindow)
{
    resetTo(44100, 512);
    DeviceSimulation device(monitor, 44100, 512);
    const double period = device.periodNs;
    const auto firstSlot = monitor.getRingIndex();

    device.run(86, 0.1);
    EXPECT_EQ(monitor.getCallbackCount(), 86u);
    device.run(9, 0.1);
    EXPECT_EQ(writtenTotals(), 0) << "no window closes before count 95";
    EXPECT_EQ(monitor.getRingIndex(), firstSlot);

    // Callback 96 closes the first window. It spans 10 periods, 116.1 ms, against a budget of
    // 105.53 ms for 9, so it counts as over budget although no callback was late.
    device.run(1, 0.1);
    ASSERT_EQ(monitor.getRingIndex(), (firstSlot + 1) % ProcessingLoadMonitor::ringSize);
    const auto& first = monitor.getResult(firstSlot);
    EXPECT_TRUE(first.overBudget.load());
    EXPECT_NEAR(static_cast<double>(first.totalNs.load()), 10.0 * period, 3.0) << "about 116 ms";
    // Each busy time is rounded to a whole nanosecond, so ten of them may be off by 5 together.
    // The callback starts are computed from one origin and do not add up their rounding, hence the
    // tighter limit for the total.
    EXPECT_NEAR(static_cast<double>(first.busyNs.load()), 10.0 * 0.1 * period, 10.0);
    EXPECT_EQ(first.busyNs.load() + first.idleNs.load(), first.totalNs.load());
    // 96 - 9 = 87, which is still above the warm-up of 86, so measuring goes on and the next
    // window needs only 9 callbacks.
    EXPECT_EQ(monitor.getCallbackCount(), 87u) << "counted down by one window";

    // Each of these 19 windows takes 9 callbacks, or 104.5 ms, which is within the 105.53 ms. The
    // index comes back to the first slot without overwriting it, so its result is still counted
    // below.
    device.run(9 * 19, 0.1);
    EXPECT_EQ(monitor.getRingIndex(), firstSlot) << "once round the ring";
    for (std::size_t i = 1; i < ProcessingLoadMonitor::ringSize; ++i)
    {
        const auto& later = monitor.getResult(firstSlot + i);
        EXPECT_FALSE(later.overBudget.load()) << i;
        EXPECT_NEAR(static_cast<double>(later.totalNs.load()), 9.0 * period, 3.0) << "about 104.5 ms";
    }
    EXPECT_EQ(monitor.countOverBudget(), 1u);
}

TEST_F(LoadMonitorTest, ResetClearsTheResultsAndStartsAnotherWarmUp)
{
    resetTo(44100, 512);
    // At 1.5 periods busy, callbacks run late and 9 of them take about 157 ms. Windows close at
    // callbacks 96, 105 and so on up to 168; the next would be 177, so 176 callbacks give 9.
    DeviceSimulation(monitor, 44100, 512).run(86 + 10 * 9, 1.5);
    ASSERT_EQ(monitor.countOverBudget(), 9u);
    const auto slot = monitor.getRingIndex();

    resetTo(48000, 480);
    EXPECT_EQ(monitor.countOverBudget(), 0u) << "cleared at once, before any callback";
    EXPECT_EQ(writtenTotals(), 0);

    DeviceSimulation device(monitor, 48000, 480);
    // 100 callbacks of warm-up at 10 ms each, then 10 of the window. As before, the first window
    // closes one callback later, at 111, with 11 periods in it.
    device.run(100 + 10, 0.1);
    EXPECT_EQ(monitor.getCallbackCount(), 110u);
    EXPECT_EQ(writtenTotals(), 0) << "warm-up again, at the new figures";
    device.run(1, 0.1);
    EXPECT_EQ(monitor.getRingIndex(), (slot + 1) % ProcessingLoadMonitor::ringSize) << "the ring goes on";
    EXPECT_NEAR(static_cast<double>(monitor.getResult(slot).totalNs.load()), 11.0 * device.periodNs, 3.0);
}

// A reset between a callback's begin and end: that callback is not measured
// against either set of figures, and the next one starts afresh.
TEST_F(LoadMonitorTest, CallbackStraddlingAResetMeasuresNothing)
{
    resetTo(44100, 512);
    DeviceSimulation(monitor, 44100, 512).run(86 + 9, 1.5);
    const auto slot = monitor.getRingIndex();
    ASSERT_EQ(monitor.getCallbackCount(), 95u);

    // This callback would close the first window.
    monitor.beginCallback();
    ManualClock::now += 50000000;
    // The results are cleared at once, but the callback count is left to the audio side, which is
    // why it still reads 95 below.
    resetTo(48000, 480);
    monitor.endCallback();
    EXPECT_EQ(monitor.getRingIndex(), slot) << "no result written from the straddling callback";
    EXPECT_EQ(writtenTotals(), 0);
    EXPECT_EQ(monitor.getCallbackCount(), 95u);

    monitor.beginCallback();
    monitor.endCallback();
    EXPECT_EQ(monitor.getCallbackCount(), 1u) << "the reset reached the audio side with the next callback";
}

TEST_F(LoadMonitorTest, NewFiguresWithoutResetKeepMeasuring)
{
    resetTo(44100, 512);
    DeviceSimulation(monitor, 44100, 512).run(86 + 10, 1.5);
    ASSERT_EQ(monitor.countOverBudget(), 1u);

    const auto count = monitor.getCallbackCount();
    monitor.setParameters(48000, 480, 1.01, 100, 1000);
    EXPECT_EQ(monitor.getRequestedParameters().callbacksPerWindow, 10u);
    DeviceSimulation device(monitor, 48000, 480);
    device.run(1, 1.5);
    EXPECT_EQ(monitor.getCallbackCount(), count + 1) << "no new warm-up";
    // Counting on from 87, 31 callbacks reach 118. That passes 111, where the reset test saw the
    // first window at these figures close, but falls short of the 10 more that a second one would
    // need.
    device.run(30, 1.5);
    EXPECT_EQ(monitor.countOverBudget(), 2u) << "results kept; a window at the new figures added";
}

// The holder resets the monitor with the figures of whatever it starts on.
TEST(LoadMonitorInHolder, ResetsFollowTheDeviceAndTheProcessor)
{
    holdertest::TestHolder holder(nullptr);
    ASSERT_NE(holder.busyNotificator, nullptr);
    EXPECT_TRUE(holder.busyNotificator->isTimerRunning());
    EXPECT_EQ(holder.busyNotificator->getTimerInterval(), 100);

    holdertest::FakeDevice device;
    holder.audioDeviceAboutToStart(&device);
    EXPECT_EQ(holder.loadMonitor.getRequestedParameters().sampleRate, 48000u);
    EXPECT_EQ(holder.loadMonitor.getRequestedParameters().bufferSize, 256u);

    for (int i = 0; i < 5; ++i)
        holder.runCallback(256);
    EXPECT_EQ(holder.loadMonitor.getCallbackCount(), 5u) << "every callback is timed";
    holder.shouldMuteInput = true;
    // With mute on and 1024 samples, four times the announced 256, the callback leaves early. The
    // count goes up when a callback ends, so the early exit has to report its end to the monitor
    // too.
    holder.runCallback(1024);
    EXPECT_EQ(holder.loadMonitor.getCallbackCount(), 6u) << "also one that the mute path cuts short";

    // Without a device the player leaves the processor's figures as they are.
    holder.audioDeviceStopped();
    holder.stopPlaying();
    holder.probe().setRateAndBufferSizeDetails(96000, 64);
    holder.startPlaying();
    EXPECT_EQ(holder.loadMonitor.getRequestedParameters().sampleRate, 96000u);
    EXPECT_EQ(holder.loadMonitor.getRequestedParameters().bufferSize, 64u);
    holder.runCallback(256);
    EXPECT_EQ(holder.loadMonitor.getCallbackCount(), 1u) << "a new warm-up";
}

namespace
{
class OddDevice : public holdertest::FakeDevice
{
public:
    OddDevice(double r, int b) : rate(r), buffer(b) {}
    double getCurrentSampleRate() override { return rate; }
    int getCurrentBufferSizeSamples() override { return buffer; }
    double rate;
    int buffer;
};
} // namespace

TEST(LoadMonitorInHolder, OddDeviceFiguresMeasureNothing)
{
    // Converting NaN, an infinity, 1.0e300 or a negative rate to an unsigned 64-bit integer is
    // undefined in C++, so such a rate has to be screened out as a double, before it becomes the
    // monitor's sampleRate.
    const struct
    {
        double rate;
        int buffer;
    } cases[] = {
        { 0.0, 256 },
        { 48000.0, 0 },
        { std::numeric_limits<double>::quiet_NaN(), 256 },
        { -48000.0, 256 },
        { 1.0e300, 256 },
        { std::numeric_limits<double>::infinity(), 256 },
    };
    for (const auto& c : cases)
    {
        holdertest::TestHolder holder(nullptr);
        OddDevice device(c.rate, c.buffer);
        holder.audioDeviceAboutToStart(&device);
        EXPECT_FALSE(holder.loadMonitor.getRequestedParameters().measures) << c.rate << "/" << c.buffer;
        // The monitor's steps only: the framework's player cannot run a
        // processor that it could not prepare at such figures.
        for (int i = 0; i < 3; ++i)
        {
            holder.loadMonitor.beginCallback();
            holder.loadMonitor.endCallback();
        }
        EXPECT_EQ(holder.loadMonitor.getCallbackCount(), 0u);
        holder.audioDeviceStopped();
    }
}
