#include "auxkit/ShaperTable.h"

#include "auxkit/WaveShaper.h"

#include <boost/asio/post.hpp>

#include <algorithm>

ShaperTable::ShaperTable() : entries(size) {}

ShaperTable::~ShaperTable() { stopWorker(); }

void ShaperTable::post(size_t lo, size_t hi, const auxkit::WaveShaper<float>& curve)
{
    ++postCount;
    std::lock_guard<std::mutex> lock(queueMutex);
    ++queuedJobs;
#if defined(__GNUC__)
 #pragma GCC diagnostic push
 #pragma GCC diagnostic ignored "-Wzero-as-null-pointer-constant" // inside Asio's post
#endif
    boost::asio::post(jobs, [this, lo, hi, &curve] {
        computeRange(lo, hi, curve);
        std::lock_guard<std::mutex> done(queueMutex);
        --queuedJobs;
    });
#if defined(__GNUC__)
 #pragma GCC diagnostic pop
#endif

    if (idle.load(std::memory_order_acquire))
    {
        cancel.store(false, std::memory_order_relaxed);
        idle.store(false, std::memory_order_relaxed);
        // When this throws the job stays queued and the table not idle, so
        // the engine keeps evaluating the curve itself.
        std::thread next(&ShaperTable::workerMain, this);
        // The previous worker went idle under queueMutex and is only ending.
        if (worker.joinable())
            worker.join();
        worker = std::move(next);
    }
}

void ShaperTable::workerMain()
{
    for (;;)
    {
        jobs.run();

        std::lock_guard<std::mutex> lock(queueMutex);
        jobs.restart();
        // A job posted after run() found the queue empty is still counted
        // here; run again instead of leaving it behind.
        if (queuedJobs == 0)
        {
            idle.store(! cancel.load(std::memory_order_relaxed), std::memory_order_release);
            return;
        }
    }
}

void ShaperTable::computeRange(size_t lo, size_t hi, const auxkit::WaveShaper<float>& curve)
{
    const size_t n = entries.size;
    if (n < 2 || entries.data == nullptr)
        return;
    // A job queued for a larger table must not write past this one.
    hi = std::min(hi, n - 1);

    const auto& impl = curve.getPImpl();
    const float last = static_cast<float>(n - 1);
    for (size_t i = lo; i <= hi; ++i)
    {
        if (cancel.load(std::memory_order_relaxed))
            return;
        const float x = static_cast<float>(i) / last;
        const float y = curve.evaluate(x);
        const float v = impl.transform(y, impl.transformLow, impl.transformHigh);
        writeEntry(i, 1.0f - v);
    }
}

float ShaperTable::lookup(float x) const noexcept
{
    const size_t n = entries.size;
    if (n < 2 || entries.data == nullptr)
        return n == 1 && entries.data != nullptr ? readEntry(0) : 0.0f;

    // NaN lands on 0 with negative inputs.
    const float p = x > 0.0f ? std::min(x, 1.0f) : 0.0f;
    if (p == 1.0f)
        return readEntry(n - 1);

    const float b = static_cast<float>(n - 1) * p;
    // (n - 1) * p can round up to n - 1 for p just below 1.
    const size_t c = std::min(static_cast<size_t>(b), n - 2);
    const float f = b - static_cast<float>(c);
    return f * readEntry(c + 1) + (1.0f - f) * readEntry(c);
}

void ShaperTable::resize(size_t count)
{
    size = std::max<size_t>(count, 2);
    stopWorker();
    idle.store(true, std::memory_order_release);
    entries.reset(size);
}

void ShaperTable::stopWorker()
{
    cancel.store(true, std::memory_order_relaxed);
    if (worker.joinable())
        worker.join();
}
