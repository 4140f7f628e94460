/*
 * Runs the hop chain and keeps its shifter, resampler and curve table consistent. The detected f0
 * picks a point on the curve, whose value becomes the formant factor; that factor sets the
 * shifter's stretch and so how many samples the resampler must bring back to one hop. Construction
 * sizes the buffers from the hop size, the oversampling and the top of the formant range, so later
 * factors must stay inside that range. The curve's table belongs to the shaper and is fitted in a
 * separate step.
 */
#include "dsp/VoiceEngine.h"

#include "auxkit/SIMDTransform.h"
#include "params/RatioMapping.h"

#include <algorithm>
#include <cmath>

namespace
{
// A hop size of zero or less becomes 1, since process() takes a remainder by it and advances its
// loop by it.
int hopOf(const EngineSettings& s) { return std::max(s.hopSize, 1); }

float clampFactor(float factor, const float (&range)[2])
{
    return std::clamp(factor, range[0], range[1]);
}

// A factor outside the range would make the shifter write past the buffers
// it sized; one that is not a number falls back to no change.
float initialFormantFactor(const EngineSettings& s)
{
    const float factor = std::isfinite(s.formantFactor) ? s.formantFactor : 1.0f;
    return clampFactor(factor, s.formantRange);
}
} // namespace

VoiceEngine::VoiceEngine(const EngineSettings& s, auxkit::WaveShaper<float>* curve)
    : VoiceEngine(s, curve, CurveLeftAlone {})
{
    fitCurveTable();
}

// Member order matters: tableSize comes from tableOrder, and the buffers from hopSize and
// oversampling. The table has four times the FFT's points, up to 2^14: order 10 gives 4096
// entries, order 13 gives 16384. With a hop of 256, a top formant factor of 2 and oversampling of
// 4, psolaBuffer holds 2048 samples.
VoiceEngine::VoiceEngine(const EngineSettings& s, auxkit::WaveShaper<float>* curve, CurveLeftAlone)
    : lowLatency(s.lowLatency),
      fftOrder(s.fftOrder),
      tableOrder(std::min(s.fftOrder + 2, 14)),
      upsamplingStages(s.upsamplingStages),
      fftSize(1 << s.fftOrder),
      tableSize(1 << tableOrder),
      oversampling(1 << s.upsamplingStages),
      hopSize(hopOf(s)),
      sampleRate(s.sampleRate),
      minF0(s.minF0),
      maxF0(s.maxF0),
      logMinF0(std::log10(s.minF0)),
      logMaxF0(std::max(std::log10(s.maxF0), std::log10(s.minF0))),
      pitchRange { s.pitchRange[0], s.pitchRange[1] },
      formantRange { s.formantRange[0], s.formantRange[1] },
      pitchFactor(s.pitchFactor),
      formantFactor(initialFormantFactor(s)),
      f0((s.minF0 + s.maxF0) * 0.5f),
      hopBuffer(static_cast<size_t>(hopSize)),
      oversampledBuffer(static_cast<size_t>(oversampling) * static_cast<size_t>(hopSize)),
      psolaBuffer(static_cast<size_t>(std::ceil(static_cast<float>(hopSize) * s.formantRange[1]))
                  * static_cast<size_t>(oversampling)),
      resampler(hopSize),
      shifter(oversampling * hopSize,
              lowLatency ? 0 : fftSize * oversampling / 2,
              static_cast<int>(s.sampleRate) * oversampling,
              { s.formantRange[0], s.formantRange[1] },
              { s.pitchRange[0], s.pitchRange[1] },
              { s.minF0, s.maxF0 },
              lowLatency),
      detector(s.fftOrder, s.fftOrderExtra, static_cast<int>(s.sampleRate), { s.minF0, s.maxF0 }),
      upsampler(hopSize, s.upsamplingStages, s.sampleRate),
      shaper(curve)
{
    const float factor = formantFactor.load(std::memory_order_relaxed);
    // The product of pitchRatio and stretch is the pitch factor: for pitch 1.5 and formant 1.2 the
    // ratio is 1.25.
    shifter.pitchRatio = pitchFactor.load(std::memory_order_relaxed) / factor;
    shifter.stretch = factor;
}

