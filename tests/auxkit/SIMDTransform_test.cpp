/*
 * Checks the block transforms that map a buffer of inputs in 0 to 1 through a ShaperTable: type 1
 * reads the nearest entry, type 2 interpolates and type 0 writes nothing. The fixture stores each
 * entry's own index, so an output shows directly which table position was read. The cases cover
 * block splitting, untouched memory past the count, inputs outside the range and a table resized
 * after the transform was made.
 */
#include "auxkit/SIMDTransform.h"
#include "auxkit/ShaperTable.h"

#include <gtest/gtest.h>

#include <cmath>
#include <limits>
#include <random>
#include <vector>

using auxkit::detail::makeSIMDTransform;

namespace
{
class TableTransform : public ::testing::Test
{
protected:
    void SetUp() override { fill(); }

    // Separate from SetUp because a resize leaves a zeroed table that has to be filled again.
    void fill()
    {
        for (size_t i = 0; i < table.entries.size; ++i)
            table.entries.data[i] = static_cast<float>(i);
    }

    ShaperTable table;
};

TEST_F(TableTransform, RoundAndLinearAtTheMarks)
{
    const std::vector<float> in { 0.0f, 0.5f, 1.0f };
    std::vector<float> out(3, -1.0f);

    makeSIMDTransform(table, 1024, 1)->transform(in.data(), out.data(), 3);
    EXPECT_EQ(out, (std::vector<float> { 0.0f, 512.0f, 1023.0f })); // 511.5 rounds to even

    // Type 2 keeps the fraction: 0.5 * 1023 = 511.5 lies halfway between entries 511 and 512.
    makeSIMDTransform(table, 1024, 2)->transform(in.data(), out.data(), 3);
    EXPECT_EQ(out, (std::vector<float> { 0.0f, 511.5f, 1023.0f }));
}

TEST_F(TableTransform, LinearMatchesLookupAndRoundTheNearestEntry)
{
    table.entries.data[7] = 100.0f; // a non-linear table
    std::mt19937 random(7);
    std::uniform_real_distribution<float> unit(0.0f, 1.0f);
    std::vector<float> in(3000);
    for (auto& x : in)
        x = unit(random);

    std::vector<float> linear(in.size()), round(in.size());
    makeSIMDTransform(table, 1024, 2)->transform(in.data(), linear.data(), static_cast<int>(in.size()));
    makeSIMDTransform(table, 1024, 1)->transform(in.data(), round.data(), static_cast<int>(in.size()));
    for (size_t k = 0; k < in.size(); ++k)
    {
        ASSERT_FLOAT_EQ(linear[k], table.lookup(in[k])) << in[k];
        // nearbyint rounds a tie to even in the default rounding mode, as the transform does at
        // 511.5.
        ASSERT_EQ(round[k], table.entries.data[static_cast<size_t>(std::nearbyint(in[k] * 1023.0f))]) << in[k];
    }
}

TEST_F(TableTransform, WorksInBlocksAndWritesNothingBeyondCount)
{
    struct BlockCase
    {
        size_t blockSize;
        int count;
    };
    // 2500 in blocks of 1024 leaves a remainder of 452, 1000 in blocks of 256 one of 232, and a
    // block size of 1 makes five full blocks.
    for (const auto c : { BlockCase { 1024, 2500 }, BlockCase { 256, 1000 }, BlockCase { 1, 5 } })
    {
        for (int type : { 1, 2 })
        {
            auto transform = makeSIMDTransform(table, 1024, type);
            transform->setBlockSize(c.blockSize);
            EXPECT_EQ(transform->getBlockSize(), static_cast<int>(c.blockSize));

            std::vector<float> in(static_cast<size_t>(c.count));
            for (size_t k = 0; k < in.size(); ++k)
                in[k] = static_cast<float>(k % 1024) / 1023.0f;
            // The extra element at the end keeps its -1 unless the transform writes past count.
            std::vector<float> out(in.size() + 1, -1.0f);
            transform->transform(in.data(), out.data(), c.count);

            for (size_t k = 0; k < in.size(); ++k)
                ASSERT_NEAR(out[k], static_cast<float>(k % 1024), 1e-3f) << "type " << type << " k " << k;
            EXPECT_EQ(out.back(), -1.0f) << "type " << type;
        }
    }
}

TEST_F(TableTransform, NothingWrittenForEmptyCountsOrOff)
{
    const std::vector<float> in(8, 0.5f);
    std::vector<float> out(8, -1.0f);
    for (int type : { 0, 1, 2 })
    {
        auto transform = makeSIMDTransform(table, 1024, type);
        // Type 0 is a valid object that does nothing, while an unknown type gives null.
        ASSERT_NE(transform, nullptr);
        EXPECT_EQ(transform->getType(), type);
        transform->transform(in.data(), out.data(), 0);
        transform->transform(in.data(), out.data(), -3);
    }
    makeSIMDTransform(table, 1024, 0)->transform(in.data(), out.data(), 8);
    EXPECT_EQ(out, std::vector<float>(8, -1.0f));

    EXPECT_EQ(makeSIMDTransform(table, 1024, 7), nullptr);
    EXPECT_EQ(makeSIMDTransform(table, 1024, -1), nullptr);
}

TEST_F(TableTransform, InputsOutsideTheRangeReadTheEnds)
{
    const float inf = std::numeric_limits<float>::infinity();
    // A NaN must read entry 0. 3.0e9 is beyond a 32-bit integer even before scaling, so it has to
    // be clamped before it becomes an index.
    const std::vector<float> in { -0.5f, 1.5f, inf, -inf, std::numeric_limits<float>::quiet_NaN(), 3.0e9f };
    const std::vector<float> ends { 0.0f, 1023.0f, 1023.0f, 0.0f, 0.0f, 1023.0f };
    for (int type : { 1, 2 })
    {
        std::vector<float> out(in.size(), -1.0f);
        makeSIMDTransform(table, 1024, type)->transform(in.data(), out.data(), static_cast<int>(in.size()));
        EXPECT_EQ(out, ends) << "type " << type;
    }
}

TEST_F(TableTransform, FollowsAResizedTable)
{
    auto linear = makeSIMDTransform(table, 1024, 2);
    auto round = makeSIMDTransform(table, 1024, 1);
    // Both transforms were made for the 1024-entry table, so they must take data and size from the
    // table when they are called. At 4096 entries 0.5 lies at 2047.5, which type 1 rounds to the
    // even 2048.
    table.resize(4096);
    fill();
    const float in[] = { 1.0f, 0.5f };
    float out[2] = {};
    linear->transform(in, out, 2);
    EXPECT_EQ(out[0], 4095.0f);
    EXPECT_EQ(out[1], 2047.5f);
    round->transform(in, out, 2);
    EXPECT_EQ(out[0], 4095.0f);
    EXPECT_EQ(out[1], 2048.0f);
}
} // namespace
