/*
 * Checks the two rate converters around the shifter against values worked out by hand. For
 * Upsampler these are the filter coefficients of each doubling stage, the plain copy without
 * stages and the level of a constant input. For LinearResampler they are the interpolated samples,
 * the table entries built at construction and the refusal of inputs too short to interpolate. A
 * changed inLength takes effect through setInputLength, which must run before resample.
 */
#include "dsp/LinearResampler.h"
#include "dsp/Upsampler.h"

#include <gtest/gtest.h>

#include <vector>

TEST(Upsampler, StageTapsAreTheCookbookLowPassAtTheDeviceNyquist)
{
    // Both rates expect the same taps, since the cutoff is a fixed fraction of each stage's rate.
    for (const float rate : { 48000.0f, 44100.0f })
    {
        Upsampler up(64, 2, rate);
        ASSERT_EQ(up.filters.size(), 2u);
        const float* t0 = up.filters[0]->taps;
        const float* t1 = up.filters[1]->taps;
        EXPECT_FLOAT_EQ(up.filters[0]->stageRate, 2.0f * rate);
        EXPECT_FLOAT_EQ(up.filters[1]->stageRate, 4.0f * rate);
        // Order is b0, b1, b2, a0, a1, a2, not divided by a0. The cutoff rate / 2 at a stage rate
        // of 2 * rate gives w = pi/2, so alpha = 0.7071, b1 = 1 - cos w = 1 and a0 = 1 + alpha =
        // 1.7071. In the second stage w is pi/4 and alpha 0.5.
        const float stage0[] = { 0.5f, 1.0f, 0.5f, 1.7071068f, 0.0f, 0.2928932f };
        const float stage1[] = { 0.1464466f, 0.2928932f, 0.1464466f, 1.5f, -1.4142135f, 0.5f };
        for (int i = 0; i < 6; ++i)
        {
            EXPECT_NEAR(t0[i], stage0[i], 1e-6f) << rate << " stage 0 tap " << i;
            EXPECT_NEAR(t1[i], stage1[i], 1e-6f) << rate << " stage 1 tap " << i;
        }
        if (rate == 48000.0f)
        {
            EXPECT_NEAR(t0[4], 8.7e-8f, 1e-8f); // -2 cos(pi/2) in single precision
        }
    }
}

TEST(Upsampler, WithoutStagesTheHopPassesUnchanged)
{
    Upsampler up(5, 0, 48000.0f);
    AlignedBuffer<float> hop(5), out(5);
    for (int i = 0; i < 5; ++i)
        hop.data[i] = static_cast<float>(i) - 2.5f;
    up.process(hop, out);
    for (int i = 0; i < 5; ++i)
        EXPECT_EQ(out.data[i], hop.data[i]);
}

TEST(Upsampler, DirectCurrentSettlesAtItsLevel)
{
    for (const int stages : { 1, 2, 4 })
    {
        Upsampler up(16, stages, 48000.0f);
        const int j = 1 << stages;
        AlignedBuffer<float> hop(16), out(static_cast<size_t>(16 * j));
        for (int i = 0; i < 16; ++i)
            hop.data[i] = 1.0f;
        // Only the last call's output is checked, after the start-up transient has died away. The
        // stage taps pass a constant unchanged: 0.5 + 1 + 0.5 = 2 over 1.7071 + 0 + 0.2929 = 2.
        for (int call = 0; call < 200; ++call)
            up.process(hop, out); // the filters carry their state across hops
        for (int i = 0; i < 16 * j; ++i)
            ASSERT_NEAR(out.data[i], 1.0f, 1e-3f) << stages << " stages, sample " << i;
    }
}

TEST(LinearResampler, InterpolatesOntoTheOutputLength)
{
    struct Case
    {
        int in;
        std::vector<float> expected; // of x = 10, 20, 30, ...
    };
    // Output i reads position i * in / 4. For 5 inputs that is 0, 1.25, 2.5 and 3.75, hence 22.5
    // at the second. For 2 inputs the last position, 1.5, lies past the end and holds the final
    // sample.
    const std::vector<Case> cases {
        { 6, { 10.0f, 25.0f, 40.0f, 55.0f } }, // x0, (x1 + x2)/2, x3, (x4 + x5)/2
        { 2, { 10.0f, 15.0f, 20.0f, 20.0f } }, // x0, (x0 + x1)/2, x1, x1
        { 4, { 10.0f, 20.0f, 30.0f, 40.0f } }, // same length: a copy
        { 5, { 10.0f, 22.5f, 35.0f, 47.5f } },
    };
    for (const Case& c : cases)
    {
        LinearResampler resampler(4);
        resampler.inLength = c.in;
        EXPECT_TRUE(resampler.setInputLength());
        std::vector<float> x(static_cast<size_t>(c.in));
        for (size_t i = 0; i < x.size(); ++i)
            x[i] = 10.0f * static_cast<float>(i + 1);
        std::vector<float> y(4, -1.0f);
        resampler.resample(x.data(), y.data());
        for (size_t i = 0; i < 4; ++i)
            EXPECT_FLOAT_EQ(y[i], c.expected[i]) << "in " << c.in << " sample " << i;
    }
}

TEST(LinearResampler, AtConstructionOnlyTheLastEntryIsClamped)
{
    // Equal lengths put output 3 on input 3, which has no upper neighbour. The entry steps back to
    // the pair 2 and 3 and gives the upper one full weight, so the result is still input 3.
    LinearResampler resampler(4);
    EXPECT_EQ(resampler.indices.data[2], 2);
    EXPECT_EQ(resampler.indices.data[3], 2);
    EXPECT_EQ(resampler.upperWeights.data[3], 1.0f);
    EXPECT_EQ(resampler.lowerWeights.data[3], 0.0f);
}

TEST(LinearResampler, InputsTooShortToInterpolateAreRefused)
{
    for (const int in : { 1, 0, -3 })
    {
        LinearResampler resampler(4);
        resampler.inLength = in;
        EXPECT_FALSE(resampler.setInputLength()) << in;
        // Non-zero input and the -1 fill below tell apart three outcomes: samples used, output
        // left alone, and the expected zeros.
        const float x[] = { 7.0f, 7.0f };
        std::vector<float> y(4, -1.0f);
        resampler.resample(x, y.data());
        EXPECT_EQ(y, std::vector<float>(4, 0.0f)) << in;
    }
}
