/*
 * Sets a writer and a reader thread on one holder, to show that the last mute change is seen by
 * the next audio callback. The test thread flips the mute value and then raises a flag; the audio
 * thread judges only a callback that began after it saw the flag.
 */
#include "standalone/HolderTestSupport.h"

#include <gtest/gtest.h>

#include <atomic>
#include <thread>

using namespace holdertest;

// The settings dialog's toggle writes the mute value on the message thread
// while the device thread reads it in every callback.
TEST(HolderThreads, MuteChangesReachTheRunningAudioCallback)
{
    TestHolder holder(nullptr);
    ASSERT_TRUE(static_cast<bool>(holder.shouldMuteInput.getValue())) << "muted until settings say otherwise";

    FakeDevice device;
    holder.audioDeviceAboutToStart(&device);

    std::atomic<bool> unmuted { false };
    std::atomic<bool> heardInput { false };
    std::thread audio([&]
                      {
                          for (int i = 0; i < 100000; ++i)
                          {
                              // The flag is read before the callback runs. Read afterwards, it
                              // could vouch for a callback that had started while the input was
                              // still muted.
                              const bool settled = unmuted.load(std::memory_order_acquire);
                              holder.runCallback(256);
                              if (settled)
                              {
                                  heardInput = holder.probe().inputPeak == 0.5f;
                                  return;
                              }
                          }
                      });

    for (int i = 0; i < 2000; ++i)
        holder.shouldMuteInput = i % 2 == 0;
    holder.shouldMuteInput = false;
    // Release pairs with the acquire load, so a thread that sees true also sees the write of false
    // above as done.
    unmuted.store(true, std::memory_order_release);
    audio.join();

    EXPECT_TRUE(heardInput) << "the callback after the last change must see it";
    holder.audioDeviceStopped();
}
