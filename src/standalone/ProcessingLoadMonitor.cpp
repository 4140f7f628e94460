/*
 * Adds up the wall time of runs of audio callbacks and flags each run that exceeds a budget
 * derived from the device figures. The message thread publishes a parameter record, which
 * beginCallback takes up. beginCallback then adds the gap since the previous callback to the idle
 * sum, and endCallback adds the processing time to the busy sum. When a window is full, its sums
 * go into the next slot of a ring, whose flags countOverBudget counts. The two calls must
 * alternate, since both work from lastNs.
 */
#include "standalone/ProcessingLoadMonitor.h"

#include <chrono>
#include <cmath>
#include <cstring>
#include <type_traits>

static_assert(std::is_trivially_copyable<ProcessingLoadMonitor::Parameters>::value, "copied as words");
// parameterWords is this quotient; with a remainder the word array would be too small and memcpy
// would run past its end.
static_assert(sizeof(ProcessingLoadMonitor::Parameters) % sizeof(std::uint64_t) == 0, "copied as whole words");

namespace
{
constexpr auto relaxed = std::memory_order_relaxed;

// Counts and budgets stay far below what the 64-bit counters and sums hold.
constexpr double largestCount = 4611686018427387904.0; // 2^62

// Checked before the casts to integers, which are undefined for NaN, infinity or values out of
// range.
bool usableCount(double value) { return std::isfinite(value) && value >= 0.0 && value <= largestCount; }
} // namespace

void WindowResult::store(std::int64_t busy, std::int64_t idle, std::int64_t budget) noexcept
{
    // Busy plus idle is the window's wall time, so late callbacks can exceed the budget even when
    // processing is quick. Meeting the budget exactly is not over.
    const auto total = busy + idle;
    overBudget.store(total > budget, relaxed);
    busyNs.store(busy, relaxed);
    idleNs.store(idle, relaxed);
    totalNs.store(total, relaxed);
}

void WindowResult::clear() noexcept
{
    overBudget.store(false, relaxed);
    busyNs.store(0, relaxed);
    idleNs.store(0, relaxed);
    totalNs.store(0, relaxed);
}

std::int64_t ProcessingLoadMonitor::steadyClockNs() noexcept
{
    return std::chrono::duration_cast<std::chrono::nanoseconds>(std::chrono::steady_clock::now().time_since_epoch())
        .count();
}

ProcessingLoadMonitor::Parameters ProcessingLoadMonitor::computeParameters(std::uint64_t sampleRate,
                                                                           std::uint64_t bufferSize, double tolerance,
                                                                           std::int64_t windowMs,
                                                                           std::int64_t warmUpMs) noexcept
{
    Parameters p;
    p.sampleRate = sampleRate;
    p.bufferSize = bufferSize;
    p.tolerance = tolerance;
    if (sampleRate == 0 || bufferSize == 0)
        return p;

    // At 48000 Hz, 512 samples, a 100 ms window and tolerance 1.0, the period is about 10.67 ms.
    // The window spans 9.375 periods, rounded up to 10 callbacks, and the budget is those 10
    // periods, about 106.67 ms, not the 100 ms asked for.
    p.period = static_cast<double>(bufferSize) / static_cast<double>(sampleRate);
    p.windowSeconds = (static_cast<double>(windowMs) * 1000000.0) / 1.0e9;
    const double callbacks = std::ceil(p.windowSeconds / p.period);
    const double budget = callbacks * p.period * tolerance * 1.0e9;
    const float warmUp = static_cast<float>((static_cast<double>(warmUpMs) * 1000000.0) / 1.0e9)
                         * static_cast<float>(sampleRate) / static_cast<float>(bufferSize);

    // A window of no callbacks or no time, or one longer than the counters hold, measures nothing.
    if (!usableCount(callbacks) || callbacks < 1.0 || !usableCount(budget) || budget < 1.0 || !usableCount(warmUp))
        return p;

    p.callbacksPerWindow = static_cast<std::uint64_t>(callbacks);
    p.budgetNs = static_cast<std::int64_t>(budget);
    p.warmUpCallbacks = static_cast<std::uint64_t>(warmUp);
    p.measures = 1;
    return p;
}

ProcessingLoadMonitor::ProcessingLoadMonitor(Clock clockToUse)
    : clock(clockToUse), results(new WindowResult[ringSize])
{
}

ProcessingLoadMonitor::~ProcessingLoadMonitor() { freeResults(); }

void ProcessingLoadMonitor::freeResults() noexcept { results.reset(); }

void ProcessingLoadMonitor::setParameters(std::uint64_t sampleRate, std::uint64_t bufferSize, double tolerance,
                                          std::int64_t windowMs, std::int64_t warmUpMs) noexcept
{
    // Without a restart the running window keeps its sums and count, and is closed and judged by
    // the new figures.
    publish(computeParameters(sampleRate, bufferSize, tolerance, windowMs, warmUpMs), false);
}

void ProcessingLoadMonitor::reset(std::uint64_t sampleRate, std::uint64_t bufferSize, double tolerance,
                                  std::int64_t windowMs, std::int64_t warmUpMs) noexcept
{
    publish(computeParameters(sampleRate, bufferSize, tolerance, windowMs, warmUpMs), true);
    // At once for the notificator; the audio thread clears them again when it
    // takes up the reset, in case a window closed in between.
    clearResults();
}

