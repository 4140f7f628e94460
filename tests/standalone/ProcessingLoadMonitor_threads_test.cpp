#include "standalone/BusyNotificator.h"
#include "standalone/HolderTestSupport.h"
#include "standalone/ProcessingLoadMonitor.h"

#include <gtest/gtest.h>

#include <atomic>
#include <chrono>
#include <thread>

namespace
{
void spinFor(std::chrono::nanoseconds duration)
{
    const auto end = std::chrono::steady_clock::now() + duration;
    while (std::chrono::steady_clock::now() < end)
    {
    }
}
} // namespace

// The device thread times callbacks that overrun their period while the
// message thread resets the monitor with other figures and the notificator
// reads the results: no waiting, no race, and the audio side never counts
// past one window.
TEST(LoadMonitorThreads, ResetsAndTicksWhileCallbacksRun)
{
    Notification strip;
    auto handle = strip.getHandle();
    ProcessingLoadMonitor monitor;
    CustomStandalonePluginHolder::BusyNotificator notificator(&handle, &monitor, {});

    // Periods of 10 and 20 us, windows of 1 ms, warm-ups of 1 ms.
    const std::uint64_t buffers[] = { 10, 20 };
    monitor.reset(1000000, buffers[0], 1.01, 1, 1);

    std::atomic<bool> stop { false };
    std::atomic<std::uint64_t> callbacks { 0 };
    std::thread audio([&]
                      {
                          while (!stop.load(std::memory_order_relaxed))
                          {
                              monitor.beginCallback();
                              spinFor(std::chrono::microseconds(30));
                              monitor.endCallback();
                              callbacks.fetch_add(1, std::memory_order_relaxed);
                          }
                      });

    // Counts stay below warm-up + window for the larger figures (200 callbacks).
    // A reset every 10 ms leaves time for windows to close in between.
    std::uint64_t largestCount = 0;
    std::uint64_t overBudgetSeen = 0;
    for (int i = 0; i < 100; ++i)
    {
        monitor.reset(1000000, buffers[i % 2], 1.01, 1, 1);
        for (int j = 0; j < 5; ++j)
        {
            notificator.timerCallback();
            overBudgetSeen = std::max(overBudgetSeen, monitor.countOverBudget());
            largestCount = std::max(largestCount, monitor.getCallbackCount());
            std::this_thread::sleep_for(std::chrono::milliseconds(2));
        }
    }
    // Long enough at the last figures for four windows to run over.
    const auto before = callbacks.load();
    while (callbacks.load() < before + 2000)
        std::this_thread::sleep_for(std::chrono::milliseconds(1));
    notificator.timerCallback();
    stop = true;
    audio.join();

    EXPECT_LE(largestCount, 200u);
    EXPECT_GT(overBudgetSeen, 0u) << "results were written while the message thread read them";
    EXPECT_TRUE(notificator.notified) << "overrunning callbacks were seen as such";
    EXPECT_EQ(strip.getPImpl().data.entries.size(), 1u);
    for (std::size_t i = 0; i < ProcessingLoadMonitor::ringSize; ++i)
    {
        const auto& r = monitor.getResult(i);
        EXPECT_EQ(r.busyNs.load() + r.idleNs.load(), r.totalNs.load());
    }
}

// The same through the holder: its audio callback against resets from
// startPlaying, notificator ticks and mute changes on the message thread.
TEST(LoadMonitorThreads, HolderCallbackAgainstResetsAndTicks)
{
    holdertest::TestHolder holder(nullptr);
    holdertest::FakeDevice device;
    holder.audioDeviceAboutToStart(&device);

    std::atomic<bool> stop { false };
    std::thread audio([&]
                      {
                          while (!stop.load(std::memory_order_relaxed))
                              holder.runCallback(256);
                      });
    for (int i = 0; i < 300; ++i)
    {
        holder.startPlaying();
        holder.busyNotificator->timerCallback();
        holder.shouldMuteInput = i % 3 == 0;
        std::this_thread::sleep_for(std::chrono::microseconds(300));
    }
    stop = true;
    audio.join();
    EXPECT_LE(holder.loadMonitor.getCallbackCount(), 187u + 19u) << "warm-up and one window at 48000/256";
    holder.audioDeviceStopped();
}
