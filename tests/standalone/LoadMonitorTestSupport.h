#pragma once

#include "standalone/ProcessingLoadMonitor.h"

#include <cmath>
#include <cstdint>

namespace loadtest
{
// A clock the test moves by hand.
struct ManualClock
{
    static inline std::int64_t now = 0;
    static std::int64_t read() { return now; }
};

// Drives callbacks of a device at the given figures on the manual clock, from
// its present time on: one starts each period, or when the previous one ends if that is later, and is
// busy for `busyFraction` of a period.
class DeviceSimulation
{
public:
    DeviceSimulation(ProcessingLoadMonitor& m, double sampleRate, double bufferSize)
        : monitor(m), periodNs(bufferSize / sampleRate * 1.0e9), start(ManualClock::now)
    {
    }

    void run(std::uint64_t callbacks, double busyFraction)
    {
        for (std::uint64_t i = 0; i < callbacks; ++i)
        {
            const auto due = start + static_cast<std::int64_t>(std::llround(nextPeriod * periodNs));
            ManualClock::now = due > ManualClock::now ? due : ManualClock::now;
            monitor.beginCallback();
            ManualClock::now += static_cast<std::int64_t>(std::llround(busyFraction * periodNs));
            monitor.endCallback();
            ++nextPeriod;
        }
    }

    ProcessingLoadMonitor& monitor;
    double periodNs;
    std::int64_t start;
    double nextPeriod = 1.0;
};
} // namespace loadtest
