/*
 * Checks how curve records become properties of a ValueTree and come back. Most cases write
 * records with writeCurve, damage or reload the tree, then compare what readCurve returns. A tree
 * needs the right type and a marker property to count as a curve, and the stored count is limited
 * by the records really present. The last case starts from a live WaveShaper instead of a list of
 * records.
 */
#include "params/CurveTree.h"
#include "params/ParameterTable.h"
#include "support/StateFixtures.h"

#include <gtest/gtest.h>

namespace
{
using statefixtures::sameRecords;

// The smallest curve used here: a flat line at 0.5 from x = 0 to x = 1.
const std::vector<CurveNodeData> defaultCurve {
    { true, false, true, 0.0f, 0.5f, false, true, true, 0.5f, 0.5f },
    { true, false, true, 1.0f, 0.5f, false, true, true, 0.5f, 0.5f },
};

TEST(CurveTree, DefaultCurveIsWrittenAsTwentyTwoPropertiesInOrderAndReadsBack)
{
    const auto tree = writeCurve(defaultCurve, wave_shaper);
    EXPECT_EQ(tree.getType().toString(), "wave_shaper");
    EXPECT_EQ(tree.getNumChildren(), 0);
    // A marker and a count, then five properties for the node and five for its control in each
    // record: 2 + 2 * 2 * 5 = 22.
    ASSERT_EQ(tree.getNumProperties(), 22);

    juce::StringArray expected { "points_datawave_shaper", "wave_shapersize" };
    // The key with "r" holds the second half of a record, its control point. Order matters because
    // the properties are compared by index.
    for (const char* key : { "wave_shaper0", "wave_shaper0r", "wave_shaper1", "wave_shaper1r" })
        for (const char* suffix : { "x", "y", "d", "h", "v" })
            expected.add(juce::String(key) + suffix);
    for (int i = 0; i < 22; ++i)
        EXPECT_EQ(tree.getPropertyName(i).toString(), expected[i]) << i;

    // The stored types are fixed as well: flags as bool, the count as int and coordinates as
    // double.
    EXPECT_TRUE(tree["points_datawave_shaper"].isBool());
    EXPECT_TRUE(tree["wave_shapersize"].isInt());
    EXPECT_EQ(static_cast<int>(tree["wave_shapersize"]), 2);
    EXPECT_TRUE(tree["wave_shaper1x"].isDouble());
    EXPECT_TRUE(tree["wave_shaper1rv"].isBool());

    EXPECT_TRUE(sameRecords(readCurve(tree, wave_shaper), defaultCurve));
}

TEST(CurveTree, ElevenOrMoreRecordsUseTwoDigitIndicesAndSurviveXml)
{
    std::vector<CurveNodeData> records;
    // Twelve records reach indices 10 and 11, the first with two digits.
    for (int i = 0; i < 12; ++i)
    {
        const float x = static_cast<float>(i) / 11.0f;
        // The flags follow different remainders, so swapped fields would show. The control x
        // climbs to 0.1 * 11 = 1.1 and must come back unclamped.
        records.push_back({ i % 2 == 0, i % 3 == 0, true, x, 1.0f - x * x, true, false, i % 2 == 1, 0.1f * i, 0.3f });
    }
    const auto tree = writeCurve(records, wave_shaper);
    EXPECT_TRUE(tree.hasProperty("wave_shaper10x"));
    EXPECT_TRUE(tree.hasProperty("wave_shaper11rv"));

    // Through XML every property comes back as text.
    const auto reloaded = juce::ValueTree::fromXml(tree.toXmlString());
    const auto read = readCurve(reloaded, wave_shaper);
    EXPECT_TRUE(sameRecords(read, records));
}

TEST(CurveTree, TreesThatAreNotStoredCurvesReadAsNoRecords)
{
    // The tree itself is intact; it is asked for under a prefix that its type does not match.
    auto wrongType = writeCurve(defaultCurve, wave_shaper);
    EXPECT_TRUE(readCurve(wrongType, "other").empty()); // type differs from the prefix

    auto noMarker = writeCurve(defaultCurve, wave_shaper);
    noMarker.removeProperty("points_datawave_shaper", nullptr);
    EXPECT_TRUE(readCurve(noMarker, wave_shaper).empty());

    // A null curve still gives a tree of the right type, but one that reads as no records.
    EXPECT_TRUE(readCurve(createCurveTree(wave_shaper, nullptr), wave_shaper).empty());
    EXPECT_EQ(createCurveTree(wave_shaper, nullptr).getType().toString(), "wave_shaper");
    EXPECT_TRUE(readCurve(juce::ValueTree(), wave_shaper).empty());

    auto falseMarker = writeCurve(defaultCurve, wave_shaper);
    falseMarker.setProperty("points_datawave_shaper", false, nullptr);
    EXPECT_EQ(readCurve(falseMarker, wave_shaper).size(), 2u); // only presence counts
}

TEST(CurveTree, StoredCountIsBoundedByTheRecordsPresent)
{
    const struct
    {
        // A var, so that a case can hold a number, a text as it comes from XML, or nothing.
        juce::var count;
        size_t expected;
    } cases[] = {
        { 2, 2 },
        { 3, 2 },          // a third record is not stored
        { 1000000000, 2 }, // an edited count must not exhaust memory
        { "2147483647", 2 },
        { "99999999999999999999", 2 },
        { 1, 1 },
        { 0, 0 },
        { -1, 0 },
        { "-2147483648", 0 },
        { "abc", 0 },
        { juce::var(), 0 }, // missing
    };
    for (const auto& c : cases)
    {
        auto tree = writeCurve(defaultCurve, wave_shaper);
        // Removes the property for the missing case, since setting a void value would leave the
        // property in place.
        if (c.count.isVoid())
            tree.removeProperty("wave_shapersize", nullptr);
        else
            tree.setProperty("wave_shapersize", c.count, nullptr);
        SCOPED_TRACE(c.count.toString());
        EXPECT_EQ(readCurve(tree, wave_shaper).size(), c.expected);
    }
}

TEST(CurveTree, PartlyStoredRecordKeepsZeroAndFalseForWhatIsMissing)
{
    auto tree = writeCurve(defaultCurve, wave_shaper);
    tree.setProperty("wave_shapersize", 3, nullptr);
    // One property is enough for the third record to count as present; with none of its properties
    // stored, a count of 3 reads as two records.
    tree.setProperty("wave_shaper2ry", 0.75, nullptr);
    const auto read = readCurve(tree, wave_shaper);
    ASSERT_EQ(read.size(), 3u);
    // The 0.75 lands in the last field, the control's y, and the other nine keep their zero or
    // false.
    EXPECT_TRUE(statefixtures::sameRecord(read[2], { false, false, false, 0.0f, 0.0f, false, false, false, 0.0f, 0.75f }));
}

TEST(CurveTree, SnapshotOfTheLiveCurveCopiesNodesAndControls)
{
    std::vector<CurveNodeData> records {
        { true, false, true, 0.0f, 0.2f, false, true, true, 0.5f, 0.5f },
        { false, true, true, 0.4f, 0.8f, false, true, true, 0.25f, 0.75f },
        { true, false, true, 1.0f, 0.1f, false, true, true, 0.5f, 0.5f },
    };
    auto curve = std::make_unique<auxkit::WaveShaper<float>>(records);
    // Takes the nodes from the live shaper, so reading the tree back must give the records it was
    // built from.
    const auto tree = createCurveTree(wave_shaper, curve);
    EXPECT_EQ(static_cast<int>(tree["wave_shapersize"]), 3);
    EXPECT_TRUE(sameRecords(readCurve(tree, wave_shaper), records));
}
} // namespace
