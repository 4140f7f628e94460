/*
 * Checks the pitch shifter from its parts up to the full chain: how many samples a call returns,
 * how GrainExtractor cuts and windows two periods, where analysis marks land, and which f0 is
 * heard once the output is resampled to the hop. Chain carries one hop at a time through detector,
 * upsampler, shifter and resampler. ShiftingOverlapAdd repeats the shifter's arithmetic around a
 * plain accumulator and serves as the reference for an exact comparison. Phases, last f0, last
 * mark and carry persist between calls, so consecutive blocks must reach the same instance in
 * order.
 */
#include "dsp/LinearResampler.h"
#include "dsp/PitchDetector.h"
#include "dsp/PsolaShifter.h"
#include "dsp/Upsampler.h"

#include "support/SyntheticVoice.h"

#include <gtest/gtest.h>

#include <cmath>
#include <vector>

namespace
{
// The upper bound 2.0 also decides the largest output, 512 samples for a call of 256. Chain sizes
// its psola buffer with the same factor, so the two have to change together.
constexpr PsolaShifter::Range ratioRange { 0.5f, 2.0f };
constexpr PsolaShifter::Range f0Range { 50.0f, 800.0f };

std::vector<int> outputLengths(PsolaShifter& shifter, int calls)
{
    AlignedBuffer<float> in(static_cast<size_t>(shifter.length));
    AlignedBuffer<float> out(static_cast<size_t>(shifter.maxOutput));
    std::vector<int> lengths;
    for (int i = 0; i < calls; ++i)
    {
        // Starts at an impossible length, so a call that failed to report one would show up in the
        // list.
        int length = -1;
        shifter.process(in, 200.0f, out, length);
        lengths.push_back(length);
    }
    return lengths;
}
} // namespace

TEST(PsolaShifter, OutputLengthsFollowTheStretch)
{
    {
        PsolaShifter shifter(3, 0, 48000, ratioRange, ratioRange, f0Range, false);
        shifter.stretch = 1.5f;
        // 3 * 1.5 = 4.5 gives 4 samples and carries 0.5; the next call reaches 4.5 + 0.5 = 5 and
        // carries nothing. After an even number of calls the carry is exactly 0, as 0.5 has no
        // rounding error in binary.
        EXPECT_EQ(outputLengths(shifter, 4), (std::vector<int> { 4, 5, 4, 5 }));
        EXPECT_EQ(shifter.carry, 0.0f);
    }
    {
        PsolaShifter shifter(256, 512, 48000, ratioRange, ratioRange, f0Range, false);
        EXPECT_EQ(outputLengths(shifter, 3), (std::vector<int> { 256, 256, 256 }));
        // At the largest stretch the output fills the buffer sized for it.
        shifter.stretch = 2.0f;
        EXPECT_EQ(outputLengths(shifter, 2), (std::vector<int> { 512, 512 }));
    }
}

TEST(GrainExtractor, PeriodsAreCutToTheLongestAndEmptyWhenNegative)
{
    const int g = 100;
    AlignedBuffer<float> frame(2 * g + 256);
    for (size_t i = 0; i < frame.size; ++i)
        frame.data[i] = 1.0f;
    GrainExtractor grains(g, false);
    grains.extract(frame, 2 * g + 10, 150);
    EXPECT_EQ(grains.period, g);
    // With period 0 the overlap-add loop over 2 * period samples adds nothing, so marks in the
    // wrong order yield silence instead of a negative copy length.
    grains.extract(frame, 2 * g + 10, -30);
    EXPECT_EQ(grains.period, 0);
}

