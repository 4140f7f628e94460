#pragma once

#include "auxkit/AlignedBuffer.h"
#include "dsp/RingBuffer.h"

#include <atomic>

// Cuts the Hann-windowed grain at each analysis mark of the shifter.
class GrainExtractor
{
public:
    GrainExtractor(int maxPeriod, bool lowLatency);

    // Cuts the grain for a mark at `position` of `frame`, `period` samples
    // after the previous mark.
    void extract(const AlignedBuffer<float>& frame, int position, int period);
    void extract(const float* frame, int frameSize, int position, int period);

    // Cross-fade length of a one-period grain of d samples; never above d.
    static int crossFadeLength(int d, float fadeFraction);

    bool lowLatency;
    float fadeFraction = 0.15f;
    int period = 0;
    AlignedBuffer<float> grain;     // 2g samples; the latest grain is 2 * period long
    AlignedBuffer<float> onePeriod; // g samples

private:
    int maxPeriod;
};

// Pitch-synchronous overlap-add: analysis marks follow the detected f0, and
// synthesis marks at f0 * pitchRatio place the latest grain; the output is
// `stretch` times as long as the input.
class PsolaShifter
{
public:
    struct Range
    {
        float min;
        float max;
    };

    PsolaShifter(int n, int latency, int sampleRate, Range formantRange, Range pitchRange, Range f0Range,
                 bool lowLatency);

    // Consumes `length` samples of input and writes outputLength samples.
    // output must hold ceil(length * maxStretch) samples.
    void process(const AlignedBuffer<float>& input, float f0, AlignedBuffer<float>& output, int& outputLength);

    float minF0, maxF0;
    int length;
    int latency;
    int sampleRate;
    int maxPeriod;
    int lookAhead;
    int inputSize;
    std::atomic<float> pitchRatio { 1.0f }; // also written by the pitch slider
    float stretch = 1.0f;                   // audio thread only; kept in 0..maxStretch
    float carry = 0.0f;
    int lastMark;
    float analysisPhase = 0.0f;
    float lastF0;
    float synthesisPhase = 0.0f;
    float lastSynthesisF0;
    GrainExtractor grains;
    float maxStretch;
    int maxOutput;
    // The overlap-add sum, maxOutput + 2g samples, as a ring: its sample at
    // accumulatorStart is the next output sample, so emitting output moves
    // the start instead of the samples.
    AlignedBuffer<float> accumulator;
    int accumulatorStart = 0;
    // The input history; its time-ordered view is the frame the grains are
    // cut from.
    LocalRingBuffer input;
    AlignedBuffer<float> analysisIncrements;
    AlignedBuffer<float> synthesisIncrements;

private:
    // Adds n samples at accumulator positions offset.. from the next output sample.
    void accumulate(const float* samples, int offset, int n);
    // Moves the next n output samples to destination; zeros take their place
    // at the far end.
    void emit(float* destination, int n);
};
