/*
 * Interpolation is split in two: setInputLength turns each output index into a source index and
 * two weights, and resample gathers the neighbouring samples and blends them. After a change of
 * inLength, setInputLength must run before the next resample, which would otherwise use the old
 * tables.
 */
#include "dsp/LinearResampler.h"

#include "sig/VectorOps.h"

#include <algorithm>

namespace
{
size_t count(int n) { return static_cast<size_t>(std::max(n, 0)); }
} // namespace

LinearResampler::LinearResampler(int o)
    : outLength(o), inLength(o), lowerProducts(count(o)), upperProducts(count(o)), indices(count(o)),
      upperWeights(count(o)), lowerWeights(count(o)), lowerSamples(count(o)), upperSamples(count(o))
{
    setInputLength();
}

bool LinearResampler::setInputLength()
{
    const int o = outLength;
    const int n = inLength;
    tablesUsable = n >= 2;
    if (!tablesUsable)
        return false;

    sig::ramp(upperWeights.data, o, 0.0f, static_cast<float>(n) / static_cast<float>(o));
    sig::toInt32TowardZero(upperWeights.data, indices.data, o);
    // lowerProducts is scratch here: it holds the whole parts, so the subtraction leaves each
    // position's fraction as the upper weight.
    sig::toFloat(indices.data, lowerProducts.data, o);
    sig::subtract(upperWeights.data, lowerProducts.data, upperWeights.data, o);
    sig::copy(upperWeights.data, lowerWeights.data, o);
    sig::subtractFromConstant(1.0f, lowerWeights.data, o);
    // Positions from n - 1 up have no right neighbour, so they repeat the last sample: with 4 in
    // and 8 out, positions 3 and 3.5 both give x[3].
    for (int k = o - 1; k >= 0 && indices.data[k] >= n - 1; --k)
    {
        indices.data[k] = n - 2;
        lowerWeights.data[k] = 0.0f;
        upperWeights.data[k] = 1.0f;
    }
    return true;
}

void LinearResampler::resample(const float* x, float* y)
{
    const int o = outLength;
    // Needs no tables, so even length 1 is copied.
    if (inLength == outLength)
    {
        sig::copy(x, y, o);
        return;
    }
    if (!tablesUsable)
    {
        sig::zero(y, o);
        return;
    }
    for (int k = 0; k < o; ++k)
    {
        lowerSamples.data[k] = x[indices.data[k]];
        upperSamples.data[k] = x[indices.data[k] + 1];
    }
    sig::multiply(lowerSamples.data, lowerWeights.data, lowerProducts.data, o);
    sig::multiply(upperSamples.data, upperWeights.data, upperProducts.data, o);
    sig::add(lowerProducts.data, upperProducts.data, y, o);
}
