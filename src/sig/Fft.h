#pragma once

// The one FFT layer: the transforms and the measured plans kept between runs.
// Nothing else calls FFTW.

#include <string>

namespace sig
{

// Complex FFT of 2^order points on separate real and imaginary arrays,
// unscaled both ways: inverse(forward(x)) = 2^order * x. The transforms run
// in place on any pair of arrays, through the object's own aligned arrays and
// an out-of-place plan (FFTW allocates a buffer at every execution of an
// in-place plan). The constructor plans (message thread; planning is
// serialised process-wide); forward/inverse allocate nothing and may run on
// any thread, one call per object at a time.
class SplitFft
{
public:
    explicit SplitFft(int order);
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

    void execute() const;

    float* input() const { return in; }         // N samples, zero at construction
    const float* bins() const { return out; }   // N/2 + 1 pairs: bins()[2k] real, bins()[2k + 1] imaginary
    int getSize() const { return size; }
    // Whether the plan came from a measurement rather than an estimate.
    bool isMeasured() const { return measured; }

    // Measures the plan for later constructions (slow, up to a few tenths of
    // a second: message thread, outside any lock the audio thread takes).
    static void measurePlans(int order);

    RealFft(const RealFft&) = delete;
    RealFft& operator=(const RealFft&) = delete;

private:
    int size;
    float* in = nullptr;
    float* out = nullptr;
    void* plan = nullptr;
    bool measured = false;
};

// ---- measured FFT plans kept between runs --------------------------------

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
