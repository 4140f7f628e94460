#include "processor/OrvendaleAudioProcessor.h"

#include "dsp/RingBuffer.h"
#include "dsp/VoiceEngine.h"
#include "params/ParameterTable.h"
#include "processor/EngineSettings.h"

#include <algorithm>
#include <cmath>

void OrvendaleAudioProcessor::rebuildEngine()
{
    for (auto* listener : listeners)
    {
        std::lock_guard<std::mutex> lock(engineMutex);
        listener->beforeEngineRebuild();
    }

    if (const auto* gain = parameters.getRawParameterValue(juce::String(gainSpec.id)))
        gainDecibels.store(gain->load(std::memory_order_relaxed), std::memory_order_relaxed);

    // Every kernel divides by the rate, and the shifter counts the rate
    // times up to 16x oversampling in an int. Before the host has given a
    // rate (or for a nonsensical one) build for a common rate, so the
    // listeners always find an engine; the next prepareToPlay brings the
    // real one.
    constexpr double fallbackSampleRate = 48000.0;
    constexpr double highestSampleRate = 67108864.0; // 2^26
    const double hostRate = getSampleRate();
    const bool usable = std::isfinite(hostRate) && hostRate >= 1.0 && hostRate <= highestSampleRate;
    const double sampleRate = usable ? hostRate : fallbackSampleRate;

    // Measuring the engine's FFT plans takes long the first time; done here,
    // while the running engine keeps working, the construction under the
    // lock finds them ready.
    const auto settings = makeEngineSettings(parameters, invisibleValueTree, blockSize, sampleRate);
    VoiceEngine::measurePlans(settings);

    {
        std::lock_guard<std::mutex> lock(engineMutex);
        auto fresh = std::make_unique<VoiceEngine>(settings, waveShaper.get());
        engine = std::move(fresh);
        engine->detector.peakCountLimit = readSetting(invisibleValueTree, zerocrossThresholdTreeSpec);
        engine->detector.gateDecibels = readSetting(invisibleValueTree, noisegateThresholdTreeSpec);

        const int octave = sampleRateOctave(static_cast<int>(sampleRate));
        const size_t capacity = size_t { 1 } << std::min(octave + 11, 14);
        analyzerBuffer = std::make_unique<AlignedBuffer<float>>(capacity);
        analyzerRing = std::make_unique<RingBuffer>(capacity);
    }

    for (auto* listener : listeners)
    {
        std::lock_guard<std::mutex> lock(engineMutex);
        listener->afterEngineRebuild();
    }
}
