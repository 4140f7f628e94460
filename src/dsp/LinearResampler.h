#pragma once

#include "auxkit/AlignedBuffer.h"

#include <cstdint>

// Maps inLength samples onto exactly outLength by linear interpolation.
class LinearResampler
{
public:
    explicit LinearResampler(int outLength);

    // Rebuilds the index and weight tables for the current inLength. Lengths
    // below 2 cannot be interpolated: they are refused (false), and until a
    // usable length is set, resample writes silence.
    bool setInputLength();

    // x holds inLength samples, y receives outLength.
    void resample(const float* x, float* y);

    int outLength;
    int inLength;
    AlignedBuffer<float> lowerProducts, upperProducts;
    AlignedBuffer<std::int32_t> indices;
    AlignedBuffer<float> upperWeights, lowerWeights;
    AlignedBuffer<float> lowerSamples, upperSamples;

private:
    bool tablesUsable = false;
};
