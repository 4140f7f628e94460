/*
 * Pins down the parameter table: the texts shown for values, the curve from a normalised value to
 * a ratio, the host parameters' ranges and defaults, and the engine settings with their tree
 * counterparts. Expected values are written out as literals, so an edit to the table that changes
 * one of them fails here. The last case compares the named descriptors with the table itself,
 * which also fixes their order.
 */
#include "params/ParameterTable.h"

#include <gtest/gtest.h>

#include <cmath>
#include <limits>
#include <string>
#include <tuple>
#include <vector>

namespace
{
// One row of a text check: a converter, the value given to it and the exact text expected. The
// converter is held by pointer, so rows for different converters share one array.
struct TextCase
{
    const ValueToText* function;
    float value;
    const char* text;
};

TEST(ParameterTable, ValueTextsFollowTheirRules)
{
    // Quality and integer texts drop the fraction towards zero: 5.9 becomes 5, "Ultimate", and
    // -0.5 becomes 0, "Very Low". A whole number outside 0..5, such as -1 or 6, gives "42".
    // Decibels are rounded to one decimal and keep the sign, so -0.04 reads "-0.0dB".
    const TextCase cases[] = {
        { &toQualityText, 0.0f, "Very Low" },   { &toQualityText, 1.0f, "Low" },
        { &toQualityText, 2.0f, "Middle" },     { &toQualityText, 3.0f, "High" },
        { &toQualityText, 4.0f, "Very High" },  { &toQualityText, 5.9f, "Ultimate" },
        { &toQualityText, 6.0f, "42" },         { &toQualityText, -0.5f, "Very Low" },
        { &toQualityText, -1.0f, "42" },        { &toIntegerText, 199.99f, "199" },
        { &toIntegerText, -3.7f, "-3" },        { &toDecibelText, 0.0f, "0.0dB" },
        { &toDecibelText, -6.0f, "-6.0dB" },    { &toDecibelText, 30.0f, "30.0dB" },
        { &toDecibelText, 12.34f, "12.3dB" },   { &toDecibelText, -0.04f, "-0.0dB" },
        { &toPercentText, 0.0f, "50%" },        { &toPercentText, 0.25f, "75%" },
        { &toPercentText, 0.5f, "100%" },       { &toPercentText, 0.75f, "150%" },
        { &toPercentText, 1.0f, "200%" },
    };
    for (const auto& c : cases)
        EXPECT_EQ((*c.function)(c.value, 10), juce::String(c.text)) << "value " << c.value;
}

// A host or an editor can hand any float to the texts: every one gets a
// defined text (the UBSan run catches a conversion that is not).
TEST(ParameterTable, ValueTextsOfNaNAndOutOfRangeValuesAreDefined)
{
    constexpr float nan = std::numeric_limits<float>::quiet_NaN();
    constexpr float inf = std::numeric_limits<float>::infinity();
    // Integers too large for an int stop at its limits, and NaN gets a text of its own. Quality
    // has no name for any of these and falls back to "42". A percent below the range is still
    // computed: -1 gives a ratio of -0.5, so "-50%".
    const TextCase cases[] = {
        { &toQualityText, nan, "42" },          { &toQualityText, inf, "42" },
        { &toQualityText, -inf, "42" },         { &toQualityText, 3e9f, "42" },
        { &toQualityText, -3e9f, "42" },        { &toIntegerText, nan, "NaN" },
        { &toIntegerText, 3e9f, "2147483647" }, { &toIntegerText, -3e9f, "-2147483648" },
        { &toIntegerText, inf, "2147483647" },  { &toIntegerText, 2000.0f, "2000" },
        { &toPercentText, nan, "NaN%" },        { &toPercentText, 1e30f, "2147483647%" },
        { &toPercentText, -inf, "-2147483648%" }, { &toPercentText, -1.0f, "-50%" },
    };
    // The length argument of 10 does not shorten the result: "-2147483648%" has 12 characters and
    // is expected whole.
    for (const auto& c : cases)
        EXPECT_EQ((*c.function)(c.value, 10), juce::String(c.text)) << "value " << c.value;
    EXPECT_EQ(percentValueText(nan), "NaN%");

    // Every in-range value keeps the plain truncation.
    for (float v = 0.0f; v <= 1.0f; v += 1.0f / 1024.0f)
        EXPECT_EQ(percentValueText(v), juce::String(static_cast<int>(normalisedToPercent(v))) + "%") << v;
    // Starts below zero, where truncating and rounding down differ, and steps by 0.37 to meet many
    // fractions. A length of 0 must not empty the text.
    for (float v = -60.0f; v <= 2000.0f; v += 0.37f)
        EXPECT_EQ(toIntegerText(v, 0), juce::String(static_cast<int>(v))) << v;
}

TEST(ParameterTable, RatioIsPiecewiseLinearAndUnclamped)
{
    // Up to 0.5 the ratio is t + 0.5, above it 2 * t: 0.25 gives 0.75 and 0.75 gives 1.5. Both
    // pieces meet at 1, and both go on outside 0..1, so -1 gives -0.5 and 2 gives 4.
    const std::pair<float, float> cases[] = {
        { 0.0f, 0.5f }, { 0.25f, 0.75f }, { 0.5f, 1.0f }, { 0.75f, 1.5f },
        { 1.0f, 2.0f }, { -1.0f, -0.5f }, { 2.0f, 4.0f },
    };
    for (const auto& [t, ratio] : cases)
        EXPECT_FLOAT_EQ(normalisedToRatio(t), ratio) << "t " << t;
    // Compared exactly, unlike the table above: the default position of 0.5 must mean a ratio of
    // precisely 1, with no rounding error.
    EXPECT_EQ(normalisedToRatio(0.5f), 1.0f);
    EXPECT_EQ(normalisedToRatio(1.0f), 2.0f);
    // NaN passes through here, which is why the percent text has to deal with it.
    EXPECT_TRUE(std::isnan(normalisedToRatio(std::numeric_limits<float>::quiet_NaN())));
    EXPECT_FLOAT_EQ(normalisedToPercent(0.25f), 75.0f);
}

TEST(ParameterTable, HostParametersAreContinuousLinearRanges)
{
    // What the parameter made from a spec has to report, with the text of its default as the host
    // would show it.
    struct Expected
    {
        const ParameterSpec<float>* spec;
        const char* id;
        const char* name;
        float minimum, maximum, defaultValue;
        const char* defaultText;
    };
    const Expected cases[] = {
        { &gainSpec, "gain", "Gain", -6.0f, 30.0f, 0.0f, "0.0dB" },
        { &formantSpec, "formant", "Formant", 0.0f, 1.0f, 0.5f, "100%" },
        { &pitchSpec, "pitch", "Pitch", 0.0f, 1.0f, 0.5f, "100%" },
    };
    for (const auto& c : cases)
    {
        const auto parameter = c.spec->createParameter();
        EXPECT_EQ(parameter->getParameterID(), juce::String(c.id));
        EXPECT_EQ(parameter->getName(100), juce::String(c.name));
        const auto& range = parameter->range;
        EXPECT_EQ(range.start, c.minimum);
        EXPECT_EQ(range.end, c.maximum);
        // An interval of 0 means no snapping to steps, and a skew of 1 keeps the mapping linear.
        EXPECT_EQ(range.interval, 0.0f);
        EXPECT_EQ(range.skew, 1.0f);
        EXPECT_FLOAT_EQ(parameter->get(), c.defaultValue);
        EXPECT_EQ(parameter->getCurrentValueAsText(), juce::String(c.defaultText));
        // Continuous: a value between grid points survives.
        const float mid = c.minimum + 0.123f * (c.maximum - c.minimum);
        // For gain the value is -6 + 0.123 * 36 = -1.572, which snapping to whole or tenth
        // decibels would move by far more than the tolerance.
        EXPECT_NEAR(range.convertFrom0to1(range.convertTo0to1(mid)), mid, 1e-5f);
    }
}

TEST(ParameterTable, InvertedRangeNeverEndsBelowItsStart)
{
    // The maximum of 1 lies under the minimum of 3. The start is kept and the end is raised to it,
    // giving the empty range 3..3.
    const ParameterSpec<float> inverted { "odd", "Odd", 3.0f, 3.0f, 1.0f, toIntegerText };
    const auto parameter = inverted.createParameter();
    EXPECT_EQ(parameter->range.start, 3.0f);
    EXPECT_EQ(parameter->range.end, 3.0f);
}

TEST(ParameterTable, TreeSpecsRepeatTheSettings)
{
    EXPECT_EQ(newQualityTreeSpec.id.toString(), juce::String(newQualitySpec.id));
    // 5 is also the last index for which toQualityText has a name.
    EXPECT_EQ(newQualityTreeSpec.maximum, 5);
    EXPECT_EQ(detectionHzHighTreeSpec.minimum, 400.0f);
    EXPECT_EQ(detectionHzHighTreeSpec.maximum, 2000.0f);
    EXPECT_EQ(noisegateThresholdTreeSpec.defaultValue, -30.0f);
    EXPECT_EQ(zerocrossThresholdTreeSpec.defaultValue, 10);
    EXPECT_EQ(TessivoxValueTreeID.toString(), juce::String("TessivoxValueTreeID"));
    EXPECT_EQ(TessivoxInvisibleValueTreeID.toString(), juce::String("TessivoxInvisibleValueTreeID"));
    // The curve's tree takes this name as its type, and a curve is not found under a different
    // one, so a new name would lose curves already saved.
    EXPECT_EQ(wave_shaper, juce::String("wave_shaper"));
}

// Each named descriptor is made from its own row, and forEachEngineSetting
// walks them in the table's order: the order of the tree and of the state.
TEST(ParameterTable, EngineSettingsFollowTheirTableInOrder)
{
    using Described = std::tuple<std::string, std::string, double, double, double>;
    // Brings specs of different value types to one comparable tuple. A bool entry is given the
    // range 0 to 1, and if constexpr keeps its minimum and maximum from being looked up.
    auto describe = [](const std::string& id, const std::string& name, const auto& entry) {
        if constexpr (std::is_same_v<std::decay_t<decltype(entry.defaultValue)>, bool>)
            return Described { id, name, entry.defaultValue, 0.0, 1.0 };
        else
            return Described { id, name, entry.defaultValue, entry.minimum, entry.maximum };
    };
    std::vector<Described> rows;
    // The fold over the comma operator runs from left to right, so the rows are collected in table
    // order.
    std::apply([&](const auto&... row) { (rows.push_back(describe(row.id, row.name, row)), ...); }, engineSettingTable);
    std::vector<Described> specs, treeSpecs;
    forEachEngineSetting([&](const auto& spec, const auto& treeSpec) {
        specs.push_back(describe(spec.id, spec.name, spec));
        // The name comes from the plain spec, so for the tree side the comparison covers the id,
        // the default and the range.
        treeSpecs.push_back(describe(treeSpec.id.toString().toStdString(), spec.name, treeSpec));
    });
    // Comparing whole vectors catches a descriptor that is missing, repeated, out of order or made
    // from another row.
    EXPECT_EQ(specs, rows);
    EXPECT_EQ(treeSpecs, rows);
    // The comparisons above would still hold if a row left both the table and the walk, so the
    // number of rows and both ends are fixed separately.
    ASSERT_EQ(rows.size(), 6u);
    EXPECT_EQ(std::get<0>(rows[0]), "low_latency_mode");
    EXPECT_EQ(std::get<0>(rows[5]), "zerocross_threshold");
}
} // namespace
