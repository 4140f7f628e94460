/*
 * Pins down an animation value that moves by ticks, the interpolators it can be given and the
 * numeric helpers for easing. The first two tests drive a Transition in its order of use (start,
 * then advance, with value read in between); the rest call free functions directly. Comparisons
 * are exact where one pixel or one double is required, and have a tolerance where rounding may
 * differ.
 */
#include "standalone/Transition.h"

#include <gtest/gtest.h>

#include <cmath>
#include <limits>

TEST(Transition, RunsFromStartToTargetAndStops)
{
    Transition<float> t;
    EXPECT_EQ(t.value(), 0.0f) << "no interpolator yet gives the zero value";

    t.start(2.0f, 6.0f, 4, linearFloatInterpolator);
    EXPECT_EQ(t.value(), 2.0f);
    t.advance();
    EXPECT_EQ(t.value(), 3.0f);
    // Far more calls than the 4 ticks of the duration: the tick must stick at 4, or the value
    // would run past 6.
    for (int i = 0; i < 10; ++i)
        t.advance();
    EXPECT_EQ(t.tick, 4u);
    EXPECT_EQ(t.value(), 6.0f);

    // An empty interpolator keeps the shape; a new start restarts the count.
    t.start(10.0f, 20.0f, 2, {});
    // One tick of two is halfway, 10 + 0.5 * 10 = 15, which needs both the kept linear
    // interpolator and a tick back at 0.
    t.advance();
    EXPECT_EQ(t.value(), 15.0f);
}

TEST(Transition, ZeroDurationStaysAtStart)
{
    Transition<juce::Point<int>> t;
    EXPECT_EQ(t.value(), juce::Point<int>());
    // With no duration there is no progress to compute: the tick must not leave 0 and the value
    // must not jump to the target.
    t.start({ 5, 7 }, { 100, 100 }, 0, linearPointInterpolator);
    for (int i = 0; i < 3; ++i)
        t.advance();
    EXPECT_EQ(t.tick, 0u);
    EXPECT_EQ(t.value(), juce::Point<int>(5, 7));

    Transition<juce::Colour> c;
    EXPECT_EQ(c.value(), juce::Colour(0x00000000u));
}

TEST(Transition, PointInterpolatorsTruncateLikeThePanelExpects)
{
    // Halfway is -1.5, and truncation towards zero gives -1 where a floor would give -2.
    EXPECT_EQ(linearPointInterpolator({ -3, 0 }, { 0, 0 }, 0.5f), juce::Point<int>(-1, 0));

    // The slide-in lands exactly on 0 for panels below 2048 pixels.
    EXPECT_EQ(slideInInterpolator({ 700, 0 }, { 0, 0 }, 1.0f), juce::Point<int>(0, 0));
    // These edges fit a curve that ends 1/2048 short of its target: 2047/2048 truncates to 0,
    // 2048/2048 leaves a whole pixel.
    EXPECT_EQ(slideInInterpolator({ 2047, 0 }, { 0, 0 }, 1.0f).x, 0);
    EXPECT_GE(slideInInterpolator({ 2048, 0 }, { 0, 0 }, 1.0f).x, 1);
    EXPECT_EQ(slideInInterpolator({ 640, 0 }, { 0, 0 }, 0.0f).x, 639);
    EXPECT_EQ(slideInInterpolator({ 640, 0 }, { 0, 0 }, 0.5f).x, 320);

    // Ease-out cubic on y, linear on x.
    EXPECT_EQ(slideOutInterpolator({ 0, 0 }, { 0, -30 }, 0.5f), juce::Point<int>(0, -26));
    // The -26 above is -30 * (1 - 0.5^3) = -26.25, truncated.
    EXPECT_EQ(slideOutInterpolator({ 100, 0 }, { 0, -30 }, 1.0f), juce::Point<int>(0, -30));
    EXPECT_EQ(slideOutInterpolator({ 100, 0 }, { 0, -30 }, 0.25f).x, 75);
}