// Marks g + 1 apart at the first input sample would start the two-period copy
// one sample before the frame.
TEST(GrainExtractor, CopyStaysInsideTheFrameWhenMarksLandOneBeyondTheLongestPeriod)
{
    const int g = 100;
    // The ramp gives each sample its own value, so a copy that started one sample off would miss
    // the expected products.
    AlignedBuffer<float> frame(2 * g + 64);
    for (size_t i = 0; i < frame.size; ++i)
        frame.data[i] = static_cast<float>(i + 1);
    GrainExtractor grains(g, false);
    grains.extract(frame, 2 * g, g + 1);
    ASSERT_EQ(grains.period, g);
    for (int i = 0; i < 2 * g; ++i)
    {
        // The window spans 2g samples with 2g - 1 = 199 in the denominator, so it is 0 at both the
        // first and the last sample.
        const float hann = 0.5f - 0.5f * std::cos(6.2831853f * static_cast<float>(i) / (2.0f * g - 1.0f));
        ASSERT_NEAR(grains.grain.data[i], frame.data[i] * hann, 1e-3f) << i;
    }
}

TEST(GrainExtractor, CrossFadeLengths)
{
    // A fade is 15 % of the period but at least 2 samples, and no longer than the period: 5 * 0.15
    // = 0.75 is raised to 2, while periods 1 and 0 hold it to 1 and 0.
    struct Case
    {
        int period, fade;
    };
    for (const Case c : { Case { 100, 15 }, Case { 10, 2 }, Case { 5, 2 }, Case { 1, 1 }, Case { 0, 0 } })
        EXPECT_EQ(GrainExtractor::crossFadeLength(c.period, 0.15f), c.fade) << c.period;

    // A one-sample period in low-latency mode stays inside its period.
    AlignedBuffer<float> frame(300);
    frame.data[150] = 1.0f;
    GrainExtractor grains(100, true);
    grains.extract(frame, 151, 1);
    EXPECT_EQ(grains.period, 1);
}

TEST(GrainExtractor, LowLatencyGrainRepeatsOneBlendedPeriod)
{
    const int d = 20;
    // Sample values equal their index, so the expected numbers below read as frame positions: mark
    // 120 with distance 20 covers 100 to 119.
    AlignedBuffer<float> frame(200);
    for (int i = 0; i < 200; ++i)
        frame.data[i] = static_cast<float>(i);
    GrainExtractor grains(100, true);
    grains.extract(frame, 120, d);
    ASSERT_EQ(grains.period, d);
    // k = 3: the period's first and last samples blend towards each other.
    const float* p = grains.onePeriod.data;
    EXPECT_FLOAT_EQ(p[2], 102.0f); // t = 0
    // Repeating the raw period would jump from 119 back to 100. The blend leaves about 112.67 at
    // the end and 106.33 at the start, which shrinks the step at the seam from 19 to about 6.3.
    EXPECT_FLOAT_EQ(p[0], (1.0f - 1.0f / 3.0f) * 100.0f + (1.0f / 3.0f) * 119.0f); // i = 2, t = 1/3
    EXPECT_FLOAT_EQ(p[19], (1.0f - 1.0f / 3.0f) * 119.0f + (1.0f / 3.0f) * 100.0f);
    EXPECT_FLOAT_EQ(p[10], 110.0f); // the middle is untouched
    // Both halves of the grain hold the same period before the window.
    const float hann5 = 0.5f - 0.5f * std::cos(6.2831853f * 5.0f / 39.0f);
    const float hann25 = 0.5f - 0.5f * std::cos(6.2831853f * 25.0f / 39.0f);
    EXPECT_NEAR(grains.grain.data[5] / hann5, p[5], 1e-3f);
    EXPECT_NEAR(grains.grain.data[25] / hann25, p[5], 1e-3f);
}

TEST(PsolaShifter, ConstantF0PlacesAnalysisMarksOnePeriodApart)
{
    // 200 Hz at 96 kHz: 480 samples per period.
    PsolaShifter shifter(256, 0, 96000, ratioRange, ratioRange, f0Range, false);
    // The input stays unfilled: marks are placed from the f0 passed to process, not from the
    // audio.
    AlignedBuffer<float> in(256), out(512);
    int length = 0;
    for (int i = 0; i < 8; ++i)
        shifter.process(in, 200.0f, out, length); // settle from the start-up f0
    std::vector<int> periods;
    int lastMark = shifter.lastMark;
    for (int i = 0; i < 40; ++i)
    {
        shifter.process(in, 200.0f, out, length);
        // lastMark is counted from the start of the coming block, so a call without a new mark
        // lowers it by exactly 256. Any other value means a mark was set, and at 480 samples per
        // period a block of 256 holds at most one.
        if (shifter.lastMark != lastMark - 256)
            periods.push_back(shifter.grains.period);
        lastMark = shifter.lastMark;
    }
    // 40 calls cover 10240 samples, about 21 periods of 480. The lower bound keeps the loop below
    // from passing on an empty list.
    ASSERT_GE(periods.size(), 15u);
    for (int p : periods)
        EXPECT_NEAR(p, 480, 1);
}

