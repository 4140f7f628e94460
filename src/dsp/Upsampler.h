#pragma once

#include "auxkit/AlignedBuffer.h"
#include "sig/Biquad.h"

#include <memory>
#include <vector>

// One 2x stage's low-pass: a cookbook biquad (Q = 1/sqrt 2) with its corner
// at the device's Nyquist frequency; its delay line carries across hops.
struct BiquadStage
{
    BiquadStage(int stageIndex, float sampleRate);

    float stageRate;
    float taps[6]; // b0, b1, b2, a0, a1, a2
    sig::Biquad filter;
};

// Raises each hop by 2^stages through a cascade of 2x stages.
class Upsampler
{
public:
    Upsampler(int hopLength, int stages, float sampleRate);

    // hop holds `length` samples; output receives length * factor samples.
    void process(const AlignedBuffer<float>& hop, AlignedBuffer<float>& output);

    int length;
    int stages;
    int factor;
    float sampleRate;
    AlignedBuffer<float> work;
    std::vector<std::unique_ptr<BiquadStage>> filters;
};