void VoiceEngine::fitCurveTable()
{
    if (shaper == nullptr)
        return;
    auto& curveState = shaper->getPImpl();
    // Already fitted by an engine of the same table size: the table holds
    // what a recomputation would write, so the running engine keeps reading it.
    const auto wanted = static_cast<size_t>(tableSize);
    if (curveState.simdTransform != nullptr && curveState.simdTransform->getType() == 2
        && curveState.table.size == wanted && curveState.table.entries.size == wanted)
        return;
    // A replaced transform hands its block size on to the new one; 1024 serves when there was
    // none.
    const int transformBlock = curveState.simdTransform != nullptr ? curveState.simdTransform->getBlockSize() : 1024;
    curveState.simdTransform = std::make_unique<auxkit::detail::SIMDTransformLinear<float>>(
        curveState.table, static_cast<size_t>(transformBlock));
    curveState.table.resize(static_cast<size_t>(tableSize));
    // Comes after the resize, so that the recomputation fills the table at its new size.
    shaper->update();
}

void VoiceEngine::measurePlans(const EngineSettings& s)
{
    PitchDetector::measurePlans(s.fftOrder, s.fftOrderExtra);
}

float VoiceEngine::curvePosition(float frequency) const noexcept
{
    const float span = logMaxF0 - logMinF0;
    // The constructor keeps logMaxF0 at or above logMinF0, so an empty or reversed f0 range gives
    // a span of 0 and stops here before the division. For a range of 100 to 400 Hz, 200 Hz lands
    // at 0.5.
    if (!(span > 0.0f))
        return 0.0f;
    const float x = (std::log10(frequency) - logMinF0) / span;
    if (!(x >= 0.0f)) // below the axis, or not a number
        return 0.0f;
    return std::min(x, 1.0f);
}

// Needs a shaper; process() checks for one before calling. Reads the table when it is settled and
// otherwise evaluates the curve directly, so a hop never waits for a recomputation.
float VoiceEngine::curveValue(float x) const
{
    auto& curveState = shaper->getPImpl();
    // Editing first: a drag posts its table job before it lets go, so once no
    // one edits, an idle table already holds the edit.
    if (!shaper->anyListenerEditing() && curveState.table.idle.load(std::memory_order_acquire))
        return curveState.table.lookup(x);
    return 1.0f - curveState.transform(shaper->evaluate(x), curveState.transformLow, curveState.transformHigh);
}

void VoiceEngine::resampleToHop(int length)
{
    // The shifter's output length follows the formant factor, so the resampler is set up again
    // only when that length changes.
    if (length != resampler.inLength)
    {
        resampler.inLength = length;
        resampler.setInputLength();
    }
    resampler.resample(psolaBuffer.data, hopBuffer.data);
}

void VoiceEngine::process(const float* in, float* out, int n)
{
    if (n <= 0)
        return;
    // With a hop of 256 and n of 1000, 768 samples are processed and the last 232 of out are not
    // written.
    const int whole = n - n % hopSize;
    for (int k = 0; k < whole; k += hopSize)
    {
        // The input is copied before anything is written to out, which is what lets both be one
        // buffer.
        std::copy(in + k, in + k + hopSize, hopBuffer.data);

        const float frequency = detector.process(hopBuffer, hopSize);
        f0.store(frequency, std::memory_order_relaxed);

        upsampler.process(hopBuffer, oversampledBuffer);

        // Without a curve the formant factor stays as built.
        float factor = formantFactor.load(std::memory_order_relaxed);
        const float u = shaper != nullptr ? normalisedToRatio(curveValue(curvePosition(frequency))) : factor;
        // A curve value that is not finite leaves the previous factor in force.
        if (std::isfinite(u))
        {
            // psolaBuffer was sized for the top of this range, so the clamp has to come before the
            // factor reaches the shifter.
            const float next = clampFactor(u, formantRange);
            if (next != factor)
            {
                factor = next;
                shifter.pitchRatio = pitchFactor.load(std::memory_order_relaxed) / factor;
                formantFactor.store(factor, std::memory_order_relaxed);
                shifter.stretch = factor;
            }
        }

        int length = 0;
        shifter.process(oversampledBuffer, frequency, psolaBuffer, length);
        // Overwrites hopBuffer with the result, which is fine because the detector and the
        // upsampler have already read the input from it.
        resampleToHop(length);

        std::copy(hopBuffer.data, hopBuffer.data + hopSize, out + k);
    }
}
