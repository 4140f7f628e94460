#pragma once

// The project's own vector layer: the handful of operations the kernels, the
// curve transforms and the analyzers need. Counts are ints; a count of 0 or
// below does nothing. Unless a function says otherwise, source and destination
// may be the same array but must not overlap partially. Nothing here allocates.

#include <cstdint>

namespace sig
{

// ---- filling, copying -----------------------------------------------------

void zero(float* x, int n);
void zero(std::int32_t* x, int n);
void zero(std::uint8_t* x, int n);
void fill(float* x, float value, int n);
void copy(const float* source, float* destination, int n);
void copy(const std::int32_t* source, std::int32_t* destination, int n);
// Copy between ranges that may overlap (e.g. shifting a buffer left).
void move(const float* source, float* destination, int n);
// x[i] = offset + i * slope, computed in single precision.
void ramp(float* x, int n, float offset, float slope);

// ---- arithmetic -----------------------------------------------------------

void scale(float* x, float factor, int n);                                 // x *= factor
void scale(const float* source, float factor, float* destination, int n);  // d = s * factor
void subtractFromConstant(float value, float* x, int n);                   // x = value - x
// destination = (source - offset) / divisor
void normalise(const float* source, float offset, float divisor, float* destination, int n);
void add(const float* a, const float* b, float* destination, int n);       // d = a + b
void addInPlace(const float* source, float* x, int n);                     // x += source
void subtract(const float* a, const float* b, float* destination, int n);  // d = a - b
void multiply(const float* a, const float* b, float* destination, int n);  // d = a * b
void addProduct(const float* a, const float* b, float* accumulator, int n); // acc += a * b
void square(const float* source, float* destination, int n);
// destination = sqrt(re^2 + im^2)
void magnitude(const float* re, const float* im, float* destination, int n);
// The same of n interleaved re, im pairs (as RealFft gives them).
void magnitude(const float* pairs, float* destination, int n);
void clamp(float* x, float lowest, float highest, int n);                  // NaN -> lowest
// destination = source - trunc(source)
void fraction(const float* source, float* destination, int n);

// ---- conversions ----------------------------------------------------------

// Round to nearest, ties to even; saturating at the int32 limits; NaN gives 0.
void toInt32Nearest(const float* source, std::int32_t* destination, int n);
// Truncate toward zero; saturating at the int32 limits; NaN gives 0.
void toInt32TowardZero(const float* source, std::int32_t* destination, int n);
void toFloat(const std::int32_t* source, float* destination, int n);

// ---- integer operations ---------------------------------------------------

void addConstantSaturating(std::int32_t* x, std::int32_t value, int n);
void limitAbove(std::int32_t* x, std::int32_t highest, int n);             // x = min(x, highest)

// ---- reductions -----------------------------------------------------------

// Compensated sums carried in double precision; results rounded to float.
float sumAccurate(const float* x, int n);
float dotAccurate(const float* a, const float* b, int n);
// The sum of values that cannot cancel (none below zero, as squares), in
// double: its relative error stays below n * 2^-53, far under float
// resolution, without the compensation's cost.
float sumNonNegative(const float* x, int n);

struct Range
{
    float min;
    float max;
};
// Minimum and maximum of x[0..n); {0, 0} for an empty range.
Range minMax(const float* x, int n);

struct Extremum
{
    float value;
    int index; // first index holding the value; -1 for an empty range
};
Extremum minimumAt(const float* x, int n);
Extremum maximumAt(const float* x, int n);

// destination[i] = pairs[2 i], the real parts of n interleaved pairs; returns
// minMax of them, found in the same pass.
Range realParts(const float* pairs, float* destination, int n);

struct Extrema
{
    Extremum minimum, maximum;
};
// normalise() over [0, n), finding in the same pass minimumAt(destination,
// minimumEnd) and maximumAt(destination + maximumBegin, n - maximumBegin)
// (its index counted from destination[0]); needs 0 <= minimumEnd <=
// maximumBegin <= n. Source and destination may be the same array.
Extrema normaliseFindingExtrema(const float* source, float offset, float divisor, float* destination, int n,
                                int minimumEnd, int maximumBegin);

// ---- windows --------------------------------------------------------------

// x[i] *= 0.54 - 0.46 cos(2 pi i / (n - 1)); below 3 samples x is left alone.
void multiplyHamming(float* x, int n);
// x[i] *= 0.5 - 0.5 cos(2 pi i / (n - 1)); below 3 samples x is left alone.
void multiplyHann(float* x, int n);

// ---- rate change ----------------------------------------------------------

// Zero insertion: destination[k * factor + phase] = source[k], every other
// sample 0; destination holds n * factor samples and must not overlap source.
void zeroInsert(const float* source, int n, float* destination, int factor, int phase);

} // namespace sig
