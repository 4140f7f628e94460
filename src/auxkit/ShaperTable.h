#pragma once

#include "auxkit/AlignedBuffer.h"

#include <boost/asio/io_context.hpp>

#include <atomic>
#include <cstddef>
#include <mutex>
#include <thread>

namespace auxkit
{
template <typename T>
class WaveShaper;
}

// Sampled copy of the curve, so the audio thread can read it without the
// curve's mutex. Jobs that recompute index ranges run in order on a worker
// thread that exists only while there is work.
//
// Entry i holds 1 - transform(evaluate(i / (n - 1))), n = entries.size.
//
// Threads: post, resize and destruction on the message thread; the jobs on
// the worker; lookup and the reads of `idle` on the audio thread. The audio
// thread may read the table only after it saw `idle` true (acquire), and
// never while resize runs (the engine rebuild excludes it).
class ShaperTable
{
public:
    ShaperTable();
    ~ShaperTable();

    ShaperTable(const ShaperTable&) = delete;
    ShaperTable& operator=(const ShaperTable&) = delete;

    // Queues the recomputation of entries lo..hi (both included) and starts
    // a worker when none runs. Message thread only. Throws std::system_error
    // when no thread can be started; the job then stays queued.
    void post(size_t lo, size_t hi, const auxkit::WaveShaper<float>& curve);

    // Body of a job: recomputes lo..hi, clamped to the current table, and
    // stops early once `cancel` is set.
    void computeRange(size_t lo, size_t hi, const auxkit::WaveShaper<float>& curve);

    // Linear interpolation at x; x outside 0..1 (NaN too) reads an end entry.
    // Lock-free and allocation-free.
    float lookup(float x) const noexcept;

    // Cancels and joins the worker, then replaces the table by `count`
    // zeroed entries (at least 2). The owner queues the new computation.
    // The caller must not hold the curve's mutex (the worker may be waiting
    // for it) and must keep the audio thread away from the table meanwhile.
    void resize(size_t count);

    // Sets `cancel` and joins the worker; `idle` stays false afterwards.
    void stopWorker();

    // Entries are shared with a worker that may be rewriting them; each one
    // is read and written as a whole word.
    float readEntry(size_t index) const noexcept { return entryAt(index).load(std::memory_order_relaxed); }
    void writeEntry(size_t index, float value) noexcept { entryAt(index).store(value, std::memory_order_relaxed); }

    std::atomic<bool> idle { true };
    std::atomic<bool> cancel { false };
    size_t size = 1024;
    AlignedBuffer<float> entries;
    boost::asio::io_context jobs;
    std::thread worker;
    // Jobs posted so far; message thread only. Lets an editor tell whether
    // a job may have run while it held a point.
    size_t postCount = 0;

private:
    static_assert(sizeof(std::atomic<float>) == sizeof(float) && alignof(std::atomic<float>) == alignof(float),
                  "table entries are accessed in place as atomics");

    std::atomic<float>& entryAt(size_t index) const noexcept
    {
        return *reinterpret_cast<std::atomic<float>*>(entries.data + index);
    }

    void workerMain();

    // Makes "queue a job / find it idle" and "find the queue empty / go idle"
    // one step each, so no job can be posted into a worker that is leaving.
    // Never taken by the audio thread.
    std::mutex queueMutex;
    size_t queuedJobs = 0;
};
