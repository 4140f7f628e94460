// processBlock at 48 kHz on voiced input, per voice, quality 0..5 and block
// size 64..512: the real worst case, with every timed hop through the lag
// search. Counters:
//   rtf     real-time factor: CPU seconds per second of audio
//   per_fft rtf over the CPU time of one bare 8192-point real FFT in the
//           fastest layout (interleaved bins, measured plan) timed just
//           before, in the same run: the machine-independent figure
//   voiced  share of timed blocks whose last hop the detector accepted; the
//           benchmark fails below 0.95
// Pin it to one core: taskset -c 2 ./tessivox-bench --benchmark_filter=ProcessBlock

#include "dsp/VoiceEngine.h"
#include "params/ParameterTable.h"
#include "processor/OrvendaleAudioProcessor.h"
#include "sig/Fft.h"
#include "support/SyntheticVoice.h"

#include <benchmark/benchmark.h>
#include <juce_audio_formats/juce_audio_formats.h>
#include <juce_gui_basics/juce_gui_basics.h>

#include <chrono>
#include <ctime>
#include <map>
#include <thread>
#include <vector>

namespace
{
constexpr double benchRate = 48000.0;

std::vector<float> syntheticVoice(double f0)
{
    synthetic::Voice v;
    v.f0 = f0;
    v.sampleRate = benchRate;
    v.length = static_cast<int>(benchRate) * 2;
    return synthetic::makeVoice(v);
}

// espeak-ng's vowels show 15 to 30 spectral peaks, above the default limit
// of 10: speech is timed with the limit a user would set for such a voice.
constexpr int speechPeakLimit = 40;

// The voiced stretches of a recording, as the engine's detector sees them,
// joined with short cross-fades: speech whose every hop goes through the lag
// search, as far as speech allows.
std::vector<float> voicedStretches(const std::vector<float>& x)
{
    constexpr int hop = 256, trim = 3, shortest = 24, fade = 64;
    PitchDetector detector(10, 2, static_cast<int>(benchRate), { 50.0f, 800.0f });
    detector.peakCountLimit = speechPeakLimit;
    AlignedBuffer<float> block(hop);
    std::vector<bool> voiced;
    for (size_t p = 0; p + hop <= x.size(); p += hop)
    {
        std::copy(x.begin() + static_cast<long>(p), x.begin() + static_cast<long>(p + hop), block.data);
        detector.process(block, hop);
        voiced.push_back(detector.unvoiced == 0 && detector.levelDecibels.load() > -50.0f);
    }
    std::vector<float> out;
    for (size_t i = 0; i < voiced.size();)
    {
        size_t j = i;
        while (j < voiced.size() && voiced[j])
            ++j;
        if (j - i >= static_cast<size_t>(shortest))
        {
            // A hop's verdict covers the detector's window, which ends at the hop.
            const size_t begin = (i + trim) * hop, end = (j - trim) * hop;
            const size_t join = out.size();
            out.insert(out.end(), x.begin() + static_cast<long>(begin), x.begin() + static_cast<long>(end));
            for (int k = 0; k < fade && join > static_cast<size_t>(fade); ++k)
            {
                const float t = static_cast<float>(k) / fade;
                out[join + static_cast<size_t>(k)] *= t;
                out[join - static_cast<size_t>(fade - k)] *= 1.0f - t;
            }
        }
        i = j + 1;
    }
    return out;
}

std::vector<float> speech()
{
#ifdef TESSIVOX_BENCH_SPEECH
    juce::AudioFormatManager formats;
    formats.registerBasicFormats();
    std::unique_ptr<juce::AudioFormatReader> reader(formats.createReaderFor(juce::File(TESSIVOX_BENCH_SPEECH)));
    if (reader == nullptr || reader->sampleRate != benchRate)
        return {};
    juce::AudioBuffer<float> buffer(1, static_cast<int>(reader->lengthInSamples));
    reader->read(&buffer, 0, buffer.getNumSamples(), 0, true, false);
    // espeak-ng speaks softly: bring its peak to -6 dB.
    buffer.applyGain(0.5f / std::max(buffer.getMagnitude(0, buffer.getNumSamples()), 1e-6f));
    return voicedStretches(
        std::vector<float>(buffer.getReadPointer(0), buffer.getReadPointer(0) + buffer.getNumSamples()));
#else
    return {};
#endif
}

const std::vector<float>& signalFor(int index)
{
    static const std::vector<float> signals[] = { syntheticVoice(120.0), syntheticVoice(220.0), speech() };
    return signals[index];
}

const char* const signalNames[] = { "voice120", "voice220", "speech" };

double threadSeconds()
{
    timespec t {};
    clock_gettime(CLOCK_THREAD_CPUTIME_ID, &t);
    return static_cast<double>(t.tv_sec) + 1e-9 * static_cast<double>(t.tv_nsec);
}

// CPU seconds of one forward 8192-point real FFT with the measured plan, the
// reference that every figure is quoted against.
double bareFftSeconds()
{
    constexpr int order = 13, size = 1 << order;
    sig::RealFft::measurePlans(order);
    sig::RealFft fft(order);
    for (int i = 0; i < size; ++i)
        fft.input()[i] = std::sin(0.01f * static_cast<float>(i));
    for (int i = 0; i < 200; ++i)
        fft.execute(); // warm the caches
    constexpr int runs = 4000;
    const double start = threadSeconds();
    for (int i = 0; i < runs; ++i)
    {
        fft.execute();
        benchmark::DoNotOptimize(fft.bins());
    }
    return (threadSeconds() - start) / runs;
}

void waitForCurveTable(OrvendaleAudioProcessor& processor)
{
    auto& table = processor.waveShaper->getPImpl().table;
    for (int i = 0; i < 5000 && !table.idle.load(); ++i)
        std::this_thread::sleep_for(std::chrono::milliseconds(1));
}

void BM_ProcessBlock(benchmark::State& state)
{
    juce::ScopedJuceInitialiser_GUI juceRuntime;
    const int signalIndex = static_cast<int>(state.range(0));
    const int quality = static_cast<int>(state.range(1));
    const int block = static_cast<int>(state.range(2));
    const auto& signal = signalFor(signalIndex);
    if (signal.size() < static_cast<size_t>(benchRate) / 2)
    {
        state.SkipWithError("no speech: espeak-ng and sox make it at build time");
        return;
    }
    state.SetLabel(std::string(signalNames[signalIndex]) + " " + std::to_string(signal.size() / 48) + " ms");

    OrvendaleAudioProcessor processor;
    processor.invisibleValueTree.getChildWithName(newQualityTreeSpec.id).setProperty(param, quality, nullptr);
    if (signalIndex == 2)
        processor.invisibleValueTree.getChildWithName(zerocrossThresholdTreeSpec.id)
            .setProperty(param, speechPeakLimit, nullptr);
    processor.setPlayConfigDetails(2, 2, benchRate, block);
    processor.prepareToPlay(benchRate, block);
    waitForCurveTable(processor);
    const auto& detector = processor.engine->detector;

    juce::AudioBuffer<float> buffer(2, block);
    juce::MidiBuffer midi;
    size_t position = 0;
    auto feed = [&] {
        if (position + static_cast<size_t>(block) > signal.size())
            position = 0;
        buffer.copyFrom(0, 0, signal.data() + position, block);
        buffer.copyFrom(1, 0, signal.data() + position, block);
        position += static_cast<size_t>(block);
    };
    // Fill the detector's and the shifter's histories before timing.
    for (int i = 0; i * block < static_cast<int>(benchRate) / 2; ++i)
    {
        feed();
        processor.processBlock(buffer, midi);
    }

    const double fft = bareFftSeconds();
    long voiced = 0, blocks = 0;
    for (auto _ : state)
    {
        feed(); // two copies of a block: noise beside the engine
        processor.processBlock(buffer, midi);
        benchmark::DoNotOptimize(buffer.getReadPointer(0));
        voiced += detector.unvoiced == 0 ? 1 : 0;
        ++blocks;
    }
    const double voicedShare = blocks > 0 ? static_cast<double>(voiced) / static_cast<double>(blocks) : 0.0;
    state.counters["voiced"] = voicedShare;
    state.counters["rtf"] = benchmark::Counter(block / benchRate, benchmark::Counter::kIsIterationInvariantRate
                                                                      | benchmark::Counter::kInvert);
    state.counters["per_fft"] = benchmark::Counter(block / benchRate * fft, benchmark::Counter::kIsIterationInvariantRate
                                                                               | benchmark::Counter::kInvert);
    state.counters["fft_us"] = fft * 1e6;
    state.counters["measured"] = detector.longSpectrum.fft.isMeasured() && detector.lagFft.isMeasured() ? 1 : 0;
    // The library first probes with a few iterations; judge a second or more.
    if (static_cast<double>(blocks) * block >= benchRate && voicedShare < 0.95)
        state.SkipWithError(("only " + std::to_string(voicedShare) + " of the timed blocks were voiced").c_str());
}

void engineArguments(benchmark::internal::Benchmark* b)
{
    for (int signal = 0; signal < 3; ++signal)
        for (int quality = 0; quality <= 5; ++quality)
            for (const int block : { 64, 128, 256, 512 })
                b->Args({ signal, quality, block });
}
} // namespace

BENCHMARK(BM_ProcessBlock)->Apply(engineArguments)->ArgNames({ "signal", "quality", "block" })->Unit(benchmark::kMicrosecond);
