#pragma once

#include <atomic>
#include <cstddef>
#include <cstdint>
#include <memory>

// One measuring window. Written by the audio thread, read by the message
// thread; each field is a relaxed atomic, the reader only counts flags.
struct WindowResult
{
    std::atomic<bool> overBudget { false };
    std::atomic<std::int64_t> busyNs { 0 };
    std::atomic<std::int64_t> idleNs { 0 };
    std::atomic<std::int64_t> totalNs { 0 };

    void store(std::int64_t busy, std::int64_t idle, std::int64_t budget) noexcept;
    void clear() noexcept;
};

// Times the audio callbacks and records, window after window of about 100 ms,
// whether the callbacks took longer than the device's pace allows.
//
// beginCallback/endCallback run on the audio thread and never wait: a reset or
// new parameters from the message thread are published lock-free and taken up
// by the next beginCallback. Everything the audio thread keeps is its own or a
// relaxed atomic, so the message thread may read any of it at any time.
class ProcessingLoadMonitor
{
public:
    // Nanoseconds of a monotonic clock.
    using Clock = std::int64_t (*)();
    static std::int64_t steadyClockNs() noexcept;

    // What one set of device figures gives.
    struct Parameters
    {
        std::uint64_t sampleRate = 0;
        std::uint64_t bufferSize = 0;
        double period = 0.0;
        double windowSeconds = 0.0;
        std::uint64_t callbacksPerWindow = 0;
        double tolerance = 0.0;
        std::int64_t budgetNs = 0;
        std::uint64_t warmUpCallbacks = 0;
        // 0 for figures that give no sensible window (a rate or buffer of 0,
        // values whose window would not fit the counters): nothing is measured.
        // A whole word, so that the record copies as words without padding.
        std::uint64_t measures = 0;
    };

    static Parameters computeParameters(std::uint64_t sampleRate, std::uint64_t bufferSize, double tolerance,
                                        std::int64_t windowMs, std::int64_t warmUpMs) noexcept;

    static constexpr std::uint64_t threshold = 4;
    static constexpr std::size_t ringSize = 20;

    explicit ProcessingLoadMonitor(Clock clockToUse = &steadyClockNs);
    ~ProcessingLoadMonitor();

    // Message thread. New figures without restarting the measurement.
    void setParameters(std::uint64_t sampleRate, std::uint64_t bufferSize, double tolerance, std::int64_t windowMs,
                       std::int64_t warmUpMs) noexcept;
    // Message thread. New figures, the results cleared, warm-up from the next callback on.
    void reset(std::uint64_t sampleRate, std::uint64_t bufferSize, double tolerance, std::int64_t windowMs,
               std::int64_t warmUpMs) noexcept;

    // Audio thread, around each callback's processing.
    void beginCallback() noexcept;
    void endCallback() noexcept;

    // Times one callback as long as it lives.
    class CallbackTimer
    {
    public:
        explicit CallbackTimer(ProcessingLoadMonitor& m) noexcept : monitor(m) { monitor.beginCallback(); }
        ~CallbackTimer() { monitor.endCallback(); }

    private:
        ProcessingLoadMonitor& monitor;
    };

    // The figures of the last reset or setParameters, as the message thread asked for them.
    const Parameters& getRequestedParameters() const noexcept { return requested; }
    // Over-budget flags among all ringSize slots.
    std::uint64_t countOverBudget() const noexcept;
    const WindowResult& getResult(std::size_t slot) const noexcept { return results[slot % ringSize]; }

    std::uint64_t getCallbackCount() const noexcept { return callbackCount.load(std::memory_order_relaxed); }
    std::uint64_t getRingIndex() const noexcept { return ringIndex.load(std::memory_order_relaxed); }
    bool hasStarted() const noexcept { return started.load(std::memory_order_relaxed); }

private:
    static constexpr std::size_t parameterWords = sizeof(Parameters) / sizeof(std::uint64_t);

    void publish(const Parameters& parameters, bool restart) noexcept;
    bool takeUpPublished() noexcept;
    void clearResults() noexcept;
    void freeResults() noexcept;

    Clock clock;

    // Message thread only.
    Parameters requested;

    // Published parameters: a sequence count, odd while the message thread
    // writes the words, and the words themselves as atomics.
    std::atomic<std::uint64_t> publishedSequence { 0 };
    std::atomic<std::uint64_t> publishedWords[parameterWords] {};
    std::atomic<std::uint64_t> resetCount { 0 };

    // Audio thread only: what it took up last and the figures it measures with.
    std::uint64_t takenSequence = 0;
    std::uint64_t takenResetCount = 0;
    std::uint64_t callbacksPerWindow = 0;
    std::int64_t budgetNs = 0;
    std::uint64_t warmUpCallbacks = 0;
    bool measures = false;

    std::atomic<bool> started { false };
    std::atomic<std::uint64_t> callbackCount { 0 };
    std::atomic<std::uint64_t> ringIndex { 0 };
    std::unique_ptr<WindowResult[]> results;
    std::atomic<std::int64_t> windowBusyNs { 0 };
    std::atomic<std::int64_t> windowIdleNs { 0 };
    std::atomic<std::int64_t> lastNs { 0 };

    ProcessingLoadMonitor(const ProcessingLoadMonitor&) = delete;
    ProcessingLoadMonitor& operator=(const ProcessingLoadMonitor&) = delete;
};
