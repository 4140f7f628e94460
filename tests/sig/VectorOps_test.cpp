/*
 * Pins down the edge behaviour of the array helpers: rounding, saturation, NaN, ties, empty input
 * and cancellation. Simple cases use expected values written out by hand. The vectorised searches,
 * the fused normalise pass and the real-part extraction are instead compared with plain versions
 * on generated data, with NaN and infinity planted at chosen places.
 */
#include "sig/VectorOps.h"

#include <gtest/gtest.h>

#include <cmath>
#include <cstdint>
#include <limits>
#include <random>
#include <utility>
#include <vector>

TEST(VectorOps, FloatToInt32Conversions)
{
    const float nan = std::numeric_limits<float>::quiet_NaN();
    const std::int32_t top = std::numeric_limits<std::int32_t>::max();
    const std::int32_t bottom = std::numeric_limits<std::int32_t>::min();
    struct Case
    {
        float in;
        std::int32_t nearest, towardZero;
    };
    // Nearest rounds ties to even, so 0.5 gives 0 while 1.5 and 2.5 both give 2. Values out of
    // range stick at the integer limits, and 2147483648.0f, one past the largest int32, already
    // counts as out of range. NaN becomes 0.
    const std::vector<Case> cases {
        { 0.5f, 0, 0 },      { 1.5f, 2, 1 },          { 2.5f, 2, 2 },        { 511.5f, 512, 511 },
        { -0.5f, 0, 0 },     { -1.5f, -2, -1 },       { -1.7f, -2, -1 },     { 1.7f, 2, 1 },
        { 3e9f, top, top },  { -3e9f, bottom, bottom }, { 2147483648.0f, top, top }, { nan, 0, 0 },
    };
    for (const Case& c : cases)
    {
        // 7 is not an expected result in the table, so a conversion that writes nothing fails.
        std::int32_t nearest = 7, towardZero = 7;
        sig::toInt32Nearest(&c.in, &nearest, 1);
        sig::toInt32TowardZero(&c.in, &towardZero, 1);
        EXPECT_EQ(nearest, c.nearest) << c.in;
        EXPECT_EQ(towardZero, c.towardZero) << c.in;
    }

    // top - 1 plus 3 would overflow and must stop at top, while bottom + 3 is ordinary addition.
    // The upper limit of 6 then lowers the first value and leaves the very negative one alone.
    std::int32_t values[] = { top - 1, 5, bottom };
    sig::addConstantSaturating(values, 3, 3);
    EXPECT_EQ(values[0], top);
    EXPECT_EQ(values[1], 8);
    sig::limitAbove(values, 6, 3);
    EXPECT_EQ(values[0], 6);
    EXPECT_EQ(values[2], bottom + 3);
}

TEST(VectorOps, ClampSendsNaNToTheLowerBound)
{
    float x[] = { -1.0f, 0.5f, 7.0f, std::numeric_limits<float>::quiet_NaN(),
                  std::numeric_limits<float>::infinity(), -std::numeric_limits<float>::infinity() };
    // Comparisons with NaN are false, so the order and form of the comparisons inside a clamp
    // decide what NaN turns into; the fourth value fixes that to the lower bound.
    sig::clamp(x, 0.0f, 3.0f, 6);
    const float expected[] = { 0.0f, 0.5f, 3.0f, 0.0f, 3.0f, 0.0f };
    for (int i = 0; i < 6; ++i)
        EXPECT_EQ(x[i], expected[i]) << i;
}

TEST(VectorOps, AccurateSumsSurviveCancellation)
{
    // Floats near 1e8 are 8 apart, so a plain left-to-right float sum loses the first 1 and ends
    // at 1 instead of 2.
    const float values[] = { 1e8f, 1.0f, -1e8f, 1.0f };
    EXPECT_EQ(sig::sumAccurate(values, 4), 2.0f);
    const float ones[] = { 1.0f, 1.0f, 1.0f, 1.0f };
    EXPECT_EQ(sig::dotAccurate(values, ones, 4), 2.0f);
    EXPECT_EQ(sig::sumAccurate(values, 0), 0.0f);
}

