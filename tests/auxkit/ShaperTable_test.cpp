/*
 * Checks ShaperTable on its own and as part of a WaveShaper: lookup clamps and interpolates, post
 * hands a range of entries to a worker, and resize gives a zeroed table that update() fills again.
 * A test that posts work waits for idle before it reads the entries, because the worker writes
 * them from its own thread. Expected values come from evaluating the curve directly.
 */
#include "auxkit/CurveTestSupport.h"

#include <gtest/gtest.h>

#include <cmath>
#include <limits>

namespace
{
// With entry i holding i, a lookup returns its own position, x * (size - 1).
void fillWithIndex(ShaperTable& table)
{
    for (size_t i = 0; i < table.entries.size; ++i)
        table.entries.data[i] = static_cast<float>(i);
}

TEST(ShaperTableLookup, ClampsAndInterpolates)
{
    ShaperTable table;
    ASSERT_EQ(table.entries.size, 1024u);
    fillWithIndex(table);
    const float inf = std::numeric_limits<float>::infinity();

    // 0.25 lies at 0.25 * 1023 = 255.75. NaN reads entry 0, and the float just below 1 must still
    // land on the last entry without reading past it.
    const struct
    {
        float x;
        float expected;
    } cases[] = {
        { -0.3f, 0.0f },   { 0.0f, 0.0f },  { 1.0f, 1023.0f }, { 1.7f, 1023.0f }, { inf, 1023.0f },
        { -inf, 0.0f },    { 0.5f, 511.5f }, { 0.25f, 255.75f },
        { std::numeric_limits<float>::quiet_NaN(), 0.0f },
        { std::nextafter(1.0f, 0.0f), 1023.0f },
    };
    for (const auto& c : cases)
        EXPECT_NEAR(table.lookup(c.x), c.expected, 1e-3f) << "x = " << c.x;

    // Interpolation weights, not just positions.
    table.entries.data[511] = 2.0f;
    table.entries.data[512] = 4.0f;
    // 0.5 lies at 511.5, so both neighbours weigh half: (2 + 4) / 2 = 3.
    EXPECT_FLOAT_EQ(table.lookup(0.5f), 3.0f);
}

TEST(ShaperTableLookup, StaysInsideAnyTableSize)
{
    // Two entries are the smallest table here, with a single interval to interpolate in.
    for (size_t n : { 2u, 3u, 4096u, 16384u })
    {
        ShaperTable table;
        table.resize(n);
        fillWithIndex(table);
        for (float x : { 0.0f, std::nextafter(1.0f, 0.0f), 1.0f, 0.999f, 0.5f })
        {
            const float v = table.lookup(x);
            EXPECT_GE(v, 0.0f);
            EXPECT_LE(v, static_cast<float>(n - 1));
        }
    }
}

TEST(ShaperTableJobs, JobRewritesExactlyItsRange)
{
    auxkit::WaveShaper<float> curve({ curvetest::node(0.0f, 0.0f), curvetest::node(1.0f, 1.0f) });
    auto& table = curve.getPImpl().table;
    ASSERT_TRUE(curvetest::waitUntilIdle(table));

    // Finished entries of this curve lie between 0 and 1, so -1 marks one the job left alone.
    for (size_t i = 0; i < table.entries.size; ++i)
        table.entries.data[i] = -1.0f;
    // Both ends are included, so this job writes 11 entries.
    table.post(300, 310, curve);
    ASSERT_TRUE(curvetest::waitUntilIdle(table));

    for (size_t i = 0; i < table.entries.size; ++i)
    {
        if (i >= 300 && i <= 310)
            EXPECT_FLOAT_EQ(table.entries.data[i], curvetest::expectedEntry(curve, i, 1024)) << i;
        else
            ASSERT_EQ(table.entries.data[i], -1.0f) << i;
    }
}

TEST(ShaperTableJobs, RangeIsClampedToTheTable)
{
    auxkit::WaveShaper<float> curve({ curvetest::node(0.0f, 0.0f), curvetest::node(1.0f, 1.0f) });
    auto& table = curve.getPImpl().table;
    table.resize(16);
    // A range meant for the 1024-entry table it had before.
    table.post(0, 1023, curve);
    table.post(900, 1000, curve);
    ASSERT_TRUE(curvetest::waitUntilIdle(table));
    ASSERT_EQ(table.entries.size, 16u);
    for (size_t i = 0; i < 16; ++i)
        EXPECT_FLOAT_EQ(table.entries.data[i], curvetest::expectedEntry(curve, i, 16)) << i;
}

TEST(ShaperTableJobs, ResizeGivesZeroedTableAndUpdateRefillsIt)
{
    auxkit::WaveShaper<float> curve({ curvetest::node(0.0f, 0.2f, 0.9f, 0.1f), curvetest::node(1.0f, 0.9f) });
    auto& table = curve.getPImpl().table;
    ASSERT_TRUE(curvetest::waitUntilIdle(table));

    table.resize(4096);
    // resize leaves cancel set and the table idle; the flag is cleared by the update() below.
    EXPECT_TRUE(table.idle.load());
    EXPECT_TRUE(table.cancel.load());
    EXPECT_EQ(table.size, 4096u);
    ASSERT_EQ(table.entries.size, 4096u);
    for (size_t i = 0; i < 4096; ++i)
        ASSERT_EQ(table.entries.data[i], 0.0f) << i;

    curve.update();
    EXPECT_FALSE(table.cancel.load());
    ASSERT_TRUE(curvetest::waitUntilIdle(table));
    // The comparison is exact, so expectedEntry has to follow the worker's arithmetic step by
    // step.
    for (size_t i = 0; i < 4096; ++i)
        ASSERT_EQ(table.entries.data[i], curvetest::expectedEntry(curve, i, 4096)) << i;
    // The table agrees with direct evaluation between its entries too.
    for (float x = 0.0f; x <= 1.0f; x += 0.01f)
        EXPECT_NEAR(table.lookup(x), 1.0f - curve.evaluate(x), 1e-3f) << x;
}
} // namespace