namespace
{
// The kernels chained as the voice engine runs them per hop.
struct Chain
{
    // Lengths and latency handed to the shifter are multiplied by the oversampling factor, so they
    // last equally long at each rate: with two stages the latency is 2048 samples at four times
    // the rate, the time of 512 at the base rate.
    Chain(float rate, int hop, int stages, float pitchFactor, float formantFactor)
        : hopSize(hop), factor(1 << stages),
          detector(10, 2, static_cast<int>(rate), { f0Range.min, f0Range.max }),
          upsampler(hop, stages, rate),
          shifter(hop * factor, 1024 * factor / 2, static_cast<int>(rate) * factor, ratioRange, ratioRange,
                  f0Range, false),
          resampler(hop), hopBuffer(static_cast<size_t>(hop)), oversampled(static_cast<size_t>(hop * factor)),
          psola(static_cast<size_t>(std::ceil(hop * 2.0f) * factor))
    {
        shifter.stretch = formantFactor;
        // The resampler fits the stretched output back into one hop and so multiplies frequencies
        // by the stretch; dividing here cancels that. For pitch 1.26 and formant 0.8 the ratio is
        // 1.575: 200 Hz becomes 315 Hz in the shifter and 315 * 0.8 = 252 Hz after resampling,
        // which is 200 * 1.26.
        shifter.pitchRatio = pitchFactor / formantFactor;
    }

    std::vector<float> run(const std::vector<float>& input)
    {
        std::vector<float> output;
        // Only whole hops are processed; a remainder shorter than a hop is dropped.
        for (size_t k = 0; k + static_cast<size_t>(hopSize) <= input.size(); k += static_cast<size_t>(hopSize))
        {
            std::copy(input.begin() + static_cast<long>(k), input.begin() + static_cast<long>(k) + hopSize,
                      hopBuffer.data);
            // The detector sees the hop at the base rate. Its result is in Hz, so it holds
            // unchanged for the shifter at the oversampled rate.
            const float f0 = detector.process(hopBuffer, hopSize);
            upsampler.process(hopBuffer, oversampled);
            int length = 0;
            shifter.process(oversampled, f0, psola, length);
            // Fractional stretches make the length vary between calls: 256 * 1.4 = 358.4 gives
            // 358, 358, then 359. The resampler's tables must be rebuilt before it reads a block
            // of another length.
            if (length != resampler.inLength)
            {
                resampler.inLength = length;
                resampler.setInputLength();
            }
            // hopBuffer now takes the output, which is possible only because the detector and the
            // upsampler have already read the input from it.
            resampler.resample(psola.data, hopBuffer.data);
            output.insert(output.end(), hopBuffer.data, hopBuffer.data + hopSize);
        }
        return output;
    }

    int hopSize;
    // Members are initialised in declaration order, so factor has to stay above shifter,
    // oversampled and psola, whose sizes are computed from it.
    int factor;
    PitchDetector detector;
    Upsampler upsampler;
    PsolaShifter shifter;
    LinearResampler resampler;
    AlignedBuffer<float> hopBuffer, oversampled, psola;
};
} // namespace