TEST(VectorOps, SumOfNonNegativeValuesMatchesTheCompensatedSum)
{
    // Squares spanning many orders of magnitude, as a level window holds
    // after an onset; one is left over by the four chains.
    std::vector<float> squares(2049);
    for (size_t i = 0; i < squares.size(); ++i)
    {
        // The amplitude steps from 1 down to 1e-8 and repeats every nine samples, so the squares
        // reach down to about 1e-16.
        const float v = std::sin(0.37f * static_cast<float>(i)) * std::pow(10.0f, -static_cast<float>(i % 9));
        squares[i] = v * v;
    }
    const int n = static_cast<int>(squares.size());
    // Equality is exact here: the faster sum must round to the same float as the compensated one.
    EXPECT_EQ(sig::sumNonNegative(squares.data(), n), sig::sumAccurate(squares.data(), n));
    // Three values are too few to give each of the four chains one.
    EXPECT_EQ(sig::sumNonNegative(squares.data(), 3), sig::sumAccurate(squares.data(), 3));
    EXPECT_EQ(sig::sumNonNegative(squares.data(), 0), 0.0f);
}

TEST(VectorOps, ExtremaReportTheFirstIndex)
{
    // The minimum 1 sits at indices 1 and 3 and the maximum 5 at 2 and 4; the earlier index must
    // win. An empty input gives index -1.
    const float x[] = { 3.0f, 1.0f, 5.0f, 1.0f, 5.0f };
    const sig::Range r = sig::minMax(x, 5);
    EXPECT_EQ(r.min, 1.0f);
    EXPECT_EQ(r.max, 5.0f);
    EXPECT_EQ(sig::minimumAt(x, 5).index, 1);
    EXPECT_EQ(sig::maximumAt(x, 5).index, 2);
    EXPECT_EQ(sig::minimumAt(x, 0).index, -1);
}

namespace
{
// The plain searches: start from the first value, replace only on strictly
// better ones.
sig::Extremum plainSearch(const std::vector<float>& x, int begin, int end, bool greatest)
{
    if (begin >= end)
        return { 0.0f, -1 };
    // A NaN in first place stays to the end, since nothing compares better than it, while a later
    // NaN is never taken. For a minimum, { NaN, 1 } gives NaN at begin, and { 2, NaN, 1 } gives 1
    // at begin + 2.
    sig::Extremum e { x[static_cast<size_t>(begin)], begin };
    for (int i = begin + 1; i < end; ++i)
    {
        const float v = x[static_cast<size_t>(i)];
        if (greatest ? v > e.value : v < e.value)
            e = { v, i };
    }
    return e;
}

void expectSame(sig::Extremum a, sig::Extremum b)
{
    EXPECT_EQ(a.index, b.index);
    // NaN is unequal to itself, so EXPECT_EQ would fail even when both sides hold NaN.
    if (std::isnan(b.value))
        EXPECT_TRUE(std::isnan(a.value));
    else
        EXPECT_EQ(a.value, b.value);
}
} // namespace

