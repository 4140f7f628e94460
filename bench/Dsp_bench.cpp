/*
 * Times the DSP parts alone: the complex and the real FFT, one hop of the pitch detector and one
 * hop of the pitch shifter. Each benchmark builds its objects and its input before the timed loop,
 * so the loop holds little beside the call it measures. The detector and the shifter read a
 * precomputed tone hop by hop and start again when the next hop no longer fits. Where measured
 * plans are wanted, they are asked for before the object that uses them is constructed.
 */
#include "auxkit/AlignedBuffer.h"
#include "dsp/PitchDetector.h"
#include "dsp/PowerSpectrum.h"
#include "dsp/PsolaShifter.h"
#include "sig/Fft.h"
#include "sig/VectorOps.h"

#include <benchmark/benchmark.h>

#include <cmath>
#include <vector>

namespace
{
// A voiced test tone: a harmonic series falling 12 dB per octave.
std::vector<float> voice(double f0, double rate, int length)
{
    std::vector<float> out(static_cast<size_t>(length));
    for (int i = 0; i < length; ++i)
    {
        double s = 0.0;
        // The harmonics stop below 6 kHz: at 196 Hz, k runs to 30 (5880 Hz), since 31 would give
        // 6076 Hz.
        for (int k = 1; k * f0 < 6000.0; ++k)
            s += std::sin(6.283185307179586 * k * f0 * i / rate + 0.3 * k) / (k * k);
        // The sum of 1/k² stays below 1.65, so the factor 0.3 keeps every sample within ±0.5.
        out[static_cast<size_t>(i)] = static_cast<float>(0.3 * s);
    }
    return out;
}

constexpr int engineOrder = 10; // 44.1 and 48 kHz
constexpr int fftOrder = 13;    // the detector's FFT: 8192 points
constexpr int fftSize = 1 << fftOrder;
} // namespace

static void BM_SplitFft8192(benchmark::State& state)
{
    AlignedBuffer<float> re(fftSize), im(fftSize);
    sig::SplitFft fft(fftOrder);
    for (int i = 0; i < fftSize; ++i)
        re.data[i] = std::sin(0.01f * static_cast<float>(i));
    for (auto _ : state)
    {
        fft.forward(re.data, im.data);
        sig::scale(re.data, 1.0f / fftSize, fftSize); // keep the values bounded
        benchmark::DoNotOptimize(re.data);
    }
}
BENCHMARK(BM_SplitFft8192);

static void BM_RealFft8192(benchmark::State& state)
{
    PowerSpectrum::measurePlans(fftOrder); // the plan the engine gets
    sig::RealFft fft(fftOrder);
    for (int i = 0; i < fftSize / 4; ++i) // a zero-padded window, as in the spectra
        fft.input()[i] = std::sin(0.01f * static_cast<float>(i));
    for (auto _ : state)
    {
        fft.execute();
        benchmark::DoNotOptimize(fft.bins());
    }
    // Shows 1 when the FFT runs on a measured plan; timings with different values here should not
    // be compared.
    state.counters["measured"] = fft.isMeasured() ? 1 : 0;
}
BENCHMARK(BM_RealFft8192);

// The transforms of one voiced detector hop before: two spectra and the lag
// function's inverse, inverse and forward, all complex; now two real FFTs
// and a few single bins of the short spectrum.
static void BM_FiveSplitFfts8192(benchmark::State& state)
{
    AlignedBuffer<float> re(fftSize), im(fftSize);
    sig::SplitFft fft(fftOrder);
    for (auto _ : state)
    {
        for (int i = 0; i < 2; ++i)
        {
            // A zero imaginary part makes the input real, as a signal frame is; the clearing is
            // part of the timed work.
            sig::zero(im.data, fftSize);
            fft.forward(re.data, im.data);
        }
        fft.inverse(re.data, im.data);
        fft.inverse(re.data, im.data);
        fft.forward(re.data, im.data);
        benchmark::DoNotOptimize(re.data);
    }
}
BENCHMARK(BM_FiveSplitFfts8192);

static void BM_PitchDetectorVoicedHop48k(benchmark::State& state)
{
    const int hop = 256;
    const std::vector<float> signal = voice(196.0, 48000.0, 48000);
    // Takes the same order and second argument as the constructor below, so that the plans match
    // the detector's sizes.
    PitchDetector::measurePlans(engineOrder, 2);
    PitchDetector detector(engineOrder, 2, 48000, { 50.0f, 800.0f });
    detector.peakCountLimit = 10;
    AlignedBuffer<float> block(hop);
    size_t position = 0;
    long voiced = 0, hops = 0;
    for (auto _ : state)
    {
        // One second holds 187 whole hops (47872 samples). The restart falls inside a period of
        // the tone, so the wave jumps there once per pass.
        if (position + hop > signal.size())
            position = 0;
        std::copy(signal.begin() + static_cast<long>(position), signal.begin() + static_cast<long>(position) + hop,
                  block.data);
        position += hop;
        benchmark::DoNotOptimize(detector.process(block, hop));
        // The flag is read right after process, so it is this hop's verdict.
        voiced += detector.unvoiced == 0 ? 1 : 0;
        ++hops;
    }
    // A share well below 1 means the figure also covers hops judged unvoiced.
    state.counters["voiced"] = hops > 0 ? static_cast<double>(voiced) / static_cast<double>(hops) : 0.0;
}
BENCHMARK(BM_PitchDetectorVoicedHop48k);

// 48 kHz at the highest quality: 16-sample hops, 16x oversampling.
static void BM_PsolaShifterHop16x(benchmark::State& state)
{
    const bool lowLatency = state.range(0) != 0;
    const int factor = 16;
    // The hop is 256 samples at 768 kHz, the same third of a millisecond as 16 samples at 48 kHz.
    const int hop = 16 * factor;
    const int rate = 48000 * factor;
    const std::vector<float> signal = voice(196.0, rate, rate / 4);
    PsolaShifter shifter(hop, lowLatency ? 0 : 1024 * factor / 2, rate, { 0.5f, 2.0f }, { 0.5f, 2.0f },
                         { 50.0f, 800.0f }, lowLatency);
    // Both differ from 1, so neither control is left neutral, and both lie inside the 0.5 to 2
    // ranges given above.
    shifter.pitchRatio = 1.3f;
    shifter.stretch = 1.1f;
    AlignedBuffer<float> in(hop), out(static_cast<size_t>(2 * hop));
    size_t position = 0;
    for (auto _ : state)
    {
        if (position + hop > signal.size())
            position = 0;
        std::copy(signal.begin() + static_cast<long>(position), signal.begin() + static_cast<long>(position) + hop,
                  in.data);
        position += hop;
        int length = 0;
        // The pitch is passed in as the tone's known 196 Hz, so no detector runs in the loop.
        shifter.process(in, 196.0f, out, length);
        benchmark::DoNotOptimize(out.data);
    }
}
BENCHMARK(BM_PsolaShifterHop16x)->Arg(0)->Arg(1);