// What the listener hears: the output's f0 moves by the pitch factor, with or
// without a formant shift, at the base rate and oversampled.
TEST(PsolaShifter, ChainMovesTheMeasuredF0ByThePitchFactor)
{
    struct Case
    {
        float rate;
        int hop, stages;
        double f0;
        float pitch, formant;
    };
    const std::vector<Case> cases {
        { 48000.0f, 256, 0, 150.0, 1.5f, 1.0f },  { 48000.0f, 256, 0, 220.0, 0.7f, 1.0f },
        { 48000.0f, 256, 0, 180.0, 1.0f, 1.4f },  { 44100.0f, 256, 0, 200.0, 1.26f, 0.8f },
        { 48000.0f, 64, 2, 160.0, 2.0f, 1.0f },   { 44100.0f, 64, 2, 300.0, 0.5f, 1.0f },
        { 48000.0f, 64, 2, 240.0, 1.19f, 1.25f },
    };
    for (const Case& c : cases)
    {
        synthetic::Voice v;
        v.f0 = c.f0;
        v.sampleRate = c.rate;
        v.length = static_cast<int>(c.rate * 0.6f);
        v.highestHarmonicHz = 6000.0;
        Chain chain(c.rate, c.hop, c.stages, c.pitch, c.formant);
        const std::vector<float> out = chain.run(synthetic::makeVoice(v));
        const double measured = synthetic::medianF0(out, c.rate, 60.0, 1500.0, 4096, 1024,
                                                    static_cast<int>(c.rate * 0.2f));
        // The tolerance is 2 % of the pitch factor: 150 Hz at 1.5 must measure between 220.5 and
        // 229.5 Hz.
        EXPECT_NEAR(measured / c.f0, c.pitch, c.pitch * 0.02)
            << "rate " << c.rate << " stages " << c.stages << " f0 " << c.f0 << " formant " << c.formant;
    }
}

namespace
{
// The overlap-add as it stood before its accumulator became a ring: the sum
// shifted left by each call's output, zeros entering at the end.
struct ShiftingOverlapAdd
{
    ShiftingOverlapAdd(int n, int latency, int rate, bool lowLatency)
        : shifter(n, latency, rate, ratioRange, ratioRange, f0Range, lowLatency),
          accumulator(shifter.accumulator.size), frame(static_cast<size_t>(shifter.inputSize))
    {
    }

    void process(const AlignedBuffer<float>& in, float f0, AlignedBuffer<float>& output, int& outputLength)
    {
        PsolaShifter& s = shifter;
        const int n = s.length, g = s.maxPeriod;
        const float r = static_cast<float>(s.sampleRate);
        const float k = std::clamp(s.stretch, 0.0f, s.maxStretch);
        outputLength = std::clamp(static_cast<int>(static_cast<float>(n) * k + s.carry), 0, s.maxOutput);
        // The new block goes in first, so the frame read next already contains it and lookAhead +
        // j can index its samples.
        s.input.write(in.data, static_cast<size_t>(n));
        s.input.read(frame.data, frame.size);
        const float synthesisF0 = f0 * s.pitchRatio.load();
        int o = 0;
        for (int j = 0; j < n; ++j)
        {
            float p = s.analysisPhase + (s.lastF0 / r + static_cast<float>(j) * (((f0 - s.lastF0) / n) / r));
            // A mark falls where the phase crosses 0.5; subtracting 1 then restarts it near -0.5.
            // The f0 glides linearly from the last call's value to this one's, which avoids a jump
            // at block borders.
            if (s.analysisPhase < 0.5f && 0.5f <= p)
            {
                const int position = s.lookAhead + j;
                // The distance to the previous mark is the period, so lastMark may be moved only
                // after this call.
                s.grains.extract(frame, position, position - s.lastMark);
                p -= 1.0f;
                s.lastMark = position;
            }
            // Output advances in step with input, so a grain is used only from the output position
            // that matches its mark. With n = 3, k = 1.5 and no carry, end runs 1, 3, 4.
            const int end = std::min(static_cast<int>(static_cast<float>(j + 1) * k + s.carry), outputLength);
            s.analysisPhase = p;
            for (; o < end; ++o)
            {
                // Dividing by outputLength needs no zero check, because this loop runs only while
                // o is below it.
                float q = s.synthesisPhase
                          + (s.lastSynthesisF0 / r
                             + static_cast<float>(o) * (((synthesisF0 - s.lastSynthesisF0) / outputLength) / r));
                if (s.synthesisPhase < 0.5f && 0.5f <= q)
                {
                    const int d = s.grains.period;
                    // The grain is centred on g + o. With g = 100, d = 20 and o = 5 it covers 85
                    // to 124; since d is at most g, it never starts before o.
                    for (int i = 0; i < 2 * d; ++i)
                        accumulator.data[g - d + o + i] += s.grains.grain.data[i];
                    q -= 1.0f;
                }
                s.synthesisPhase = q;
            }
        }
        // Rebases the mark to the start of the next block. The f0 values are stored only now
        // because the loop above glides from the old ones.
        s.lastMark -= n;
        s.lastF0 = f0;
        s.lastSynthesisF0 = synthesisF0;
        const int total = static_cast<int>(accumulator.size);
        std::copy(accumulator.data, accumulator.data + outputLength, output.data);
        std::copy(accumulator.data + outputLength, accumulator.data + total, accumulator.data);
        std::fill(accumulator.data + total - outputLength, accumulator.data + total, 0.0f);
        s.carry = (static_cast<float>(n) * k + s.carry) - static_cast<float>(outputLength);
    }

