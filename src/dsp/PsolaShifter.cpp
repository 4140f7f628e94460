/*
 * Changes pitch and length by cutting one grain per detected period and overlap-adding the latest
 * grain at the synthesis rate. process() appends the block to the input history, then walks input
 * and output together, so that a synthesis mark uses the grain current at that moment. Phases,
 * marks, f0 values and the fractional carry persist between calls, which makes consecutive blocks
 * join without a break.
 */
#include "dsp/PsolaShifter.h"

#include "sig/VectorOps.h"

#include <algorithm>
#include <cmath>

namespace
{
size_t count(int n) { return static_cast<size_t>(std::max(n, 0)); }

// Rounded up so that a period at minF0 fits: 44100 / 80 = 551.25 gives 552.
int longestPeriod(int sampleRate, float minF0)
{
    return static_cast<int>(std::ceil(static_cast<float>(sampleRate) / minF0));
}
} // namespace

GrainExtractor::GrainExtractor(int g, bool isLowLatency)
    : lowLatency(isLowLatency), grain(count(2 * g)), onePeriod(count(g)), maxPeriod(g)
{
}

// With a fraction of 0.15, d = 200 gives 30 and d = 5 gives the minimum of 2, while d = 1 is
// capped at 1.
int GrainExtractor::crossFadeLength(int d, float fraction)
{
    const int k = std::max(2, static_cast<int>(std::lround(static_cast<float>(d) * fraction)));
    // A period shorter than the fade would blend samples outside it.
    return std::min(k, std::max(d, 0));
}

void GrainExtractor::extract(const AlignedBuffer<float>& frame, int position, int newPeriod)
{
    extract(frame.data, static_cast<int>(frame.size), position, newPeriod);
}

void GrainExtractor::extract(const float* frame, int s, int position, int newPeriod)
{
    // This is the previous mark. The low-latency grain takes the one period after it; the other
    // kind takes a period on either side.
    const int start = position - newPeriod;
    int c = s - newPeriod < start ? s - newPeriod : std::max(start, 0);
    const int d = maxPeriod < newPeriod ? maxPeriod : std::max(newPeriod, 0);
    period = d;
    // Marks that do not advance leave an empty grain: period is 0, so the shifter adds no samples
    // for it.
    if (d == 0)
        return;

    if (lowLatency)
    {
        c = std::clamp(c, 0, std::max(s - d, 0));
        sig::copy(frame + c, onePeriod.data, d);
        const int k = crossFadeLength(d, fadeFraction);
        float* p = onePeriod.data;
        // Works outwards from the inner edge of both fades. The weight t rises from 0 towards 0.5
        // (29 / 60 at the ends for k = 30), so the first and last samples nearly meet at their
        // mean and the two copies join without a step.
        for (int i = 0; i < k; ++i)
        {
            const float t = static_cast<float>(i) * 0.5f / static_cast<float>(k);
            const float u = p[k - 1 - i];
            const float v = p[d - k + i];
            p[k - 1 - i] = (1.0f - t) * u + t * v;
            p[d - k + i] = (1.0f - t) * v + t * u;
        }
        sig::copy(p, grain.data, d);
        sig::copy(p, grain.data + d, d);
    }
    else
    {
        // Marks that land g + 1 apart would start the copy before the frame.
        c = std::clamp(c, d, std::max(s - d, d));
        sig::copy(frame + (c - d), grain.data, 2 * d);
    }
    sig::multiplyHann(grain.data, 2 * d);
}

// The accumulator holds the furthest grain: a mark at output maxOutput - 1 with d = g ends at
// maxOutput - 1 + 2g. The members are initialised in declaration order, in which maxPeriod,
// lookAhead and inputSize each precede their users.
PsolaShifter::PsolaShifter(int n, int latency_, int rate, Range, Range pitchRange, Range f0Range, bool lowLatency)
    : minF0(f0Range.min), maxF0(f0Range.max), length(n), latency(latency_), sampleRate(rate),
      maxPeriod(longestPeriod(rate, f0Range.min)), lookAhead(lowLatency ? maxPeriod : 2 * maxPeriod),
      inputSize(lookAhead + n + latency_), lastMark(lookAhead + latency_),
      lastF0((f0Range.min + f0Range.max) * 0.5f), lastSynthesisF0((f0Range.min + f0Range.max) * 0.5f),
      grains(maxPeriod, lowLatency), maxStretch(pitchRange.max),
      maxOutput(static_cast<int>(std::ceil(static_cast<float>(n) * pitchRange.max))),
      accumulator(count(maxOutput + 2 * maxPeriod)), input(count(inputSize)),
      analysisIncrements(count(n)), synthesisIncrements(count(maxOutput + 1))
{
}

