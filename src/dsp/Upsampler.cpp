/*
 * Doubles the sample rate of a hop stage by stage: each pass inserts zeros, then low-passes the
 * result at its own rate with coefficients computed once at construction. The passes work in the
 * work buffer and use the caller's output as scratch until the last step writes the scaled result
 * there.
 */
#include "dsp/Upsampler.h"

#include "sig/VectorOps.h"

#include <algorithm>
#include <cmath>

namespace
{
struct Taps
{
    float values[6];
};

Taps lowPassTaps(float sampleRate, float stageRate)
{
    // Stage 0 runs at twice the input rate, which gives pi/2; stage 1 gives pi/4.
    const float omega = (sampleRate * 0.5f * 6.2831855f) / stageRate;
    const float c = std::cos(omega);
    const float s = std::sin(omega);
    const float alpha = s / 1.4142135f;
    return { { (1.0f - c) * 0.5f, 1.0f - c, (1.0f - c) * 0.5f, 1.0f + alpha, -2.0f * c, 1.0f - alpha } };
}
} // namespace

BiquadStage::BiquadStage(int stageIndex, float sampleRate)
    : stageRate(std::ldexp(1.0f, stageIndex + 1) * sampleRate),
      taps {}, filter(lowPassTaps(sampleRate, stageRate).values)
{
    const Taps t = lowPassTaps(sampleRate, stageRate);
    std::copy(t.values, t.values + 6, taps);
}

Upsampler::Upsampler(int hopLength, int stageCount, float rate)
    : length(hopLength), stages(stageCount), factor(1 << stageCount), sampleRate(rate),
      work(static_cast<size_t>(std::max(hopLength, 0)) * static_cast<size_t>(1 << stageCount))
{
    for (int i = 0; i < stages; ++i)
        filters.push_back(std::make_unique<BiquadStage>(i, sampleRate));
}

void Upsampler::process(const AlignedBuffer<float>& hop, AlignedBuffer<float>& output)
{
    if (factor == 1)
    {
        sig::copy(hop.data, output.data, length);
        return;
    }
    sig::copy(hop.data, work.data, length);
    for (int i = 0; i < stages; ++i)
    {
        // With a length of 256, stage 1 starts from 512 samples and leaves 1024.
        const int before = length << i;
        sig::zeroInsert(work.data, before, output.data, 2, 0);
        sig::copy(output.data, work.data, 2 * before);
        filters[static_cast<size_t>(i)]->filter.process(work.data, 2 * before);
    }
    // Each zero insertion halves the level and the filters pass DC at unity gain, so multiplying
    // by factor restores it.
    sig::scale(work.data, static_cast<float>(factor), output.data, length * factor);
}
