#include "processor/OrvendaleAudioProcessor.h"

#include "dsp/RingBuffer.h"
#include "dsp/VoiceEngine.h"
#include "params/ParameterTable.h"
#include "processor/EngineRebuildParts.h"
#include "processor/EngineSettings.h"
#include "processor/FftPlanFile.h"
#include "sig/Fft.h"
#include "sig/VectorOps.h"

#include <algorithm>
#include <cmath>

OrvendaleAudioProcessor::BuiltSettings OrvendaleAudioProcessor::currentSettings()
{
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

    BuiltSettings built;
    built.engine = makeEngineSettings(parameters, invisibleValueTree, blockSize, sampleRate);
    built.peakCountLimit = readSetting(invisibleValueTree, zerocrossThresholdTreeSpec);
    built.gateDecibels = readSetting(invisibleValueTree, noisegateThresholdTreeSpec);
    return built;
}

void OrvendaleAudioProcessor::rebuildEngine() { replaceEngine(currentSettings(), true); }

bool OrvendaleAudioProcessor::rebuildEngineIfChanged()
{
    auto wanted = currentSettings();
    if (engine != nullptr && builtSettings != nullptr && wanted.buildsTheSameAs(*builtSettings))
        return false;
    replaceEngine(wanted, true);
    return true;
}

void OrvendaleAudioProcessor::replaceEngine(const BuiltSettings& built, bool fadeFromRunning)
{
    // The listeners only touch message-thread state, so the audio path keeps
    // running the engine while they work.
    for (auto* listener : listeners)
        listener->beforeEngineRebuild();

    if (const auto* gain = parameters.getRawParameterValue(juce::String(gainSpec.id)))
        gainDecibels.store(gain->load(std::memory_order_relaxed), std::memory_order_relaxed);

    const auto& settings = built.engine;
    // Built with the plans at hand (measured ones when an earlier run or
    // measurement left them, estimated ones otherwise): nothing here measures.
    auto fresh = std::make_unique<VoiceEngine>(settings, waveShaper.get(), VoiceEngine::CurveLeftAlone {});
    fresh->detector.peakCountLimit = built.peakCountLimit;
    fresh->detector.gateDecibels = built.gateDecibels;

    const int octave = sampleRateOctave(static_cast<int>(settings.sampleRate));
    const size_t capacity = size_t { 1 } << std::min(octave + 11, 14);
    auto freshBuffer = std::make_unique<AlignedBuffer<float>>(capacity);
    auto freshRing = std::make_unique<RingBuffer>(capacity);

    // A fade needs the old engine on the same rate and block size; after a
    // device restart its histories are stale anyway.
    const bool fade = fadeFromRunning && engine != nullptr && builtSettings != nullptr
                      && builtSettings->engine.sampleRate == settings.sampleRate
                      && builtSettings->engine.blockSize == settings.blockSize && settings.blockSize > 0;
    std::unique_ptr<AlignedBuffer<float>> freshFadeBuffer;
    if (fade)
    {
        freshFadeBuffer = std::make_unique<AlignedBuffer<float>>(static_cast<size_t>(settings.blockSize));
        // The analyzers keep their history across the swap.
        analyzerRing->read(freshBuffer->data, capacity);
        freshRing->write(freshBuffer->data, capacity);
    }

    std::unique_ptr<VoiceEngine> displaced, displacedOutgoing;
    std::unique_ptr<AlignedBuffer<float>> displacedBuffer, displacedFadeBuffer;
    std::unique_ptr<RingBuffer> displacedRing;
    {
        std::lock_guard<std::mutex> lock(engineMutex);
        fresh->fitCurveTable();
        // A fade still running is cut short: the newer engine is what the
        // next one fades from.
        displacedOutgoing = std::move(outgoingEngine);
        if (fade)
            outgoingEngine = std::move(engine);
        else
            displaced = std::move(engine);
        engine = std::move(fresh);

        // The new engine's histories fill from the live input: its output
        // is held back that long (the longest analysis window and the
        // shifter's delay), then faded in over 10 ms.
        fadeHold = (1 << std::min(settings.fftOrder + 1, 14)) + (1 << settings.fftOrder);
        fadeLength = std::max(1, static_cast<int>(settings.sampleRate / 100.0f));
        fadePosition = 0;
        fadeDone.store(!fade, std::memory_order_relaxed);
        displacedFadeBuffer = std::move(fadeBuffer);
        fadeBuffer = std::move(freshFadeBuffer);

        displacedBuffer = std::move(analyzerBuffer);
        displacedRing = std::move(analyzerRing);
        analyzerBuffer = std::move(freshBuffer);
        analyzerRing = std::move(freshRing);
    }
    builtSettings = std::make_unique<BuiltSettings>(built);
    displaced.reset();
    displacedOutgoing.reset();

    for (auto* listener : listeners)
        listener->afterEngineRebuild();

    if (housekeeping == nullptr)
        housekeeping = std::make_unique<Housekeeping>(*this);
    housekeeping->schedule(planFile != juce::File());
}

void OrvendaleAudioProcessor::runEngine(float* x, int n)
{
    VoiceEngine* old = outgoingEngine.get();
    if (old == nullptr || fadeDone.load(std::memory_order_relaxed))
    {
        engine->process(x, x, n);
        return;
    }
    if (fadeBuffer == nullptr || static_cast<size_t>(n) > fadeBuffer->size)
    {
        // A block larger than the device announced: no room to run both.
        fadeDone.store(true, std::memory_order_relaxed);
        engine->process(x, x, n);
        return;
    }

    float* before = fadeBuffer->data;
    sig::copy(x, before, n);
    old->process(before, before, n);
    engine->process(x, x, n);

    const float step = 1.0f / static_cast<float>(fadeLength + 1);
    for (int i = 0; i < n; ++i)
    {
        const int position = fadePosition + i - fadeHold;
        const float w = position < 0 ? 0.0f : std::min(1.0f, static_cast<float>(position + 1) * step);
        x[i] = before[i] + w * (x[i] - before[i]);
    }
    fadePosition += n;
    if (fadePosition >= fadeHold + fadeLength)
        fadeDone.store(true, std::memory_order_relaxed);
}

void OrvendaleAudioProcessor::releaseOutgoingEngine()
{
    std::unique_ptr<VoiceEngine> finished;
    {
        std::lock_guard<std::mutex> lock(engineMutex);
        finished = std::move(outgoingEngine);
    }
}

void OrvendaleAudioProcessor::measureEnginePlans()
{
    if (engine == nullptr || builtSettings == nullptr)
        return;
    const int before = sig::plansMeasured();
    VoiceEngine::measurePlans(builtSettings->engine);
    if (sig::plansMeasured() == before)
        return;
    if (planFile != juce::File())
        saveFftPlans(planFile);
    // The same engine again, now on the measured plans.
    const BuiltSettings same = *builtSettings;
    replaceEngine(same, true);
}