TEST(Transition, ColourInterpolatorBlendsEveryChannel)
{
    const juce::Colour a(0x00000000u);
    const juce::Colour b(0xFFFF8000u);
    EXPECT_EQ(colourInterpolator(a, b, 0.0f), a);
    EXPECT_EQ(colourInterpolator(a, b, 1.0f), b);
    const auto mid = colourInterpolator(a, b, 0.5f);
    // Each channel is blended by itself, 0 to 255 giving 127.5; weighting by alpha would keep red
    // at 255, as the start is transparent.
    EXPECT_NEAR(mid.getAlpha(), 128, 1);
    EXPECT_NEAR(mid.getRed(), 128, 1);
    EXPECT_NEAR(mid.getGreen(), 64, 1);
    EXPECT_EQ(mid.getBlue(), 0);
}

TEST(Easing, InverseFactorialTable)
{
    EXPECT_EQ(inverseFactorials[0], 1.0);
    EXPECT_EQ(inverseFactorials[1], 1.0);
    EXPECT_EQ(inverseFactorials[2], 0.5);
    EXPECT_EQ(inverseFactorials[3], 1.0 / 6.0);
    EXPECT_EQ(inverseFactorials[10], 1.0 / 3628800.0);
    // Correctly rounded reciprocals, far out in the table too.
    EXPECT_EQ(inverseFactorials[20], 4.110317623312165e-19);
    EXPECT_EQ(inverseFactorials[169], 2.34243164524601e-305);
}

TEST(Easing, NewtonSqrt)
{
    EXPECT_EQ(newtonSqrt(4.0), 2.0);
    EXPECT_EQ(newtonSqrt(2.0), 1.4142135623730949) << "stops one ulp below the rounded root";
    EXPECT_EQ(newtonSqrt(0.25), 0.5);
    EXPECT_EQ(newtonSqrt(0.0), 0.0);
    EXPECT_EQ(newtonSqrt(1.0), 1.0);
    EXPECT_TRUE(std::isnan(newtonSqrt(-1.0)));
    EXPECT_TRUE(std::isnan(newtonSqrt(std::numeric_limits<double>::quiet_NaN())));
    EXPECT_EQ(newtonSqrt(std::numeric_limits<double>::infinity()), std::numeric_limits<double>::infinity());
    // Dividing by the true root makes the tolerance relative, so one bound serves from 1e-300 to
    // 1e300.
    for (double x : { 1e-300, 3e-7, 0.7, 10.0, 12345.678, 1e300 })
        EXPECT_NEAR(newtonSqrt(x) / std::sqrt(x), 1.0, 1e-15) << x;
}

TEST(Easing, SeriesLogAndExp)
{
    EXPECT_EQ(seriesLog(2.0), 0.69314718055994518);
    EXPECT_EQ(seriesLog(1.0), 0.0);
    for (double x : { 0.75, 1.2, 3.0, 100.0 })
        EXPECT_NEAR(seriesLog(x), std::log(x), 1e-14) << x;

    // The sum leaves out the leading 1 of the exponential series, so it is 0 here and the loop
    // below adds the 1 itself.
    EXPECT_EQ(seriesExp(0.0, 0.0, 1, 169), 0.0);
    // The alternating series loses digits for negative x, but not many over the easing's range.
    for (double x : { -6.9, -1.0, 0.5 })
        EXPECT_NEAR((1.0 + seriesExp(x, x, 1, 169)) / std::exp(x), 1.0, 1e-10) << x;
}

TEST(Easing, EaseInExpo)
{
    EXPECT_EQ(easeInExpo(1.0), 1.0);
    // The curve is 2^(10 * (t - 1)): 0.5 gives 2^-5 = 0.03125, and 0 gives 2^-10, not 0.
    EXPECT_NEAR(easeInExpo(0.5), 0.03125, 1e-15);
    EXPECT_NEAR(easeInExpo(0.0), 1.0 / 1024.0, 1e-13);
    EXPECT_NEAR(easeInExpo(0.9), std::pow(2.0, -1.0), 1e-14);
    EXPECT_TRUE(std::isnan(easeInExpo(std::numeric_limits<double>::quiet_NaN())));
    EXPECT_EQ(easeInExpo(-std::numeric_limits<double>::infinity()), 0.0);
}
