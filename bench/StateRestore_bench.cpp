// Restoring and writing processor states on the message thread: states with
// many curve nodes, and the bad blocks a load must refuse quickly (deep
// nesting, malformed text). Times are per restore into one processor.

#include "processor/OrvendaleAudioProcessor.h"
#include "support/StateFixtures.h"

#include <benchmark/benchmark.h>
#include <juce_gui_basics/juce_gui_basics.h>

#include <vector>

namespace
{
std::vector<CurveNodeData> manyNodes(int count)
{
    std::vector<CurveNodeData> nodes;
    for (int i = 0; i < count; ++i)
    {
        const float x = static_cast<float>(i) / static_cast<float>(count - 1);
        nodes.push_back({ false, true, true, x, 0.5f + 0.25f * (i % 2 == 0 ? 1.0f : -1.0f) * x, false, true, true,
                          0.3f, 0.7f });
    }
    return nodes;
}

// Written as text: the processor's own writer is quadratic in the nodes.
juce::MemoryBlock stateWithNodes(int count) { return statefixtures::stateWithCurveNodes(count); }

// The default state with its curve element nested inside `levels` wrappers.
juce::MemoryBlock deepState(int levels)
{
    OrvendaleAudioProcessor source;
    auto text = statefixtures::xmlTextOf(statefixtures::stateOf(source));
    const auto open = juce::String::repeatedString("<a>", levels);
    const auto close = juce::String::repeatedString("</a>", levels);
    const int curve = text.indexOf("<wave_shaper");
    text = text.substring(0, curve) + open + text.substring(curve).replace("</Tessivox>", close + "</Tessivox>");
    return statefixtures::makeBlock(text);
}

void restore(benchmark::State& state, const juce::MemoryBlock& block)
{
    OrvendaleAudioProcessor processor;
    for (auto _ : state)
        benchmark::DoNotOptimize(processor.restoreState(block.getData(), static_cast<int>(block.getSize())));
    state.counters["bytes"] = static_cast<double>(block.getSize());
}

void BM_RestoreCurveNodes(benchmark::State& state)
{
    const juce::ScopedJuceInitialiser_GUI juceRuntime;
    restore(state, stateWithNodes(static_cast<int>(state.range(0))));
}
BENCHMARK(BM_RestoreCurveNodes)->Arg(2)->Arg(1000)->Arg(3000)->Arg(10000)->Unit(benchmark::kMillisecond);

void BM_SaveCurveNodes(benchmark::State& state)
{
    const juce::ScopedJuceInitialiser_GUI juceRuntime;
    OrvendaleAudioProcessor processor;
    processor.waveShaper->setPoints(manyNodes(static_cast<int>(state.range(0))));
    for (auto _ : state)
        benchmark::DoNotOptimize(statefixtures::stateOf(processor));
}
BENCHMARK(BM_SaveCurveNodes)->Arg(2)->Arg(1000)->Arg(3000)->Unit(benchmark::kMillisecond);

void BM_RefuseDeepState(benchmark::State& state)
{
    const juce::ScopedJuceInitialiser_GUI juceRuntime;
    restore(state, deepState(static_cast<int>(state.range(0))));
}
BENCHMARK(BM_RefuseDeepState)->Arg(20000)->Arg(50000)->Unit(benchmark::kMillisecond);

void BM_RefuseMalformedState(benchmark::State& state)
{
    const juce::ScopedJuceInitialiser_GUI juceRuntime;
    const auto good = stateWithNodes(1000);
    restore(state, juce::MemoryBlock(good.getData(), good.getSize() / 2));
}
BENCHMARK(BM_RefuseMalformedState)->Unit(benchmark::kMillisecond);
} // namespace
