/*
 * Tests how ShaperTable's worker thread behaves under overlapping work. A gated transform holds
 * the worker at a chosen point, so the first tests can post or resize while a job is certain to be
 * running. Another repeats pairs of posts to hit the moment the worker runs out of jobs. The
 * stress test mixes edits, posts, resizes and listener changes with a reading audio thread, then
 * demands that the settled table equals the curve.
 */
#include "auxkit/CurveTestSupport.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <atomic>
#include <chrono>
#include <cmath>
#include <memory>
#include <mutex>
#include <random>
#include <thread>
#include <utility>
#include <vector>

using curvetest::node;
using curvetest::waitUntilIdle;

namespace
{
using Clock = std::chrono::steady_clock;

// Gives up after 20 seconds with false, so a worker that never gets there fails the test and does
// not hang it.
bool spinUntil(const std::atomic<bool>& flag)
{
    const auto deadline = Clock::now() + std::chrono::seconds(20);
    while (! flag.load(std::memory_order_acquire))
    {
        if (Clock::now() > deadline)
            return false;
        std::this_thread::yield();
    }
    return true;
}

// A rising line, y = x, so the transform sees which entry is being computed.
std::vector<CurveNodeData> diagonal() { return { node(0.0f, 0.0f), node(1.0f, 1.0f) }; }

// Records which thread computed which entry; the first call holds the worker
// until the test lets it go (or the table is cancelled).
struct GatedRecorder
{
    explicit GatedRecorder(ShaperTable& t) : table(t) {}

    // y is x on the diagonal curve, so y * 1023 gives back the entry index, valid while the table
    // has 1024 entries: entry 20 arrives as 20 / 1023 and is recorded as 20.
    float operator()(float y)
    {
        {
            // Released before the wait below, so that the test can lock and read calls while the
            // worker is held.
            std::lock_guard<std::mutex> lock(mutex);
            calls.emplace_back(std::this_thread::get_id(), static_cast<int>(std::lround(y * 1023.0f)));
        }
        // exchange returns false to the first caller alone; later calls pass straight through.
        if (! entered.exchange(true, std::memory_order_acq_rel))
        {
            // Watching cancel matters: resize has to stop the worker while released is still
            // false, and would otherwise wait for a transform that never returns.
            while (! released.load(std::memory_order_acquire) && ! table.cancel.load(std::memory_order_relaxed))
                std::this_thread::yield();
        }
        return y;
    }

    ShaperTable& table;
    std::mutex mutex;
    std::vector<std::pair<std::thread::id, int>> calls;
    std::atomic<bool> entered { false };
    std::atomic<bool> released { false };
};

class GatedCurve : public ::testing::Test
{
protected:
    void SetUp() override
    {
        // The first fill has to end before transform is replaced, as the worker calls it.
        ASSERT_TRUE(waitUntilIdle(table));
        impl.transform = [this](float y, float, float) { return recorder(y); };
    }

