/*
 * Checks how a saved plugin state is taken in: the screening of its bytes and XML text, the
 * upgrade of version 512 trees, the restoring of settings and the repair of curve records. The
 * cases build small trees or raw blocks, run one step on them and compare the outcome with literal
 * values or with a second way of getting it. A ValueTree is a handle to a shared node, so several
 * checks ask which node was changed. The upgrade converts settings to typed values but leaves them
 * out of range where they are; the restore step does the clamping.
 */
#include "params/ProcessorStateFormat.h"
#include "params/ValueTreeParameter.h"
#include "support/StateFixtures.h"

#include <gtest/gtest.h>

#include <cmath>
#include <cstring>
#include <limits>
#include <vector>

namespace
{
juce::ValueTree paramChild(const juce::String& id, const juce::var& value)
{
    return juce::ValueTree("PARAM", { { "id", id }, { "value", value } });
}

// The root is stamped 512 whatever version a case later passes to upgradeState. Each node passed
// in must have no parent yet, since a node can sit in one tree at a time.
juce::ValueTree version512Root(std::initializer_list<juce::ValueTree> params)
{
    juce::ValueTree old(TessivoxValueTreeID);
    for (const auto& p : params)
        old.appendChild(p, nullptr);
    return juce::ValueTree("Tessivox", { { "TessivoxVersion", 512 } }, { old });
}

TEST(StateUpgrade, ReturnsADeepCopyAndUpgradesOnlyVersion512)
{
    EXPECT_FALSE(upgradeState(513, 0, juce::ValueTree()).isValid());

    for (const int version : { 0, 511, 513, 514, -512 })
    {
        const auto loaded = version512Root({ paramChild("new_quality", "3.0") });
        const auto before = loaded.toXmlString();
        // The root still says TessivoxVersion 512, so an unchanged copy proves that the version
        // argument decides, by exact match, and not the property in the tree.
        const auto copy = upgradeState(513, version, loaded);
        SCOPED_TRACE(version);
        EXPECT_TRUE(copy.isEquivalentTo(loaded));
        // If the copy shared nodes with the loaded tree, this write would reach the loaded tree as
        // well.
        copy.getChild(0).getChild(0).setProperty("value", "4.0", nullptr);
        EXPECT_EQ(loaded.toXmlString(), before); // the loaded tree is never changed
    }

    const auto loaded = version512Root({ paramChild("new_quality", "3.0") });
    const auto before = loaded.toXmlString();
    const auto upgraded = upgradeState(513, 512, loaded);
    EXPECT_TRUE(upgraded.getChildWithName(TessivoxInvisibleValueTreeID).isValid());
    EXPECT_EQ(loaded.toXmlString(), before);
}

TEST(StateUpgrade, From512MovesTheSixSettingsOutOfTheParameterSubtree)
{
    auto root = juce::ValueTree::fromXml(statefixtures::version512Xml());
    ASSERT_TRUE(root.isValid());
    upgradeFrom512(root);

    ASSERT_EQ(root.getNumChildren(), 3);
    const auto params = root.getChild(0);
    ASSERT_EQ(params.getNumChildren(), 3);
    EXPECT_EQ(params.getChild(0)["id"].toString(), "gain");
    EXPECT_EQ(params.getChild(1)["id"].toString(), "formant");
    EXPECT_EQ(params.getChild(2)["id"].toString(), "pitch");
    // The in-place step keeps the version number, so the number alone does not tell whether a tree
    // has been upgraded.
    EXPECT_EQ(static_cast<int>(root["TessivoxVersion"]), 512);

    const auto settings = root.getChild(2); // appended after the curve
    EXPECT_EQ(settings.getType(), TessivoxInvisibleValueTreeID);
    const char* ids[] = { "low_latency_mode", "new_quality", "detection_hz_low",
                          "detection_hz_high", "noisegate_threshold", "zerocross_threshold" };
    ASSERT_EQ(settings.getNumChildren(), 6);
    for (int i = 0; i < 6; ++i)
        EXPECT_EQ(settings.getChild(i).getType().toString(), ids[i]);

    // Attributes read from XML are text, so the type checks show a real conversion and not a
    // string that merely reads as the right number.
    EXPECT_TRUE(settings.getChild(0)[param].isBool());
    EXPECT_TRUE(static_cast<bool>(settings.getChild(0)[param]));
    EXPECT_TRUE(settings.getChild(1)[param].isInt());
    EXPECT_EQ(static_cast<int>(settings.getChild(1)[param]), 3);
    EXPECT_TRUE(settings.getChild(2)[param].isDouble());
    EXPECT_EQ(static_cast<double>(settings.getChild(2)[param]), 80.0);
    EXPECT_EQ(static_cast<double>(settings.getChild(3)[param]), 1200.0);
    EXPECT_EQ(static_cast<double>(settings.getChild(4)[param]), -42.5);
    EXPECT_EQ(static_cast<int>(settings.getChild(5)[param]), 25);
}

TEST(StateUpgrade, From512TakesFirstMatchTruncatesAndDefaultsMissingToZero)
{
    // Three of these five children are matched and moved. The fraction is dropped towards zero, so
    // "-7.9" becomes -7 and not the -8 that rounding down would give.
    auto root = version512Root({ paramChild("zerocross_threshold", "-7.9"),
                                 paramChild("zerocross_threshold", "50"),
                                 paramChild("Detection_Hz_Low", "120"), // case matters
                                 paramChild("new_quality", "1e30"),     // beyond int: saturates
                                 paramChild("low_latency_mode", "0.0") });
    upgradeFrom512(root);
    const auto settings = root.getChildWithName(TessivoxInvisibleValueTreeID);
    EXPECT_EQ(static_cast<int>(getTreeParameterValue(settings, zerocrossThresholdTreeSpec)), -7);
    // The id differs in case, so the setting counts as missing and becomes 0.0. That is below its
    // range, and the restore step would turn it into 50.0.
    EXPECT_EQ(static_cast<double>(getTreeParameterValue(settings, detectionHzLowTreeSpec)), 0.0);
    EXPECT_EQ(static_cast<int>(getTreeParameterValue(settings, newQualityTreeSpec)),
              std::numeric_limits<int>::max());
    EXPECT_FALSE(static_cast<bool>(getTreeParameterValue(settings, lowLatencyModeTreeSpec)));
    EXPECT_EQ(static_cast<double>(getTreeParameterValue(settings, detectionHzHighTreeSpec)), 0.0);

    const auto old = root.getChildWithName(TessivoxValueTreeID);
    ASSERT_EQ(old.getNumChildren(), 2); // the second duplicate and the misspelt one stay
    EXPECT_EQ(old.getChild(0)["value"].toString(), "50");

    // Without a parameter subtree no settings subtree full of zeros may be added;
    // restoreInvisibleTree then finds none and leaves the current settings alone.
    auto noParams = juce::ValueTree("Tessivox", { { "TessivoxVersion", 512 } });
    upgradeFrom512(noParams);
    EXPECT_EQ(noParams.getNumChildren(), 0);
}

// Restoring settings: every value is put into its range, a missing or
// non-numeric one takes its default, a valid one is kept as stored.
TEST(SettingsRestore, ValuesAreClampedOrDefaultedByTheirRanges)
{
    // The rows for detection_hz_high show a range of 400 to 2000 with default 800: "1e9" is
    // clamped to 2000, while "inf" is not finite and takes 800, as does "12 kHz" with its trailing
    // text. For detection_hz_low the lower bound and the default are both 50, so its rows cannot
    // tell the two apart.
    const struct
    {
        const char* id;
        juce::var stored; // void: the child is missing
        double expected;
        bool keptAsStored;
    } cases[] = {
        { "detection_hz_low", "120.0", 120.0, true },
        { "detection_hz_low", "0", 50.0, false },
        { "detection_hz_low", "-1e300", 50.0, false },
        { "detection_hz_low", "nan", 50.0, false },
        { "detection_hz_low", "", 50.0, false },
        { "detection_hz_high", "800.0", 800.0, true },
        { "detection_hz_high", "0.0", 400.0, false },
        { "detection_hz_high", "1e9", 2000.0, false },
        { "detection_hz_high", "inf", 800.0, false },
        { "detection_hz_high", "12 kHz", 800.0, false },
        { "detection_hz_high", juce::var(), 800.0, false },
        { "noisegate_threshold", "5", 0.0, false },
        { "noisegate_threshold", "-60.0", -60.0, true },
        { "new_quality", "5", 5.0, true },
        { "new_quality", "6", 5.0, false },
        { "new_quality", "-2147483648", 0.0, false },
        { "new_quality", "9e-1", 0.0, false }, // an int reader would see 9
        { "new_quality", "high", 0.0, false },
        { "new_quality", 4.0, 4.0, true },     // a double as the Config window writes it
        { "zerocross_threshold", "1000", 100.0, false },
        { "zerocross_threshold", juce::var(), 10.0, false },
        { "low_latency_mode", "1", 1.0, true },
        { "low_latency_mode", "true", 1.0, true },
        { "low_latency_mode", "maybe", 0.0, false },
    };
    for (const auto& c : cases)
    {
        auto stored = createSettingsTree();
        auto child = stored.getChildWithName(c.id);
        if (c.stored.isVoid())
        {
            stored.removeChild(child, nullptr);
        }
        else
        {
            child.setProperty(param, c.stored, nullptr);
        }
        const juce::ValueTree root("Tessivox", {}, { stored });

        auto settings = createSettingsTree();
        restoreInvisibleTree(root, settings);

        SCOPED_TRACE(juce::String(c.id) + " = " + c.stored.toString());
        const auto restored = settings.getChildWithName(c.id);
        ASSERT_TRUE(restored.isValid());
        // The text "true" converts to true as a bool but to 0 as a double, so this setting is
        // compared as a bool.
        if (juce::String(c.id) == "low_latency_mode")
        {
            EXPECT_EQ(static_cast<bool>(restored[param]), c.expected != 0.0);
        }
        else
        {
            EXPECT_DOUBLE_EQ(static_cast<double>(restored[param]), c.expected);
            // A setting must read the same as an int and as a double. The text "9e-1" is 0.9 as a
            // double but 9 to an integer parser that stops at the e, so it has to be replaced by 0
            // and not kept.
            EXPECT_EQ(static_cast<int>(restored[param]), static_cast<int>(c.expected));
        }
        if (c.keptAsStored)
        {
            // Type counts as well as value: the text "120.0" has to stay text, and a double 120.0
            // would fail here.
            EXPECT_TRUE(restored[param].equalsWithSameType(c.stored));
        }
        EXPECT_EQ(settings.getNumChildren(), 6);
    }
}

TEST(SettingsRestore, MissingSubtreeLeavesTheSettingsAlone)
{
    auto settings = createSettingsTree();
    settings.getChild(3).setProperty(param, 1500.0, nullptr);
    restoreInvisibleTree(juce::ValueTree("Tessivox"), settings);
    EXPECT_EQ(static_cast<double>(settings.getChild(3)[param]), 1500.0);
}

// Something bound to a setting node (an open Config window) must keep
// reaching the settings after a load; the result is the tree a plain copy of
// the stored one gives.
TEST(SettingsRestore, SettingsKeepTheirNodes)
{
    auto stored = createSettingsTree();
    stored.getChild(3).setProperty(param, "1500", nullptr);
    stored.getChild(3).setProperty("note", "kept", nullptr);
    stored.getChild(4).removeProperty(param, nullptr);
    stored.getChild(4).setProperty("first", 1, nullptr); // before its param: the order is kept
    stored.getChild(4).setProperty(param, -20.0, nullptr);
    stored.setProperty("extra", "yes", nullptr);
    // This has to follow the edits by index above, because removing child 1 moves the later
    // children down by one.
    stored.removeChild(1, nullptr); // no new_quality
    stored.appendChild(juce::ValueTree("detection_hz_high", { { param, 999.0 } }), nullptr); // a repeat
    stored.appendChild(juce::ValueTree("unknown", { { param, 1 } }), nullptr);
    const juce::ValueTree root("Tessivox", {}, { stored });

    auto settings = createSettingsTree();
    // A value other than the default 0, so that the reset of a missing setting can be seen.
    settings.getChild(1).setProperty(param, 4, nullptr);
    // These handles play the part of the bound window. They keep their nodes alive, so a node that
    // was replaced shows up as one without the settings as its parent.
    std::vector<juce::ValueTree> before;
    for (const auto& child : settings)
        before.push_back(child);

    restoreInvisibleTree(root, settings);

    for (const auto& node : before)
    {
        // ValueTree equality means the same node, not the same content, so a look-alike node fails
        // both checks.
        EXPECT_EQ(node.getParent(), settings) << node.getType().toString();
        EXPECT_EQ(settings.getChildWithName(node.getType()), node) << node.getType().toString();
    }
    EXPECT_EQ(before[3][param].toString(), "1500");
    EXPECT_EQ(before[3]["note"].toString(), "kept");
    EXPECT_EQ(static_cast<int>(before[1][param]), 0) << "a missing setting takes its default";

    // The reference replaces the nodes outright and then clamps. Comparing XML text makes the
    // order of children and properties count, along with the extra property, the repeat and the
    // unknown child.
    auto expected = createSettingsTree();
    expected.copyPropertiesAndChildrenFrom(stored, nullptr);
    clampSettings(expected);
    EXPECT_EQ(settings.toXmlString(), expected.toXmlString());
}

TEST(CurveValidation, RejectsWhatCannotBeEvaluatedAndRepairsTheRest)
{
    const float nan = std::numeric_limits<float>::quiet_NaN();
    const float inf = std::numeric_limits<float>::infinity();
    const CurveNodeData a { true, false, true, 0.0f, 0.5f, false, true, true, 0.5f, 0.5f };
    const CurveNodeData b { true, false, true, 1.0f, 0.5f, false, true, true, 0.5f, 0.5f };
    auto with = [](CurveNodeData r, float CurveNodeData::*field, float value) {
        r.*field = value;
        return r;
    };

    // A curve needs at least two records, and a non-finite x, y, cx or cy has no sensible place in
    // the range, so one of them refuses the whole curve.
    const std::vector<std::vector<CurveNodeData>> rejected {
        {},
        { a },
        { a, with(b, &CurveNodeData::x, nan) },
        { with(a, &CurveNodeData::y, inf), b },
        { a, with(b, &CurveNodeData::cx, -inf) },
        { with(a, &CurveNodeData::cy, nan), b },
    };
    for (auto records : rejected)
        EXPECT_FALSE(validateCurveRecords(records)) << records.size();

    // Out of order and out of range on purpose. The x of -3 is clamped to 0 and comes first, the
    // record at 0.5 has its cx cut from 2 to 1, and the record at 1 goes last with its y cut from
    // 7 to 1.
    std::vector<CurveNodeData> records { with(b, &CurveNodeData::y, 7.0f), with(a, &CurveNodeData::x, -3.0f),
                                         with(with(a, &CurveNodeData::x, 0.5f), &CurveNodeData::cx, 2.0f) };
    ASSERT_TRUE(validateCurveRecords(records));
    ASSERT_EQ(records.size(), 3u);
    EXPECT_EQ(records[0].x, 0.0f);
    EXPECT_EQ(records[1].x, 0.5f);
    EXPECT_EQ(records[1].cx, 1.0f);
    EXPECT_EQ(records[2].x, 1.0f);
    EXPECT_EQ(records[2].y, 1.0f);

    std::vector<CurveNodeData> valid { a, b };
    ASSERT_TRUE(validateCurveRecords(valid));
    EXPECT_TRUE(statefixtures::sameRecords(valid, { a, b }));
}
} // namespace