void ProcessingLoadMonitor::publish(const Parameters& parameters, bool restart) noexcept
{
    requested = parameters;
    std::uint64_t words[parameterWords];
    std::memcpy(words, &parameters, sizeof(parameters));

    // A sequence lock with a single writer, the message thread: the audio
    // thread never waits for it, it only skips a half-written record.
    const auto sequence = publishedSequence.load(relaxed);
    publishedSequence.store(sequence + 1, relaxed);
    // Keeps the odd sequence ahead of the words: a reader that picked up a new word then also sees
    // the changed sequence and drops its copy.
    std::atomic_thread_fence(std::memory_order_release);
    for (std::size_t i = 0; i < parameterWords; ++i)
        publishedWords[i].store(words[i], relaxed);
    // A count rather than a flag: several resets before one callback make one restart, and a later
    // setParameters cannot hide an earlier reset.
    if (restart)
        resetCount.store(resetCount.load(relaxed) + 1, relaxed);
    publishedSequence.store(sequence + 2, std::memory_order_release);
}

bool ProcessingLoadMonitor::takeUpPublished() noexcept
{
    const auto sequence = publishedSequence.load(std::memory_order_acquire);
    if ((sequence & 1) != 0)
        return false;
    std::uint64_t words[parameterWords];
    for (std::size_t i = 0; i < parameterWords; ++i)
        words[i] = publishedWords[i].load(relaxed);
    const auto resets = resetCount.load(relaxed);
    std::atomic_thread_fence(std::memory_order_acquire);
    if (publishedSequence.load(relaxed) != sequence)
        return false; // rewritten meanwhile: the next callback tries again

    Parameters p;
    std::memcpy(&p, words, sizeof(p));
    takenSequence = sequence;
    callbacksPerWindow = p.callbacksPerWindow;
    budgetNs = p.budgetNs;
    warmUpCallbacks = p.warmUpCallbacks;
    measures = p.measures != 0;

    // Figures that measure nothing restart too, so old flags vanish and later usable figures begin
    // with a fresh warm-up. ringIndex stays, as countOverBudget looks at every slot.
    if (resets != takenResetCount || !measures)
    {
        takenResetCount = resets;
        started.store(false, relaxed);
        callbackCount.store(0, relaxed);
        windowBusyNs.store(0, relaxed);
        windowIdleNs.store(0, relaxed);
        clearResults();
    }
    return true;
}

void ProcessingLoadMonitor::clearResults() noexcept
{
    for (std::size_t i = 0; i < ringSize; ++i)
        results[i].clear();
}

void ProcessingLoadMonitor::beginCallback() noexcept
{
    const auto now = clock();
    if (publishedSequence.load(relaxed) != takenSequence)
        takeUpPublished();
    if (!measures)
        return;

    // The first callback after a restart has no predecessor; setting lastNs to now makes its idle
    // gap 0.
    if (!started.load(relaxed))
    {
        lastNs.store(now, relaxed);
        started.store(true, relaxed);
    }
    if (callbackCount.load(relaxed) >= warmUpCallbacks)
        windowIdleNs.store(windowIdleNs.load(relaxed) + (now - lastNs.load(relaxed)), relaxed);
    // From here lastNs marks the start of processing; endCallback moves it to the start of the
    // idle gap.
    lastNs.store(now, relaxed);
}

void ProcessingLoadMonitor::endCallback() noexcept
{
    // Figures or a reset that came in during the callback: this one is not
    // measured, the next beginCallback takes them up.
    if (!measures || !started.load(relaxed) || publishedSequence.load(relaxed) != takenSequence)
        return;

    const auto now = clock();
    auto count = callbackCount.load(relaxed);
    // Warm-up callbacks advance the count but add no time. This test also keeps the unsigned
    // subtraction below from wrapping.
    if (count >= warmUpCallbacks)
    {
        const auto busy = windowBusyNs.load(relaxed) + (now - lastNs.load(relaxed));
        if (count - warmUpCallbacks >= callbacksPerWindow)
        {
            const auto slot = ringIndex.load(relaxed);
            results[slot].store(busy, windowIdleNs.load(relaxed), budgetNs);
            windowBusyNs.store(0, relaxed);
            windowIdleNs.store(0, relaxed);
            ringIndex.store((slot + 1) % ringSize, relaxed);
            // With a warm-up of 93 and 10 callbacks per window, the window closes at count 103;
            // the count drops to 93 and is stored as 94, so warm-up does not run again.
            count -= callbacksPerWindow;
        }
        else
        {
            windowBusyNs.store(busy, relaxed);
        }
    }
    lastNs.store(now, relaxed);
    callbackCount.store(count + 1, relaxed);
}

std::uint64_t ProcessingLoadMonitor::countOverBudget() const noexcept
{
    std::uint64_t n = 0;
    for (std::size_t i = 0; i < ringSize; ++i)
        if (results[i].overBudget.load(relaxed))
            ++n;
    return n;
}
