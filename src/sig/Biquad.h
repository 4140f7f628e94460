#pragma once

namespace sig
{

// One biquad section, y[k] = (b0 x[k] + b1 x[k-1] + b2 x[k-2]
//                             - a1 y[k-1] - a2 y[k-2]) / a0.
// The delay line starts at zero and carries over from one call to the next.
class Biquad
{
public:
    // taps: b0, b1, b2, a0, a1, a2.
    explicit Biquad(const float taps[6]);

    void process(const float* source, float* destination, int n); // may be in place
    void process(float* x, int n) { process(x, x, n); }
    void resetState();

private:
    float b0, b1, b2, a1, a2; // normalised by a0
    float x1 = 0.0f, x2 = 0.0f, y1 = 0.0f, y2 = 0.0f;
};

} // namespace sig