void PsolaShifter::process(const AlignedBuffer<float>& in, float f0, AlignedBuffer<float>& output, int& outputLength)
{
    const int n = length;
    const int g = maxPeriod;
    const float r = static_cast<float>(sampleRate);
    const float k = std::clamp(stretch, 0.0f, maxStretch);
    // The fraction cut off here is carried to the next block: n = 255 at stretch 1.5 gives 382 and
    // carry 0.5, then 383 and carry 0.
    outputLength = std::clamp(static_cast<int>(static_cast<float>(n) * k + carry), 0, maxOutput);

    input.write(in.data, count(n));
    const float* frame = input.timeOrdered();

    sig::ramp(analysisIncrements.data, n, lastF0 / r, ((f0 - lastF0) / static_cast<float>(n)) / r);
    const float s = f0 * pitchRatio.load(std::memory_order_relaxed);
    if (outputLength > 0)
        sig::ramp(synthesisIncrements.data, outputLength, lastSynthesisF0 / r,
                  ((s - lastSynthesisF0) / static_cast<float>(outputLength)) / r);

    int o = 0;
    for (int j = 0; j < n; ++j)
    {
        float p = analysisPhase + analysisIncrements.data[j];
        // A mark falls where the phase crosses 0.5 upwards; taking 1 off then restarts the cycle
        // near -0.5.
        if (analysisPhase < 0.5f && 0.5f <= p)
        {
            const int position = lookAhead + j;
            grains.extract(frame, inputSize, position, position - lastMark);
            p -= 1.0f;
            lastMark = position;
        }
        // Output due by the end of input sample j. At j = n - 1 this reaches outputLength, so the
        // whole block is produced.
        const int end = std::min(static_cast<int>(static_cast<float>(j + 1) * k + carry), outputLength);
        analysisPhase = p;
        while (o < end)
        {
            float q = synthesisPhase + synthesisIncrements.data[o];
            if (synthesisPhase < 0.5f && 0.5f <= q)
            {
                const int d = grains.period;
                // Centres the grain at g + o whatever its period, a constant delay of g: for g =
                // 600, d = 200, o = 10 it covers 410 to 809.
                accumulate(grains.grain.data, g - d + o, 2 * d);
                q -= 1.0f;
            }
            synthesisPhase = q;
            ++o;
        }
    }

    // The history moves back n samples with the next write, so the mark must move too to stay on
    // the same sample.
    lastMark -= n;
    lastF0 = f0;
    lastSynthesisF0 = s;

    emit(output.data, outputLength);
    carry = (static_cast<float>(n) * k + carry) - static_cast<float>(outputLength);
}

void PsolaShifter::accumulate(const float* samples, int offset, int n)
{
    const int total = static_cast<int>(accumulator.size);
    // Start and offset are both below total, so one subtraction is enough to wrap.
    int at = accumulatorStart + offset;
    at -= at >= total ? total : 0;
    const int first = std::min(n, total - at);
    sig::addInPlace(samples, accumulator.data + at, first);
    sig::addInPlace(samples + first, accumulator.data, n - first);
}

void PsolaShifter::emit(float* destination, int n)
{
    const int total = static_cast<int>(accumulator.size);
    const int first = std::min(n, total - accumulatorStart);
    float* head = accumulator.data + accumulatorStart;
    sig::copy(head, destination, first);
    // Emitted slots become the far end of the ring, where later grains are added, so they must
    // hold zeros.
    sig::zero(head, first);
    sig::copy(accumulator.data, destination + first, n - first);
    sig::zero(accumulator.data, n - first);
    accumulatorStart += n;
    accumulatorStart -= accumulatorStart >= total ? total : 0;
}