    auxkit::WaveShaper<float> curve { diagonal() };
    auxkit::WaveShaper<float>::PImpl& impl = curve.getPImpl();
    ShaperTable& table = impl.table;
    // Destroyed before curve, while transform still refers to it, so a test has to end with the
    // worker idle.
    GatedRecorder recorder { table };
};

TEST_F(GatedCurve, PostsWhileBusyJoinTheRunningWorkerInOrder)
{
    table.post(0, 9, curve);
    ASSERT_TRUE(spinUntil(recorder.entered));
    const auto running = table.worker.get_id();

    table.post(20, 29, curve);
    table.post(40, 49, curve);
    EXPECT_EQ(table.worker.get_id(), running);
    EXPECT_FALSE(table.idle.load());

    recorder.released = true;
    ASSERT_TRUE(waitUntilIdle(table));
    // A joined thread would report an empty id, so the worker stays joinable after its queue runs
    // dry.
    EXPECT_EQ(table.worker.get_id(), running);

    std::lock_guard<std::mutex> lock(recorder.mutex);
    std::vector<int> order;
    for (const auto& [thread, index] : recorder.calls)
    {
        EXPECT_EQ(thread, running);
        order.push_back(index);
    }
    // The jobs run in the order they were posted, and the entries of a job from low to high.
    std::vector<int> expected;
    for (int start : { 0, 20, 40 })
        for (int i = start; i < start + 10; ++i)
            expected.push_back(i);
    EXPECT_EQ(order, expected);
}

TEST_F(GatedCurve, ResizeDuringAJobStopsItAndLeavesAZeroedIdleTable)
{
    table.post(0, 1023, curve);
    table.post(0, 1023, curve); // queued behind it, must be dropped as well
    ASSERT_TRUE(spinUntil(recorder.entered));

    // The gate is still closed here; cancel alone lets the worker leave it.
    table.resize(4096);
    EXPECT_FALSE(table.worker.joinable());
    EXPECT_TRUE(table.idle.load());
    {
        // Only the entry in flight was computed.
        std::lock_guard<std::mutex> lock(recorder.mutex);
        EXPECT_EQ(recorder.calls.size(), 1u);
    }
    ASSERT_EQ(table.entries.size, 4096u);
    for (size_t i = 0; i < 4096; ++i)
        ASSERT_EQ(table.entries.data[i], 0.0f) << i;

    recorder.released = true;
    // entered stays true, so the new worker is not held.
    curve.update();
    ASSERT_TRUE(waitUntilIdle(table));
    for (size_t i = 0; i < 4096; ++i)
        ASSERT_EQ(table.entries.data[i], curvetest::expectedEntry(curve, i, 4096)) << i;
}

TEST(ShaperTableWorker, NoJobIsLostWhileTheWorkerEnds)
{
    // The second post races the worker's end; every job must still run.
    auxkit::WaveShaper<float> curve(diagonal());
    auto& impl = curve.getPImpl();
    auto& table = impl.table;
    ASSERT_TRUE(waitUntilIdle(table));

    std::atomic<int> computed { 0 };
    // Set while the worker is idle. Each job below covers a single entry, so it adds one call to
    // the count.
    impl.transform = [&computed](float y, float, float) {
        computed.fetch_add(1, std::memory_order_relaxed);
        return y;
    };

    std::mt19937 random(3);
    // The varying pause lets the second post land before, during or after the end of the first
    // job.
    std::uniform_int_distribution<int> spins(0, 400);
    const auto deadline = Clock::now() + std::chrono::milliseconds(700);
    int rounds = 0;
    while (Clock::now() < deadline && rounds < 5000)
    {
        table.post(5, 5, curve);
        for (int s = spins(random); s > 0; --s)
            std::this_thread::yield();
        table.post(6, 6, curve);
        ASSERT_TRUE(waitUntilIdle(table));
        ++rounds;
        ASSERT_EQ(computed.load(std::memory_order_relaxed), 2 * rounds) << "round " << rounds;
    }
    EXPECT_GT(rounds, 10);
}

// Stands for the curve editor: reports an edit from an atomic.
struct EditingListener : auxkit::WaveShaper<float>::Listener
{
    EditingListener(auxkit::WaveShaper<float>& c, bool editingNow) : curve(c)
    {
        // Stored before the listener is added, so the audio thread cannot see it in the wrong
        // state.
        editing.store(editingNow, std::memory_order_relaxed);
        curve.addListener(this);
    }
    ~EditingListener() override { curve.removeListener(this); }
    void curveChanged() override {}
    void curveEdited() override {}
    bool isEditing() override { return editing.load(std::memory_order_relaxed); }