namespace
{
TEST(StateBlockScreen, OnlyWellFormedUtf8WithoutForeignMarkupReachesTheParser)
{
    // An overlong form spells a character in more bytes than it needs: c0 bc would decode to 0x3c,
    // the '<', which a search for that byte would miss. The bytes f4 90 80 80 would give 0x110000,
    // one past the last code point.
    const struct
    {
        const char* bytes;
        bool valid;
    } utf8[] = {
        { "plain", true },
        { "\xc3\xa9t\xc3\xa9 \xe3\x81\x82 \xf0\x9f\x8e\xa4", true },
        { "\xc3", false },             // cut short
        { "\xe3\x81", false },
        { "\xff\xfe", false },
        { "\xc0\xbc", false },         // overlong '<'
        { "\xe0\x80\xbc", false },
        { "\xed\xa0\x80", false },     // surrogate
        { "\xf4\x90\x80\x80", false }, // beyond U+10FFFF
        { "a\x80", false },
    };
    for (const auto& c : utf8)
        EXPECT_EQ(isValidUtf8(c.bytes, std::strlen(c.bytes)), c.valid) << juce::String::toHexString(c.bytes, (int) std::strlen(c.bytes));

    EXPECT_TRUE(isPlainStateXml("<?xml version=\"1.0\" encoding=\"UTF-8\"?> <a b=\"&lt;?\"/>"));
    EXPECT_TRUE(isPlainStateXml("<a/>"));
    EXPECT_FALSE(isPlainStateXml("<?xml version=\"1.0\"?> <a><?x?>text</a>"));
    EXPECT_FALSE(isPlainStateXml("<a><!-- c --></a>"));
    EXPECT_FALSE(isPlainStateXml("<!DOCTYPE a><a/>"));
    EXPECT_FALSE(isPlainStateXml("<?xml version=\"1.0\""));

    const auto good = statefixtures::makeBlock("<?xml version=\"1.0\" encoding=\"UTF-8\"?> <Tessivox/>");
    EXPECT_TRUE(isParsableStateBlock(good.getData(), static_cast<int>(good.getSize())));
    // A multi-byte lead as the last byte of a block without its zero byte.
    const auto cut = statefixtures::makeBlock(juce::String::fromUTF8("<Tessivox a=\"\xe3\x81\x82\"/>"), 0x7fffffff);
    // That is 8 bytes of header, 13 of text up to the opening quote and 2 of the character's 3
    // bytes. The declared length is far larger, so the size argument has to bound the read.
    EXPECT_FALSE(isParsableStateBlock(cut.getData(), 8 + 13 + 2));
    // Whatever follows a zero byte inside the text is not read.
    auto zero = statefixtures::makeBlock("<Tessivox/>", 13);
    // The declared 13 bytes are 11 of text, the zero byte and this 0xff, which is not valid UTF-8
    // and would fail the block if it were read.
    zero.append("\xff", 1);
    EXPECT_TRUE(isParsableStateBlock(zero.getData(), static_cast<int>(zero.getSize())));
}
} // namespace
