#pragma once

// The project's own vector layer: the handful of operations the kernels, the
// curve transforms and the analyzers need. Counts are ints; a count of 0 or
// below does nothing. Unless a function says otherwise, source and destination
// may be the same array but must not overlap partially. Nothing here allocates
// except the constructors of SplitFft, RealFft and Biquad.

#include <cstdint>
#include <string>

namespace sig
{

// ---- filling, copying, ordering -------------------------------------------

void zero(float* x, int n);
void zero(std::int32_t* x, int n);
void zero(std::uint8_t* x, int n);
void fill(float* x, float value, int n);
void copy(const float* source, float* destination, int n);
void copy(const std::int32_t* source, std::int32_t* destination, int n);
// Copy between ranges that may overlap (e.g. shifting a buffer left).
void move(const float* source, float* destination, int n);
// destination[i] = source[n - 1 - i]; the two must not overlap.
void reverse(const float* source, float* destination, int n);
// x[i] = offset + i * slope, computed in single precision.
void ramp(float* x, int n, float offset, float slope);

// ---- arithmetic -----------------------------------------------------------

void scale(float* x, float factor, int n);                                 // x *= factor
void scale(const float* source, float factor, float* destination, int n);  // d = s * factor
void addConstant(float* x, float value, int n);                            // x += value
void subtractFromConstant(float value, float* x, int n);                   // x = value - x
// destination = (source - offset) / divisor
void normalise(const float* source, float offset, float divisor, float* destination, int n);
void add(const float* a, const float* b, float* destination, int n);       // d = a + b
void addInPlace(const float* source, float* x, int n);                     // x += source
void subtract(const float* a, const float* b, float* destination, int n);  // d = a - b
void multiply(const float* a, const float* b, float* destination, int n);  // d = a * b
void multiplyInPlace(const float* source, float* x, int n);                // x *= source
void addProduct(const float* a, const float* b, float* accumulator, int n); // acc += a * b
void square(const float* source, float* destination, int n);
void squareRoot(float* x, int n);
void log10InPlace(float* x, int n);                                        // log10(0) = -inf
// destination = sqrt(re^2 + im^2)
void magnitude(const float* re, const float* im, float* destination, int n);
// The same of n interleaved re, im pairs (as RealFft gives them).
void magnitude(const float* pairs, float* destination, int n);
void floorAt(float* x, float lowest, int n);                               // x = max(x, lowest)
void clamp(float* x, float lowest, float highest, int n);                  // NaN -> lowest
void ceilInPlace(float* x, int n);
// destination = source - trunc(source)
void fraction(const float* source, float* destination, int n);

// ---- conversions ----------------------------------------------------------

// Round to nearest, ties to even; saturating at the int32 limits; NaN gives 0.
void toInt32Nearest(const float* source, std::int32_t* destination, int n);
// Truncate toward zero; saturating at the int32 limits; NaN gives 0.
void toInt32TowardZero(const float* source, std::int32_t* destination, int n);
void toFloat(const std::int32_t* source, float* destination, int n);
// Round to nearest, ties to even, saturating to 0..255; NaN gives 0.
void toByte(const float* source, std::uint8_t* destination, int n);

// ---- integer and byte operations ------------------------------------------

void addConstantSaturating(std::int32_t* x, std::int32_t value, int n);
void limitAbove(std::int32_t* x, std::int32_t highest, int n);             // x = min(x, highest)
void bitXor(const std::uint8_t* a, const std::uint8_t* b, std::uint8_t* destination, int n);
void bitAnd(const std::uint8_t* a, const std::uint8_t* b, std::uint8_t* destination, int n);
int countNonZero(const std::uint8_t* x, int n);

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

// ---- FFT ------------------------------------------------------------------

// Complex FFT of 2^order points on separate real and imaginary arrays,
// unscaled both ways: inverse(forward(x)) = 2^order * x. The transforms run
// in place on any pair of arrays, through the object's own aligned arrays and
// an out-of-place plan (FFTW allocates a buffer at every execution of an
// in-place plan). The constructor plans (message thread; planning is
// serialised process-wide); forward/inverse allocate nothing and may run on
// any thread, one call per object at a time. The bound arrays of the second
// constructor are accepted for its callers' sake and not needed.
class SplitFft
{
public:
    explicit SplitFft(int order);
    SplitFft(int order, float* boundRe, float* boundIm);
    ~SplitFft();
    SplitFft(const SplitFft&) = delete;
    SplitFft& operator=(const SplitFft&) = delete;

    void forward(float* re, float* im) const;
    void inverse(float* re, float* im) const;

    int getOrder() const { return order; }
    int getSize() const { return size; }

private:
    struct Plans;
    void run(bool isForward, float* re, float* im) const;

    int order;
    int size;
    Plans* plans;
};

// Forward FFT of 2^order real samples: bins 0..N/2 (N/2 + 1 complex values),
// unscaled, exp(-2 pi i k t / N), interleaved as re, im pairs (the layout
// FFTW computes fastest, well ahead of split arrays). It owns its arrays: the
// caller fills input(), calls execute() and reads the bins. The input is left
// as it was, so a zero-padded tail stays zero from one execution to the next.
// Planned in the constructor (message thread) with the measured plan when
// measurePlans has made one earlier in the process, by estimate otherwise;
// execute() allocates nothing and may run on any thread, one call per object
// at a time. (FFTW's real-to-real plans are slower here, and its cosine plans
// allocate at every execution, so real even transforms are not offered.)
class RealFft
{
public:
    explicit RealFft(int order);
    ~RealFft();
    RealFft(const RealFft&) = delete;
    RealFft& operator=(const RealFft&) = delete;

    void execute() const;

    float* input() const { return in; }         // N samples, zero at construction
    const float* bins() const { return out; }   // N/2 + 1 pairs: bins()[2k] real, bins()[2k + 1] imaginary
    int getSize() const { return size; }
    // Whether the plan came from a measurement rather than an estimate.
    bool isMeasured() const { return measured; }

    // Measures the plan for later constructions (slow, up to a few tenths of
    // a second: message thread, outside any lock the audio thread takes).
    static void measurePlans(int order);

private:
    int size;
    float* in = nullptr;
    float* out = nullptr;
    void* plan = nullptr;
    bool measured = false;
};

} // namespace sig

// ---- measured FFT plans kept between runs --------------------------------

namespace sig
{

// The process's measured plans as text, framed with a check of its own: the
// FFTW version and build it came from, its length and a checksum. Empty when
// nothing was measured.
std::string exportPlans();

// Takes in plans exported by exportPlans. Text that is cut short, changed,
// from another FFTW build, or refused by FFTW is ignored whole (false): the
// plans are then measured again when asked for.
bool importPlans(const std::string& text);

// How many plans this process measured (not found ready); a measurement that
// raised it made plans worth keeping.
int plansMeasured();

// Drops every measured plan (later constructions estimate again); for tests.
void forgetPlans();

} // namespace sig
