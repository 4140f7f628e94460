/*
 * Pins down the layout of the settings tree and how a value is read from it. createSettingsTree
 * gives one child per setting, each with a single typed property, and getTreeParameterValue finds
 * the child by the id in a spec. The reader hands back what is stored, without converting it or
 * filling in a default, so its callers have to cope with void and with text.
 */
#include "params/ValueTreeParameter.h"

#include <gtest/gtest.h>

namespace
{
TEST(SettingsTree, HasSixChildrenInOrderWithDefaults)
{
    const auto tree = createSettingsTree();
    EXPECT_EQ(tree.getType(), TessivoxInvisibleValueTreeID);
    EXPECT_EQ(tree.getNumProperties(), 0);
    ASSERT_EQ(tree.getNumChildren(), 6);

    const char* ids[] = { "low_latency_mode",   "new_quality",         "detection_hz_low",
                          "detection_hz_high",  "noisegate_threshold", "zerocross_threshold" };
    for (int i = 0; i < 6; ++i)
    {
        const auto child = tree.getChild(i);
        EXPECT_EQ(child.getType().toString(), juce::String(ids[i]));
        EXPECT_EQ(child.getNumProperties(), 1);
        EXPECT_TRUE(child.hasProperty(param));
    }
    // Looked up by literal text here, so a change to the name behind the param identifier, which
    // would orphan saved states, is noticed.
    EXPECT_TRUE(tree.getChild(0)["param"].isBool());
    EXPECT_FALSE(static_cast<bool>(tree.getChild(0)["param"]));
    EXPECT_TRUE(tree.getChild(1)["param"].isInt());
    EXPECT_TRUE(tree.getChild(2)["param"].isDouble());
    EXPECT_EQ(static_cast<double>(getTreeParameterValue(tree, detectionHzLowTreeSpec)), 50.0);
    EXPECT_EQ(static_cast<double>(getTreeParameterValue(tree, detectionHzHighTreeSpec)), 800.0);
    EXPECT_EQ(static_cast<double>(getTreeParameterValue(tree, noisegateThresholdTreeSpec)), -30.0);
    EXPECT_EQ(static_cast<int>(getTreeParameterValue(tree, zerocrossThresholdTreeSpec)), 10);
    EXPECT_TRUE(tree.getChild(5)["param"].isInt());
}

TEST(SettingsTree, MissingChildOrPropertyReadsVoid)
{
    juce::ValueTree tree(TessivoxInvisibleValueTreeID);
    // A void var converts to 0, 0.0 and false, so a caller that has to tell a missing setting from
    // a stored zero must test isVoid first.
    auto value = getTreeParameterValue(tree, detectionHzHighTreeSpec);
    EXPECT_TRUE(value.isVoid());
    EXPECT_EQ(static_cast<int>(value), 0);
    EXPECT_EQ(static_cast<double>(value), 0.0);
    EXPECT_FALSE(static_cast<bool>(value));

    tree.appendChild(juce::ValueTree(detectionHzHighTreeSpec.id), nullptr);
    EXPECT_TRUE(getTreeParameterValue(tree, detectionHzHighTreeSpec).isVoid());
}

TEST(SettingsTree, FirstOfTwoChildrenWinsAndTextConverts)
{
    juce::ValueTree tree(TessivoxInvisibleValueTreeID);
    tree.appendChild(juce::ValueTree(detectionHzHighTreeSpec.id, { { param, "800" } }), nullptr);
    tree.appendChild(juce::ValueTree(detectionHzHighTreeSpec.id, { { param, 1200.0 } }), nullptr);
    const auto value = getTreeParameterValue(tree, detectionHzHighTreeSpec);
    // The value comes back as the stored text and becomes a number only in the cast; the second
    // child's 1200.0 is never reached.
    EXPECT_TRUE(value.isString());
    EXPECT_EQ(static_cast<double>(value), 800.0);
}
} // namespace
