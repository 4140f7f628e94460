#pragma once

#include "auxkit/AlignedBuffer.h"
#include "auxkit/WaveShaper.h"
#include "dsp/EngineSettings.h"
#include "dsp/LinearResampler.h"
#include "dsp/PitchDetector.h"
#include "dsp/PsolaShifter.h"
#include "dsp/Upsampler.h"

#include <atomic>

// Shifts pitch and formants of channel 0 hop by hop: f0 estimate, up-sampling,
// formant factor from the curve at the hop's log-f0 position, PSOLA at the
// oversampled rate, linear resampling back to the hop length.
//
// Built and destroyed on the message thread, run on the audio thread, both
// under the processor's engineMutex. `f0`, `pitchFactor` and `formantFactor`
// are shared with the editor without a lock.
class VoiceEngine
{
public:
    VoiceEngine(const EngineSettings& settings, auxkit::WaveShaper<float>* shaper);

    // Builds the engine without touching the curve, so that it can be made
    // while another engine reads the curve's table; fitCurveTable() then
    // finishes it (with that other engine held off the table).
    struct CurveLeftAlone
    {
    };
    VoiceEngine(const EngineSettings& settings, auxkit::WaveShaper<float>* shaper, CurveLeftAlone);

    // Installs the linear table transform, resizes the curve's table for this
    // engine and queues its recomputation.
    void fitCurveTable();

    // Measures the transforms an engine of these settings uses, so that its
    // construction finds the fast plans at once. Slow the first time per
    // size (up to a few seconds): call it on the message thread before
    // taking the lock that the audio thread try-locks.
    static void measurePlans(const EngineSettings& settings);

    VoiceEngine(const VoiceEngine&) = delete;
    VoiceEngine& operator=(const VoiceEngine&) = delete;

    // Replaces the samples of every whole hop of n; the rest keep the input.
    // `in` and `out` may be the same buffer.
    void process(const float* in, float* out, int n);

    // The curve position of an f0: its place on the log axis, clamped to 0..1.
    float curvePosition(float frequency) const noexcept;

    const bool lowLatency;
    const int fftOrder;
    const int tableOrder;
    const int upsamplingStages;
    const int fftSize;
    const int tableSize;
    const int oversampling;
    const int hopSize;
    const float sampleRate;
    const float minF0, maxF0;
    const float logMinF0, logMaxF0;
    float pitchRange[2];
    float formantRange[2];
    std::atomic<float> pitchFactor;
    std::atomic<float> formantFactor;
    std::atomic<float> f0;

    AlignedBuffer<float> hopBuffer;
    AlignedBuffer<float> oversampledBuffer;
    AlignedBuffer<float> psolaBuffer;
    LinearResampler resampler;
    PsolaShifter shifter;
    PitchDetector detector;
    Upsampler upsampler;
    auxkit::WaveShaper<float>* const shaper;

private:
    float curveValue(float x) const;
    void resampleToHop(int length);
};
