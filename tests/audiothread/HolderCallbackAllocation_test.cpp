// The stand-alone holder's audio callback, with the load monitor timing it
// and the real processor behind the player, allocates and frees nothing:
// through warm-up, closing windows, a reset taken up mid-stream and both
// mute states.

#include "standalone/CustomStandalonePluginHolder.h"
#include "standalone/HolderTestSupport.h"
#include "support/AllocationCounter.h"

#include <gtest/gtest.h>

#include <cmath>
#include <vector>

TEST(HolderCallbackAllocation, TimedCallbacksAllocateNothing)
{
    ASSERT_TRUE(testsupport::AllocationCounter::isInterposing());
    CustomStandalonePluginHolder holder({}, nullptr);
    // Whatever the machine has, the callbacks are driven from here.
    holder.deviceManager.closeAudioDevice();
    holdertest::FakeDevice device;
    holder.audioDeviceAboutToStart(&device);
    holder.shouldMuteInput = false;

    constexpr int blockSize = 256;
    std::vector<float> inL(blockSize), inR(blockSize), outL(blockSize), outR(blockSize);
    const float* inputs[] = { inL.data(), inR.data() };
    float* outputs[] = { outL.data(), outR.data() };
    double phase = 0.0;
    const auto callback = [&]
    {
        for (size_t i = 0; i < inL.size(); ++i, phase += 200.0 / 48000.0)
            inL[i] = inR[i] = static_cast<float>(0.3 * std::sin(6.283185307179586 * phase));
        holder.audioDeviceIOCallbackWithContext(inputs, 2, outputs, 2, blockSize, {});
    };

    // The framework's player settles in on its first blocks.
    for (int i = 0; i < 8; ++i)
        callback();

    testsupport::AllocationCounts counts;
    for (int round = 0; round < 2; ++round)
    {
        {
            testsupport::AllocationCounter counter;
            for (int i = 0; i < 400; ++i)
                callback();
            counts = counter.counts();
        }
        EXPECT_EQ(counts.total(), 0) << "round " << round << ", largest request " << counts.largestRequest;
        // From the message thread between rounds: a reset and the mute switched.
        holder.startPlaying();
        holder.shouldMuteInput = round == 0;
    }
    EXPECT_GT(holder.loadMonitor.getCallbackCount(), 0u);
    holder.audioDeviceStopped();
}