    // Must stay the first member: the other two take their sizes from it.
    PsolaShifter shifter; // its state and grains; its accumulator unused
    AlignedBuffer<float> accumulator;
    AlignedBuffer<float> frame;
};
} // namespace

// The ring accumulator emits exactly the samples the shifting one did, call
// after call and across many wraps, with the stretch and f0 moving.
TEST(PsolaShifter, RingAccumulatorMatchesTheShiftingOne)
{
    struct Case
    {
        int n, latency, rate;
        bool lowLatency;
    };
    // Only the block of 37 exercises the carry. The stretches below are multiples of 0.125, so 256
    // samples always give whole lengths, while 37 * 0.5 = 18.5 leaves 0.5 over.
    for (const Case c : { Case { 256, 0, 48000, true }, Case { 256, 8192, 768000, false },
                          Case { 37, 512, 96000, false } })
    {
        SCOPED_TRACE(testing::Message() << "n " << c.n << " at " << c.rate);
        PsolaShifter ring(c.n, c.latency, c.rate, ratioRange, ratioRange, f0Range, c.lowLatency);
        ShiftingOverlapAdd shifting(c.n, c.latency, c.rate, c.lowLatency);
        synthetic::Voice v;
        v.f0 = 140.0;
        v.f0End = 500.0;
        v.sampleRate = c.rate;
        v.length = c.n * 600;
        v.highestHarmonicHz = 4000.0;
        const auto x = synthetic::makeVoice(v);
        AlignedBuffer<float> in(static_cast<size_t>(c.n));
        AlignedBuffer<float> a(static_cast<size_t>(ring.maxOutput)), b(static_cast<size_t>(ring.maxOutput));
        for (int call = 0; call < 600; ++call)
        {
            std::copy(x.begin() + call * c.n, x.begin() + (call + 1) * c.n, in.data);
            // 7 and 13 share no factor, so 13 calls in a row visit all 13 stretches from 0.5 to
            // 2.0, in jumps: 0.5, 1.375, 0.625 and so on.
            const float stretch = 0.5f + 1.5f * static_cast<float>((call * 7) % 13) / 12.0f;
            const float f0 = 140.0f * std::pow(500.0f / 140.0f, static_cast<float>(call) / 600.0f);
            ring.stretch = shifting.shifter.stretch = stretch;
            ring.pitchRatio = shifting.shifter.pitchRatio = 1.3f / stretch;
            int lengthA = 0, lengthB = 0;
            ring.process(in, f0, a, lengthA);
            shifting.process(in, f0, b, lengthB);
            // Lengths are compared first because the loop indexes both buffers by lengthA. Samples
            // must then match exactly, not within a tolerance.
            ASSERT_EQ(lengthA, lengthB) << "call " << call;
            for (int i = 0; i < lengthA; ++i)
                ASSERT_EQ(a.data[i], b.data[i]) << "call " << call << ", sample " << i;
        }
    }
}