// The vectorised searches and the fused pass give what the plain passes give,
// ties and NaN included, at every length and split of the ranges.
TEST(VectorOps, FusedAndVectorisedSearchesMatchThePlainPasses)
{
    // The fixed seed repeats the same data on each run.
    std::mt19937 random(5);
    std::uniform_int_distribution<int> level(0, 6); // few values: many ties
    const float nan = std::numeric_limits<float>::quiet_NaN();
    const float inf = std::numeric_limits<float>::infinity();
    for (const int n : { 0, 1, 3, 4, 5, 9, 17, 64, 4097 })
        for (int variant = 0; variant < 4; ++variant)
        {
            SCOPED_TRACE(testing::Message() << "n " << n << ", variant " << variant);
            std::vector<float> x(static_cast<size_t>(n));
            for (auto& v : x)
                v = static_cast<float>(level(random)) * 0.25f - 0.5f;
            // Variant 0 keeps the data plain. The others plant a NaN first, where it sticks, a NaN
            // in the middle, where it must be skipped, or an infinity first.
            if (n > 0 && variant == 1)
                x[0] = nan;
            if (n > 2 && variant == 2)
                x[static_cast<size_t>(n / 2)] = nan;
            if (n > 0 && variant == 3)
                x[0] = inf;
            expectSame(sig::minimumAt(x.data(), n), plainSearch(x, 0, n, false));
            expectSame(sig::maximumAt(x.data(), n), plainSearch(x, 0, n, true));

            // The minimum is sought in [0, minimumEnd) and the maximum in [maximumBegin, n). For n
            // = 9 the first pair gives [0, 3) and [4, 9); the others make one range whole and the
            // other empty, or both empty.
            for (const auto& [minimumEnd, maximumBegin] : { std::pair { n / 3, n / 2 }, { 0, 0 }, { n, n }, { 0, n } })
            {
                std::vector<float> expected(x.size()), fused(x.size());
                sig::normalise(x.data(), -0.5f, 1.5f, expected.data(), n);
                const sig::Extrema e = sig::normaliseFindingExtrema(x.data(), -0.5f, 1.5f, fused.data(), n, minimumEnd,
                                                                    maximumBegin);
                for (int i = 0; i < n; ++i)
                {
                    if (!std::isnan(expected[static_cast<size_t>(i)]))
                    {
                        ASSERT_EQ(fused[static_cast<size_t>(i)], expected[static_cast<size_t>(i)]) << i;
                    }
                }
                // The extrema refer to the normalised output, so the plain search runs over
                // expected and not over x.
                expectSame(e.minimum, plainSearch(expected, 0, minimumEnd, false));
                expectSame(e.maximum, plainSearch(expected, maximumBegin, n, true));
            }

            std::vector<float> pairs(2 * x.size()), reals(x.size());
            for (int i = 0; i < n; ++i)
            {
                pairs[static_cast<size_t>(2 * i)] = x[static_cast<size_t>(i)];
                // 100 exceeds the largest finite input, 1.0, so an imaginary part that leaked in
                // would show up as the maximum.
                pairs[static_cast<size_t>(2 * i + 1)] = 100.0f; // imaginary parts stay out
            }
            const sig::Range r = sig::realParts(pairs.data(), reals.data(), n);
            const sig::Range plain = sig::minMax(x.data(), n);
            for (int i = 0; i < n; ++i)
            {
                if (!std::isnan(x[static_cast<size_t>(i)]))
                {
                    ASSERT_EQ(reals[static_cast<size_t>(i)], x[static_cast<size_t>(i)]) << i;
                }
            }
            // A Range carries no indices; the zeros merely let expectSame do its NaN-aware
            // comparison.
            expectSame({ r.min, 0 }, { plain.min, 0 });
            expectSame({ r.max, 0 }, { plain.max, 0 });
        }
}

TEST(VectorOps, WindowsFollowTheirFormulasAndSkipTinyLengths)
{
    std::vector<float> hamming(5, 1.0f), hann(5, 1.0f);
    sig::multiplyHamming(hamming.data(), 5);
    sig::multiplyHann(hann.data(), 5);
    // The windows are symmetric and span n - 1 = 4 steps: at index 1 the cosine is zero, leaving
    // 0.54 and 0.5, and both ends match.
    const float expectedHamming[] = { 0.08f, 0.54f, 1.0f, 0.54f, 0.08f };
    const float expectedHann[] = { 0.0f, 0.5f, 1.0f, 0.5f, 0.0f };
    for (int i = 0; i < 5; ++i)
    {
        EXPECT_NEAR(hamming[static_cast<size_t>(i)], expectedHamming[i], 1e-6f);
        EXPECT_NEAR(hann[static_cast<size_t>(i)], expectedHann[i], 1e-6f);
    }
    // At length 2 both samples would be window ends, 0.08 for Hamming, so the data must be left
    // unchanged instead.
    float two[] = { 1.0f, 1.0f };
    sig::multiplyHamming(two, 2);
    EXPECT_EQ(two[0], 1.0f);
    EXPECT_EQ(two[1], 1.0f);
}

TEST(VectorOps, ZeroInsertionPlacesSamplesAtThePhase)
{
    const float x[] = { 1.0f, 2.0f, 3.0f };
    float y[6];
    // With factor 2 and phase 0, x[i] lands in y[2 * i]. y starts uninitialised, so the zeros
    // between must really be written.
    sig::zeroInsert(x, 3, y, 2, 0);
    const float expected[] = { 1.0f, 0.0f, 2.0f, 0.0f, 3.0f, 0.0f };
    for (int i = 0; i < 6; ++i)
        EXPECT_EQ(y[i], expected[i]);
}
