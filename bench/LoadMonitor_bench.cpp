#include "standalone/ProcessingLoadMonitor.h"

#include <benchmark/benchmark.h>

#include <chrono>

// The reference: the two clock readings that timing a callback cannot avoid.
static void BM_SteadyClockPair(benchmark::State& state)
{
    for (auto _ : state)
    {
        benchmark::DoNotOptimize(std::chrono::steady_clock::now());
        benchmark::DoNotOptimize(std::chrono::steady_clock::now());
    }
}
BENCHMARK(BM_SteadyClockPair);

// One callback's timing steps, at the figures of a 48 kHz device with
// 256-sample buffers, measuring (past the warm-up) and closing a window every
// 19 callbacks.
static void BM_LoadMonitorCallback(benchmark::State& state)
{
    ProcessingLoadMonitor monitor;
    monitor.reset(48000, 256, 1.01, 100, 0);
    for (auto _ : state)
    {
        monitor.beginCallback();
        monitor.endCallback();
    }
    benchmark::DoNotOptimize(monitor.countOverBudget());
}
BENCHMARK(BM_LoadMonitorCallback);
