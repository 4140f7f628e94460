#include "dsp/RingBuffer.h"

#include <gtest/gtest.h>

#include <atomic>
#include <cmath>
#include <thread>
#include <vector>

// The analyzer copy runs on the message thread while the audio thread writes.
// Every sample written is a whole number; a copy may mix blocks but must only
// ever hold values that were written (or the initial zeros).
TEST(RingBufferThreads, ConcurrentCopyNeverTearsASample)
{
    RingBuffer ring(2048);
    std::atomic<bool> done { false };
    std::thread writer([&] {
        std::vector<float> block(441);
        float next = 1.0f;
        for (int round = 0; round < 2000; ++round)
        {
            for (float& s : block)
            {
                s = next;
                next = next >= 1000000.0f ? 1.0f : next + 1.0f;
            }
            ring.write(block.data(), block.size());
        }
        done = true;
    });

    std::vector<float> copy(ring.capacity);
    int copies = 0;
    while (!done.load() || copies < 10)
    {
        ring.read(copy.data(), copy.size());
        for (float s : copy)
            ASSERT_TRUE(s >= 0.0f && s <= 1000000.0f && std::floor(s) == s) << s;
        ++copies;
    }
    writer.join();
}
