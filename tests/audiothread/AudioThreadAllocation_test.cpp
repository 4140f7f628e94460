// Nothing that processBlock does may allocate or free: a voice runs through
// the processor at every quality, latency mode, common rate and block size,
// with the curve table idle and while its worker recomputes it.

#include "dsp/VoiceEngine.h"
#include "params/ParameterTable.h"
#include "processor/OrvendaleAudioProcessor.h"
#include "support/AllocationCounter.h"
#include "support/ProcessorTestSupport.h"
#include "support/SyntheticVoice.h"

#include <gtest/gtest.h>

#include <cstdlib>
#include <thread>
#include <vector>

namespace
{
using testsupport::AllocationCounter;

// Through a volatile pointer, so that the compiler cannot drop an
// allocation whose result goes unused.
void* volatile sink = nullptr;

TEST(AllocationCounter, CountsEveryAllocatorEntryOnItsOwnThreadOnly)
{
    ASSERT_TRUE(AllocationCounter::isInterposing());
    struct alignas(64) Wide
    {
        float lanes[16];
    };
    AllocationCounter counter;
    sink = new int(1);
    delete static_cast<int*>(sink);
    sink = new float[8];
    delete[] static_cast<float*>(sink);
    sink = new Wide();
    delete static_cast<Wide*>(sink);
    sink = std::malloc(32);
    std::free(sink);
    sink = std::calloc(4, 8);
    std::free(sink);
    sink = std::realloc(nullptr, 64);
    std::free(sink);
    void* aligned = nullptr;
    ASSERT_EQ(posix_memalign(&aligned, 64, 128), 0);
    sink = aligned;
    std::free(sink);
    sink = std::aligned_alloc(64, 256);
    std::free(sink);
    EXPECT_EQ(counter.counts().allocations, 8);
    EXPECT_EQ(counter.counts().frees, 8);
    EXPECT_EQ(counter.counts().largestRequest, 256u);

    const long before = counter.counts().total();
    std::thread other;
    const long started = counter.counts().total(); // nothing yet
    other = std::thread([] { sink = new std::vector<int>(1000); delete static_cast<std::vector<int>*>(sink); });
    const long afterStart = counter.counts().total();
    other.join();
    EXPECT_EQ(started, before);
    EXPECT_EQ(counter.counts().total(), afterStart) << "another thread's allocations must not count";
}

TEST(AllocationCounter, CountsNothingOutsideAScopeAndNestedScopesAddUp)
{
    sink = std::malloc(8); // before any scope: not counted
    std::free(sink);
    AllocationCounter outer;
    {
        AllocationCounter inner;
        sink = new std::vector<int>(10); // the vector and its storage
        delete static_cast<std::vector<int>*>(sink);
        EXPECT_EQ(inner.counts().allocations, 2);
    }
    EXPECT_EQ(outer.counts().allocations, 2);
    EXPECT_EQ(outer.counts().frees, 2);
}

constexpr double rates[] = { 44100.0, 48000.0, 96000.0 };
constexpr int blocks[] = { 64, 128, 480, 512 };

struct Sweep
{
    double rate;
    int quality;
};

class ProcessBlockAllocation : public testing::TestWithParam<Sweep>
{
};

using processortest::setFlatCurve;
using processortest::setParameter;
using processortest::waitForIdleTable;

struct RunResult
{
    testsupport::AllocationCounts counts;
    int blocks = 0;
    int voicedBlocks = 0;
    int blocksWhileBusy = 0;
};

// One second of the voice through processBlock. With `recompute` the curve's
// worker is restarted before every block, so that the engine meets a busy
// table; the restart itself is the message thread's work and is not counted.
RunResult runOneSecond(OrvendaleAudioProcessor& processor, const std::vector<float>& voice, int block, bool recompute)
{
    RunResult result;
    auto& table = processor.waveShaper->getPImpl().table;
    processortest::render(processor, voice, block, [&](auto&& processBlock) {
        if (recompute)
            processor.waveShaper->update();
        const bool busy = !table.idle.load();
        {
            AllocationCounter counter;
            processBlock();
            const auto counts = counter.counts();
            result.counts.allocations += counts.allocations;
            result.counts.frees += counts.frees;
            if (counts.largestRequest > result.counts.largestRequest)
                result.counts.largestRequest = counts.largestRequest;
        }
        ++result.blocks;
        result.blocksWhileBusy += busy ? 1 : 0;
        result.voicedBlocks += processor.engine->detector.unvoiced == 0 ? 1 : 0;
    });
    return result;
}

TEST_P(ProcessBlockAllocation, AVoiceThroughEveryBlockSizeAndModeAllocatesNothing)
{
    ASSERT_TRUE(AllocationCounter::isInterposing());
    const Sweep sweep = GetParam();
    synthetic::Voice v;
    v.f0 = 180.0;
    v.sampleRate = sweep.rate;
    v.length = static_cast<int>(sweep.rate);
    const std::vector<float> voice = synthetic::makeVoice(v);

    for (const bool lowLatency : { false, true })
    {
        for (const int block : blocks)
        {
            SCOPED_TRACE(testing::Message() << sweep.rate << " Hz, quality " << sweep.quality << ", block " << block
                                            << (lowLatency ? ", low latency" : ", normal latency"));
            OrvendaleAudioProcessor processor;
            processortest::setSetting(processor, newQualityTreeSpec.id, sweep.quality);
            processortest::setSetting(processor, lowLatencyModeTreeSpec.id, lowLatency);
            setParameter(processor, pitchSpec.id, 0.75f); // the shifter and the resampler both at work
            setFlatCurve(processor, 0.4f);                // formant factor 1.2
            processortest::prepare(processor, sweep.rate, block);
            ASSERT_NE(processor.engine, nullptr);
            ASSERT_TRUE(waitForIdleTable(processor));

            const RunResult idle = runOneSecond(processor, voice, block, false);
            EXPECT_EQ(idle.counts.allocations, 0) << "largest request " << idle.counts.largestRequest << " bytes";
            EXPECT_EQ(idle.counts.frees, 0);
            // The engine must have worked on a voice, not skipped the lag search.
            EXPECT_GE(idle.voicedBlocks, idle.blocks * 9 / 10);

            const RunResult busy = runOneSecond(processor, voice, block, true);
            EXPECT_EQ(busy.counts.allocations, 0) << "largest request " << busy.counts.largestRequest << " bytes";
            EXPECT_EQ(busy.counts.frees, 0);
            EXPECT_GT(busy.blocksWhileBusy, 0) << "the table worker never ran during a block";
            ASSERT_TRUE(waitForIdleTable(processor));

            // A rebuild at another quality: both engines run while the new
            // one fades in.
            processortest::setSetting(processor, newQualityTreeSpec.id, (sweep.quality + 1) % 6);
            processor.rebuildEngine();
            ASSERT_NE(processor.outgoingEngine, nullptr);
            const RunResult fading = runOneSecond(processor, voice, block, false);
            EXPECT_EQ(fading.counts.allocations, 0) << "largest request " << fading.counts.largestRequest << " bytes";
            EXPECT_EQ(fading.counts.frees, 0);
            EXPECT_TRUE(processor.fadeDone.load()) << "the fade did not end within a second";
        }
    }
}

std::vector<Sweep> sweeps()
{
    std::vector<Sweep> all;
    for (const double rate : rates)
        for (int quality = 0; quality <= 5; ++quality)
            all.push_back({ rate, quality });
    return all;
}

INSTANTIATE_TEST_SUITE_P(RatesAndQualities, ProcessBlockAllocation, testing::ValuesIn(sweeps()),
                         [](const testing::TestParamInfo<Sweep>& sweepInfo) {
                             return std::to_string(static_cast<int>(sweepInfo.param.rate)) + "Hz_quality"
                                    + std::to_string(sweepInfo.param.quality);
                         });
} // namespace
