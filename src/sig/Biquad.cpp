/*
 * Filters samples one by one from the last two inputs and outputs, kept between calls; the
 * constructor divides by taps[3] once, so it must not be zero.
 */
#include "sig/Biquad.h"

namespace sig
{

Biquad::Biquad(const float taps[6])
    : b0(taps[0] / taps[3]), b1(taps[1] / taps[3]), b2(taps[2] / taps[3]),
      a1(taps[4] / taps[3]), a2(taps[5] / taps[3])
{
}

void Biquad::process(const float* source, float* destination, int n)
{
    float xm1 = x1, xm2 = x2, ym1 = y1, ym2 = y2;
    for (int k = 0; k < n; ++k)
    {
        // Read before destination[k] is written, which makes in-place use work.
        const float x = source[k];
        const float y = b0 * x + b1 * xm1 + b2 * xm2 - a1 * ym1 - a2 * ym2;
        xm2 = xm1;
        xm1 = x;
        ym2 = ym1;
        ym1 = y;
        destination[k] = y;
    }
    x1 = xm1;
    x2 = xm2;
    y1 = ym1;
    y2 = ym2;
}

void Biquad::resetState() { x1 = x2 = y1 = y2 = 0.0f; }

} // namespace sig