    auxkit::WaveShaper<float>& curve;
    std::atomic<bool> editing { false };
};

TEST(CurveStress, EditsPostsAndResizesAgainstAnAudioThread)
{
    auxkit::WaveShaper<float> curve({ node(0.0f, 0.5f), node(0.4f, 0.2f, 0.8f, 0.3f), node(1.0f, 0.7f) });
    auto& impl = curve.getPImpl();
    auto& table = impl.table;
    impl.simdTransform = std::make_unique<auxkit::detail::SIMDTransformLinear<float>>(table, 64);

    // Stands for the processor's engine lock: resizing holds it, the audio
    // thread only try-locks it and passes when it is busy.
    std::mutex engineMutex;
    std::atomic<bool> stop { false };
    std::atomic<int> badValues { 0 };
    std::atomic<long> tableReads { 0 };
    std::atomic<long> directReads { 0 };

    std::thread audio([&] {
        std::mt19937 random(11);
        std::uniform_real_distribution<float> unit(0.0f, 1.0f);
        float in[64], out[64];
        const auto check = [&](float v) {
            // Written as a negation so that NaN counts as bad too; the margin allows for rounding.
            if (! (v >= -1e-4f && v <= 1.0f + 1e-4f))
                badValues.fetch_add(1, std::memory_order_relaxed);
        };
        while (! stop.load(std::memory_order_relaxed))
        {
            if (! engineMutex.try_lock())
                continue;
            for (int hop = 0; hop < 16; ++hop)
            {
                const float x = unit(random);
                // The table is read just when no job is pending and no listener edits; otherwise
                // the value comes from the curve itself. A post may still start between this check
                // and the reads, so entries can be a mix of old and new, and the range is all that
                // is checked.
                if (table.idle.load(std::memory_order_acquire) && ! curve.anyListenerEditing())
                {
                    check(table.lookup(x));
                    for (float& v : in)
                        v = unit(random);
                    impl.simdTransform->transform(in, out, 64);
                    for (float v : out)
                        check(v);
                    tableReads.fetch_add(1, std::memory_order_relaxed);
                }
                else
                {
                    check(1.0f - impl.transform(curve.evaluate(x), impl.transformLow, impl.transformHigh));
                    directReads.fetch_add(1, std::memory_order_relaxed);
                }
            }
            engineMutex.unlock();
        }
    });

    std::mt19937 random(5);
    std::uniform_real_distribution<float> unit(0.0f, 1.0f);
    std::uniform_int_distribution<int> pick(0, 9);
    const size_t sizes[] = { 512, 1024, 4096, 8192 };
    std::vector<std::unique_ptr<EditingListener>> listeners;

    const auto deadline = Clock::now() + std::chrono::milliseconds(1000);
    while (Clock::now() < deadline)
    {
        switch (pick(random))
        {
            case 0:
            case 1:
            case 2:
            {
                // A drag: move the middle node and its control, then update.
                {
                    // The worker and the audio thread evaluate the same nodes meanwhile. The inner
                    // block gives the lock back before update() runs.
                    std::lock_guard<std::mutex> lock(impl.mutex);
                    if (impl.nodes.size() >= 3)
                    {
                        auto& middle = *impl.nodes[1];
                        middle.point.y = unit(random);
                        middle.control->x = unit(random);
                        middle.control->y = unit(random);
                    }
                }
                curve.update();
                break;
            }
            case 3:
            case 4:
            {
                // The editor's partial update around an edit.
                const auto n = table.entries.size;
                // Reading the size without the engine lock works because this is the thread that
                // resizes.
                auto lo = static_cast<size_t>(unit(random) * static_cast<float>(n - 1));
                auto hi = std::min(n - 1, lo + static_cast<size_t>(unit(random) * 300.0f));
                table.post(lo, hi, curve);
                break;
            }
            case 5:
            {
                // resize leaves a zeroed table that counts as idle. Unless update() follows under
                // the same lock, the audio thread could take those zeros for the curve.
                std::lock_guard<std::mutex> lock(engineMutex);
                table.resize(sizes[pick(random) % 4]);
                curve.update();
                break;
            }
            case 6:
            case 7:
                // At most four listeners exist, and the erase branch runs with exactly four, so
                // pick % 4 is a valid index.
                if (listeners.size() < 4)
                    listeners.push_back(std::make_unique<EditingListener>(curve, pick(random) < 3));
                else
                    listeners.erase(listeners.begin() + pick(random) % 4);
                break;
            case 8:
                for (auto& l : listeners)
                    l->editing.store(pick(random) < 2, std::memory_order_relaxed);
                break;
            default:
            {
                std::vector<CurveNodeData> records { node(0.0f, unit(random)) };
                // mid stays between 0.1 and 0.9, which keeps the three nodes in order of x.
                const float mid = 0.1f + 0.8f * unit(random);
                records.push_back(node(mid, unit(random), unit(random), unit(random)));
                records.push_back(node(1.0f, unit(random)));
                curve.setPoints(records);
                break;
            }
        }
    }

    stop = true;
    audio.join();
    listeners.clear();

    // The last random step may have been a partial post, so a full update comes before the
    // comparison.
    curve.update();
    ASSERT_TRUE(waitUntilIdle(table));
    const size_t n = table.entries.size;
    for (size_t i = 0; i < n; ++i)
        ASSERT_EQ(table.entries.data[i], curvetest::expectedEntry(curve, i, n)) << i << " of " << n;

    EXPECT_EQ(badValues.load(), 0);
    EXPECT_GT(tableReads.load() + directReads.load(), 0);
}
} // namespace
