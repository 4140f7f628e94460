// processBlock at 48 kHz, block 512, on a voiced signal, per quality 0..5.
// The "rtf" counter is the real-time factor: CPU seconds per second of audio.

#include "processor/OrvendaleAudioProcessor.h"
#include "params/ParameterTable.h"

#include <benchmark/benchmark.h>
#include <juce_gui_basics/juce_gui_basics.h>

#include <chrono>
#include <cmath>
#include <thread>
#include <vector>

namespace
{
constexpr double benchRate = 48000.0;
constexpr int benchBlock = 512;

// Two seconds of a vowel-like voice: a 140 Hz harmonic series with a slow
// vibrato, shaped by three formant peaks.
std::vector<float> voicedSignal()
{
    const int length = static_cast<int>(benchRate) * 2;
    std::vector<float> signal(static_cast<size_t>(length));
    const double formants[] = { 700.0, 1200.0, 2600.0 };
    double phase = 0.0;
    for (int i = 0; i < length; ++i)
    {
        const double t = i / benchRate;
        const double f0 = 140.0 * (1.0 + 0.02 * std::sin(2.0 * juce::MathConstants<double>::pi * 5.0 * t));
        phase += f0 / benchRate;
        double sample = 0.0;
        for (int k = 1; k * f0 < 4000.0; ++k)
        {
            double gain = 0.0;
            for (const double formant : formants)
                gain += 1.0 / (1.0 + std::pow((k * f0 - formant) / 150.0, 2.0));
            sample += gain / k * std::sin(2.0 * juce::MathConstants<double>::pi * k * phase);
        }
        signal[static_cast<size_t>(i)] = static_cast<float>(0.1 * sample);
    }
    return signal;
}

void waitForCurveTable(OrvendaleAudioProcessor& processor)
{
    if (processor.waveShaper == nullptr)
        return;
    auto& table = processor.waveShaper->getPImpl().table;
    for (int i = 0; i < 2000 && !table.idle.load(); ++i)
        std::this_thread::sleep_for(std::chrono::milliseconds(1));
}

void BM_ProcessBlock(benchmark::State& state)
{
    juce::ScopedJuceInitialiser_GUI juceRuntime;
    static const std::vector<float> signal = voicedSignal();

    OrvendaleAudioProcessor processor;
    processor.invisibleValueTree.getChildWithName(newQualityTreeSpec.id)
        .setProperty(param, static_cast<int>(state.range(0)), nullptr);
    processor.setPlayConfigDetails(2, 2, benchRate, benchBlock);
    processor.prepareToPlay(benchRate, benchBlock);
    waitForCurveTable(processor);

    juce::AudioBuffer<float> buffer(2, benchBlock);
    juce::MidiBuffer midi;
    size_t position = 0;
    for (auto _ : state)
    {
        if (position + benchBlock > signal.size())
            position = 0;
        buffer.copyFrom(0, 0, signal.data() + position, benchBlock);
        buffer.copyFrom(1, 0, signal.data() + position, benchBlock);
        position += benchBlock;
        processor.processBlock(buffer, midi);
        benchmark::DoNotOptimize(buffer.getReadPointer(0));
    }
    state.counters["rtf"] = benchmark::Counter(benchBlock / benchRate,
                                               benchmark::Counter::kIsIterationInvariantRate | benchmark::Counter::kInvert);
}
} // namespace

BENCHMARK(BM_ProcessBlock)->DenseRange(0, 5)->ArgName("quality")->Unit(benchmark::kMicrosecond);
