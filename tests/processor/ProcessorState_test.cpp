/*
 * Saves, loads and damages processor states and checks what comes back. A state is a small binary
 * frame around one line of XML that holds the parameters, the settings and the curve. Most tests
 * take the state of one processor, alter its text or bytes, load it into another and compare
 * fields or the whole state again. Comparing complete states is the strictest check, as it shows
 * both that good data survives and that refused data leaves no trace.
 */
#include "params/ParameterTable.h"
#include "params/ValueTreeParameter.h"
#include "processor/OrvendaleAudioProcessor.h"
#include "support/StateFixtures.h"

#include <gtest/gtest.h>

#include <cstring>

namespace
{
using namespace statefixtures;

// Returns the value in the parameter's own units, such as decibels, not the normalised one.
float parameterValue(OrvendaleAudioProcessor& processor, const ParameterSpec<float>& spec)
{
    return processor.parameters.getRawParameterValue(spec.id)->load();
}

void setParameter(OrvendaleAudioProcessor& processor, const ParameterSpec<float>& spec, float value)
{
    auto* parameter = processor.parameters.getParameter(spec.id);
    parameter->setValueNotifyingHost(parameter->convertTo0to1(value));
}

// The default curve has two nodes, so a third one makes a restored curve easy to tell from a
// default one. The x values rise from 0 to 1.
const std::vector<CurveNodeData> threeNodes {
    { true, false, true, 0.0f, 0.2f, false, true, true, 0.5f, 0.5f },
    { false, true, true, 0.4f, 0.7f, false, true, true, 0.25f, 0.75f },
    { true, false, true, 1.0f, 0.3f, false, true, true, 0.5f, 0.5f },
};

// A processor whose every part of the state differs from the defaults.
void changeEverything(OrvendaleAudioProcessor& processor)
{
    setParameter(processor, gainSpec, 12.0f);
    setParameter(processor, formantSpec, 0.3f);
    setParameter(processor, pitchSpec, 0.8f);
    auto& settings = processor.invisibleValueTree;
    settings.getChildWithName(lowLatencyModeTreeSpec.id).setProperty(param, true, nullptr);
    // Stored as a double, although quality is read as an int, so the round trip also covers that
    // conversion.
    settings.getChildWithName(newQualityTreeSpec.id).setProperty(param, 4.0, nullptr);
    settings.getChildWithName(detectionHzLowTreeSpec.id).setProperty(param, 75.5, nullptr);
    settings.getChildWithName(detectionHzHighTreeSpec.id).setProperty(param, 1500.0, nullptr);
    settings.getChildWithName(noisegateThresholdTreeSpec.id).setProperty(param, -48.0, nullptr);
    settings.getChildWithName(zerocrossThresholdTreeSpec.id).setProperty(param, 33.0, nullptr);
    processor.waveShaper->setPoints(threeNodes);
}

TEST(ProcessorState, RoundTripRestoresParametersSettingsAndCurve)
{
    OrvendaleAudioProcessor source;
    OrvendaleAudioProcessor fresh;
    // Taken from an untouched processor, for the check at the end that loading defaults changes
    // nothing.
    const auto defaults = stateOf(fresh);
    changeEverything(source);
    const auto saved = stateOf(source);

    OrvendaleAudioProcessor target;
    load(target, saved);
    EXPECT_FLOAT_EQ(parameterValue(target, gainSpec), 12.0f);
    EXPECT_FLOAT_EQ(parameterValue(target, formantSpec), 0.3f);
    EXPECT_FLOAT_EQ(parameterValue(target, pitchSpec), 0.8f);
    const auto& settings = target.invisibleValueTree;
    EXPECT_EQ(settings.getNumChildren(), 6);
    EXPECT_TRUE(static_cast<bool>(getTreeParameterValue(settings, lowLatencyModeTreeSpec)));
    EXPECT_EQ(static_cast<int>(getTreeParameterValue(settings, newQualityTreeSpec)), 4);
    EXPECT_EQ(static_cast<double>(getTreeParameterValue(settings, detectionHzLowTreeSpec)), 75.5);
    EXPECT_EQ(static_cast<double>(getTreeParameterValue(settings, detectionHzHighTreeSpec)), 1500.0);
    EXPECT_TRUE(getTreeParameterValue(settings, detectionHzHighTreeSpec).isString()); // read back as text
    EXPECT_EQ(static_cast<double>(getTreeParameterValue(settings, noisegateThresholdTreeSpec)), -48.0);
    EXPECT_EQ(static_cast<int>(getTreeParameterValue(settings, zerocrossThresholdTreeSpec)), 33);
    EXPECT_TRUE(sameRecords(curveRecords(*target.waveShaper), threeNodes));
    // The loaded settings are now text where the source held numbers, yet saving must give the
    // same bytes. A state therefore does not drift when it is saved and loaded repeatedly.
    EXPECT_EQ(stateOf(target), saved);

    // And a new processor's state, read into another new one, changes nothing.
    OrvendaleAudioProcessor other;
    load(other, defaults);
    EXPECT_EQ(stateOf(other), defaults);
}

TEST(ProcessorState, BlockIsBinaryXmlLaidOutByteForByte)
{
    OrvendaleAudioProcessor processor;
    const auto block = stateOf(processor);
    // The frame takes 9 bytes: four of magic, four of length and a zero at the end. A block of
    // that size would hold no XML.
    ASSERT_GT(block.getSize(), 9u);
    const auto* bytes = static_cast<const uint8_t*>(block.getData());
    EXPECT_EQ(std::memcmp(bytes, "VC2!", 4), 0);
    // The length is little-endian. The top byte is widened to unsigned before the shift, because
    // shifting an int by 24 could run into its sign bit.
    const uint32_t length = bytes[4] | (bytes[5] << 8) | (bytes[6] << 16) | (uint32_t(bytes[7]) << 24);
    // The length counts the XML alone, without the 8 bytes before it and the zero after it.
    EXPECT_EQ(length, block.getSize() - 9);
    EXPECT_EQ(bytes[8 + length], 0);

    const auto text = xmlTextOf(block);
    EXPECT_FALSE(text.containsAnyOf("\r\n"));
    EXPECT_TRUE(text.startsWith("<?xml version=\"1.0\" encoding=\"UTF-8\"?> <Tessivox TessivoxVersion=\"513\">"));
    // The positions are compared below to fix the order of the parts: parameters, then settings,
    // then the curve.
    const int params = text.indexOf("<TessivoxValueTreeID>");
    const int settings = text.indexOf("<TessivoxInvisibleValueTreeID>");
    const int curve = text.indexOf("<wave_shaper points_datawave_shaper=\"1\" wave_shapersize=\"2\" wave_shaper0x=");
    EXPECT_GT(params, 0);
    EXPECT_GT(settings, params);
    EXPECT_GT(curve, settings);
    EXPECT_TRUE(text.contains("<PARAM id=\"gain\" value=\"0.0\"/>"));
    EXPECT_TRUE(text.contains("<detection_hz_high param=\"800.0\"/>"));
    EXPECT_TRUE(text.endsWith("</Tessivox>"));
}

TEST(ProcessorState, LengthFieldBeyondTheDataStillRestoresCompleteXml)
{
    OrvendaleAudioProcessor source;
    changeEverything(source);
    const auto text = xmlTextOf(stateOf(source));

    // Both lengths claim more than the block holds. The reader must stop at the end of the data,
    // and because the XML is complete the state still loads.
    for (const int64_t length : { int64_t { 0x7fffffff }, static_cast<int64_t>(text.getNumBytesAsUTF8() + 100) })
    {
        OrvendaleAudioProcessor target;
        load(target, makeBlock(text, length));
        EXPECT_TRUE(sameRecords(curveRecords(*target.waveShaper), threeNodes)) << length;
        EXPECT_FLOAT_EQ(parameterValue(target, pitchSpec), 0.8f);
    }
}

TEST(ProcessorState, Version512StateIsUpgradedOnLoad)
{
    OrvendaleAudioProcessor processor;
    load(processor, makeBlock(version512Xml()));

    EXPECT_FLOAT_EQ(parameterValue(processor, gainSpec), 6.0f);
    EXPECT_FLOAT_EQ(parameterValue(processor, formantSpec), 0.25f);
    EXPECT_FLOAT_EQ(parameterValue(processor, pitchSpec), 0.75f);
    // The six settings left the parameter state before it was replaced.
    EXPECT_EQ(processor.parameters.state.getNumChildren(), 3);

    // In a version 512 state these settings were PARAM entries beside the real parameters; loading
    // moves them to the settings tree.
    const auto& settings = processor.invisibleValueTree;
    EXPECT_TRUE(static_cast<bool>(getTreeParameterValue(settings, lowLatencyModeTreeSpec)));
    EXPECT_EQ(static_cast<int>(getTreeParameterValue(settings, newQualityTreeSpec)), 3);
    EXPECT_EQ(static_cast<double>(getTreeParameterValue(settings, detectionHzLowTreeSpec)), 80.0);
    EXPECT_EQ(static_cast<double>(getTreeParameterValue(settings, detectionHzHighTreeSpec)), 1200.0);
    EXPECT_EQ(static_cast<double>(getTreeParameterValue(settings, noisegateThresholdTreeSpec)), -42.5);
    EXPECT_EQ(static_cast<int>(getTreeParameterValue(settings, zerocrossThresholdTreeSpec)), 25);
    EXPECT_FLOAT_EQ(processor.waveShaper->getPoint(0).y, 0.25f);

    // Settings the old state lacks read 0, then land inside their ranges.
    auto text = version512Xml().replace("<PARAM id=\"new_quality\" value=\"3.0\"/>", "")
                    .replace("<PARAM id=\"detection_hz_high\" value=\"1200.0\"/>", "");
    OrvendaleAudioProcessor partial;
    load(partial, makeBlock(text));
    EXPECT_EQ(static_cast<int>(getTreeParameterValue(partial.invisibleValueTree, newQualityTreeSpec)), 0);
    // The missing limit reads 0 and is raised to the lowest allowed value, 400. It does not become
    // the default of 800, which a current state lacking the setting would get.
    EXPECT_EQ(static_cast<double>(getTreeParameterValue(partial.invisibleValueTree, detectionHzHighTreeSpec)), 400.0);
}

// The state with its curve element nested inside wrappers: the root, the
// wrappers and the curve make levels + 2.
juce::MemoryBlock deepState(const juce::String& text, int levels)
{
    const auto open = juce::String::repeatedString("<a>", levels);
    const auto close = juce::String::repeatedString("</a>", levels);
    const int curve = text.indexOf("<wave_shaper");
    // Everything from the curve onward goes inside the wrappers, and their closing tags are put
    // just before the root's, so the XML stays well formed. With 14 levels the depth is 14 + 2 =
    // 16.
    return makeBlock(text.substring(0, curve) + open + text.substring(curve).replace("</Tessivox>", close + "</Tessivox>"));
}

// Spreads the nodes evenly over x from 0 to 1 with alternating heights, so a lost or swapped node
// shows. The count must be at least 2, as the spacing divides by count - 1.
std::vector<CurveNodeData> manyNodes(int count)
{
    std::vector<CurveNodeData> nodes;
    for (int i = 0; i < count; ++i)
        nodes.push_back({ false, true, true, static_cast<float>(i) / static_cast<float>(count - 1),
                          i % 2 == 0 ? 0.25f : 0.75f, false, true, true, 0.3f, 0.7f });
    return nodes;
}

// As many nodes as a state may hold restore, every one of them.
TEST(ProcessorState, StatesUpToTheNodeLimitRestore)
{
    OrvendaleAudioProcessor source;
    source.waveShaper->setPoints(manyNodes(maxCurveNodes));
    const auto saved = stateOf(source);
    OrvendaleAudioProcessor target;
    // restoreState returns the outcome, which setStateInformation cannot report to its caller.
    EXPECT_EQ(target.restoreState(saved.getData(), static_cast<int>(saved.getSize())), StateLoadResult::restored);
    EXPECT_TRUE(sameRecords(curveRecords(*target.waveShaper), curveRecords(*source.waveShaper)));
    EXPECT_EQ(stateOf(target), saved);
    // The text-built fixture of the refusals reads as such a state too.
    const auto written = stateWithCurveNodes(maxCurveNodes);
    EXPECT_EQ(target.restoreState(written.getData(), static_cast<int>(written.getSize())), StateLoadResult::restored);
    EXPECT_EQ(curveRecords(*target.waveShaper).size(), static_cast<size_t>(maxCurveNodes));

    // Nested as deep as allowed (16 levels, the curve the deepest): read,
    // though the curve is not where a state keeps it.
    OrvendaleAudioProcessor deep;
    // 14 wrappers, the root and the curve make exactly 16 levels; the refusal test below uses 15
    // wrappers to go one beyond.
    const auto allowed = deepState(xmlTextOf(saved), 14);
    EXPECT_EQ(deep.restoreState(allowed.getData(), static_cast<int>(allowed.getSize())), StateLoadResult::restored);
}

juce::String withCurveProperty(const juce::String& text, const juce::String& name, const juce::String& value)
{
    // Editing through a ValueTree sets the attribute whether or not it existed, and the text is
    // written back on a single line, as a saved state is.
    auto tree = juce::ValueTree::fromXml(text);
    tree.getChildWithName("wave_shaper").setProperty(juce::Identifier(name), value, nullptr);
    return tree.toXmlString(juce::XmlElement::TextFormat().singleLine());
}

// Damaged or foreign blocks: nothing crashes and nothing invalid is restored.
// The valid parts of these blocks equal the processor's own state, so the
// state must come out exactly as it went in.
TEST(ProcessorState, BadBlocksChangeNothing)
{
    OrvendaleAudioProcessor reference;
    changeEverything(reference);
    const auto good = stateOf(reference);
    const auto text = xmlTextOf(good);

    // The size is capped at the block's own, so asking for too much cannot read past its end.
    auto bytesOf = [](const juce::MemoryBlock& block, size_t size) {
        return juce::MemoryBlock(block.getData(), std::min(size, block.getSize()));
    };
    // Works on a copy, since good is also the reference for the comparisons below.
    auto patched = [&](size_t offset, const char* bytes, size_t count) {
        juce::MemoryBlock block(good);
        block.copyFrom(bytes, static_cast<int>(offset), count);
        return block;
    };

    // The magic is right and the length of 16 matches the 16 bytes that follow, so the frame
    // passes and the bytes have to be rejected as XML.
    const unsigned char garbage[] = { 'V', 'C', '2', '!', 16, 0, 0, 0, 0xff, 0xfe, 0, 1,
                                      '<', '<', '>', 0x80, 0x81, 0x82, 0x83, 0xc0, '<', 'a', 0, 0 };
    const struct
    {
        // Names the case in a failure message, since the blocks themselves would be unreadable
        // there.
        const char* what;
        juce::MemoryBlock block;
    } cases[] = {
        { "empty", {} },
        { "header only", bytesOf(good, 8) },
        { "short", bytesOf(good, 5) },
        { "wrong magic", patched(0, "VC3!", 4) },
        { "zero length", makeBlock(text, 0) },
        { "negative length", makeBlock(text, 0x80000000u) },
        { "huge length, truncated XML", bytesOf(makeBlock(text, 0xffffffffu - 1u), 8 + 200) },
        { "truncated XML", bytesOf(good, good.getSize() / 2) },
        { "length cuts the XML", makeBlock(text, static_cast<int64_t>(text.getNumBytesAsUTF8()) - 12) },
        { "not XML", makeBlock("this is not a state") },
        { "binary garbage", juce::MemoryBlock(garbage, sizeof garbage) },
        { "another product", makeBlock(text.replace("Tessivox TessivoxVersion", "Otherproduct TessivoxVersion")
                                           .replace("</Tessivox>", "</Otherproduct>")) },
        { "another product, version 512", makeBlock(version512Xml().replace("<Tessivox ", "<Otherproduct ")
                                                        .replace("</Tessivox>", "</Otherproduct>")) },
        // Read only as far as records are stored: the same three nodes.
        { "curve count 10^9", makeBlock(withCurveProperty(text, "wave_shapersize", "1000000000")) },
        { "curve count negative", makeBlock(withCurveProperty(text, "wave_shapersize", "-2147483648")) },
        { "NaN coordinate", makeBlock(withCurveProperty(text, "wave_shaper1x", "nan")) },
        { "infinite control", makeBlock(withCurveProperty(text, "wave_shaper0ry", "-inf")) },
        { "one node", makeBlock(withCurveProperty(text, "wave_shapersize", "1")) },
        // The framework's parser would never return from these.
        { "processing instruction before text",
          makeBlock(text.replace("<TessivoxInvisibleValueTreeID>", "<TessivoxInvisibleValueTreeID><?x?>text")) },
        { "processing instruction as root", makeBlock("<?x?>text") },
        { "comment", makeBlock(text.replace("<wave_shaper ", "<!-- --><wave_shaper ")) },
        { "curve without marker", makeBlock(text.replace("points_datawave_shaper=\"1\"", "")) },
    };
    for (const auto& c : cases)
    {
        OrvendaleAudioProcessor processor;
        // The good state goes in first, so that a partial restore or a reset to defaults would
        // show up as a difference.
        load(processor, good);
        // Called the way a host does it, with no result to look at; only the state afterwards can
        // be judged.
        processor.setStateInformation(c.block.getData(), static_cast<int>(c.block.getSize()));
        EXPECT_EQ(stateOf(processor), good) << c.what;
    }

    // Refused whole, with the reason a load reports.
    const struct
    {
        // These blocks are checked for their result as well. "nested 17 deep" uses 15 wrappers,
        // which with the root and the curve is one level beyond the limit of 16, and the node
        // cases include one just above maxCurveNodes.
        const char* what;
        juce::MemoryBlock block;
        StateLoadResult result;
    } refused[] = {
        { "nested 50,000 deep", deepState(text, 50000), StateLoadResult::tooDeep },
        { "nested 20,000 deep", deepState(text, 20000), StateLoadResult::tooDeep },
        { "nested 17 deep", deepState(text, 15), StateLoadResult::tooDeep },
        { "10,000 curve nodes", stateWithCurveNodes(10000), StateLoadResult::tooLarge },
        { "one node over the limit", stateWithCurveNodes(maxCurveNodes + 1), StateLoadResult::tooLarge },
        { "not XML", makeBlock("this is not a state"), StateLoadResult::notAState },
        { "another product", makeBlock("<Otherproduct TessivoxVersion=\"513\"/>"), StateLoadResult::notAState },
        { "truncated XML", bytesOf(good, good.getSize() / 2), StateLoadResult::notAState },
    };
    for (const auto& c : refused)
    {
        OrvendaleAudioProcessor processor;
        load(processor, good);
        // The reason and the unchanged state are both needed: a load could report a refusal after
        // already replacing something.
        EXPECT_EQ(processor.restoreState(c.block.getData(), static_cast<int>(c.block.getSize())), c.result) << c.what;
        EXPECT_EQ(stateOf(processor), good) << c.what;
    }

    OrvendaleAudioProcessor processor;
    load(processor, good);
    // A null pointer with a positive size and a valid pointer with a negative size must both be
    // turned away before any byte is read.
    processor.setStateInformation(nullptr, 100);
    processor.setStateInformation(good.getData(), -1);
    EXPECT_EQ(stateOf(processor), good);
}

TEST(ProcessorState, OutOfRangeSettingsAndParametersAreBroughtIntoRange)
{
    OrvendaleAudioProcessor reference;
    // Starting from a valid default state means that the edits below are the only things wrong
    // with it.
    auto tree = juce::ValueTree::fromXml(xmlTextOf(stateOf(reference)));
    auto settings = tree.getChildWithName(TessivoxInvisibleValueTreeID);
    settings.getChildWithName(detectionHzLowTreeSpec.id).setProperty(param, "-5", nullptr);
    settings.getChildWithName(detectionHzHighTreeSpec.id).setProperty(param, "10", nullptr);
    settings.getChildWithName(newQualityTreeSpec.id).setProperty(param, "99", nullptr);
    // Here the whole child is missing, not just its value; the setting must return with its
    // default of 10.
    settings.removeChild(settings.getChildWithName(zerocrossThresholdTreeSpec.id), nullptr);
    auto params = tree.getChildWithName(TessivoxValueTreeID);
    // A ValueTree is a handle to shared data, so changing the loop's copy changes the tree itself.
    for (auto child : params)
    {
        if (child["id"].toString() == "pitch")
            child.setProperty("value", "nan", nullptr);
        if (child["id"].toString() == "gain")
            child.setProperty("value", "1000", nullptr);
    }

    OrvendaleAudioProcessor processor;
    // Moves the pitch away from its default of 0.5, so the check below can tell a reset to the
    // default from a value that was left alone.
    setParameter(processor, pitchSpec, 0.9f);
    load(processor, makeBlock(tree.toXmlString(juce::XmlElement::TextFormat().singleLine())));

    const auto& restored = processor.invisibleValueTree;
    EXPECT_EQ(static_cast<double>(getTreeParameterValue(restored, detectionHzLowTreeSpec)), 50.0);
    // 10 is a valid number below the range and so becomes the lower end, 400. Defaults are only
    // for values that are missing or not finite.
    EXPECT_EQ(static_cast<double>(getTreeParameterValue(restored, detectionHzHighTreeSpec)), 400.0);
    EXPECT_EQ(static_cast<int>(getTreeParameterValue(restored, newQualityTreeSpec)), 5);
    EXPECT_EQ(static_cast<int>(getTreeParameterValue(restored, zerocrossThresholdTreeSpec)), 10);
    EXPECT_FLOAT_EQ(parameterValue(processor, pitchSpec), 0.5f); // NaN gives the default
    // 1000 is finite and is therefore clamped to the top of the gain range, 30 dB.
    EXPECT_FLOAT_EQ(parameterValue(processor, gainSpec), 30.0f);
}

// JUCE's text-to-double keeps the exponent in an int: these overflowed it.
TEST(ProcessorState, OverlongExponentsReadAsInfinityOrZero)
{
    OrvendaleAudioProcessor reference;
    auto tree = juce::ValueTree::fromXml(xmlTextOf(stateOf(reference)));
    auto settings = tree.getChildWithName(TessivoxInvisibleValueTreeID);
    // Far beyond the range of a double, so it reads as infinity and the setting falls back to its
    // default of 800.
    settings.getChildWithName(detectionHzHighTreeSpec.id).setProperty(param, "1e30959604645", nullptr);
    // A huge negative exponent gives zero, not infinity. Zero is a valid threshold and is kept, so
    // the result is 0 and not the default of -30. The leading zeros must not hide the size of the
    // exponent.
    settings.getChildWithName(noisegateThresholdTreeSpec.id).setProperty(param, "-3E-0000099999999999", nullptr);
    for (auto child : tree.getChildWithName(TessivoxValueTreeID))
        if (child["id"].toString() == "gain")
            child.setProperty("value", "7e+12345678901", nullptr);
    // The mantissa begins with 0, but the exponent still makes the coordinate infinite, and one
    // such value is enough to reject the curve.
    tree.getChildWithName(juce::Identifier(wave_shaper)).setProperty("wave_shaper0y", "0.4e30959604645", nullptr);

    OrvendaleAudioProcessor processor;
    // Set before loading so that a rejected curve can be recognised: these nodes must still be
    // there, while the state's own curve has only two.
    processor.waveShaper->setPoints(threeNodes);
    load(processor, makeBlock(tree.toXmlString(juce::XmlElement::TextFormat().singleLine())));

    const auto& restored = processor.invisibleValueTree;
    EXPECT_EQ(static_cast<double>(getTreeParameterValue(restored, detectionHzHighTreeSpec)), 800.0);
    EXPECT_EQ(static_cast<double>(getTreeParameterValue(restored, noisegateThresholdTreeSpec)), 0.0);
    EXPECT_FLOAT_EQ(parameterValue(processor, gainSpec), 0.0f); // infinite: the default
    // The infinite coordinate rejects the stored curve: the three nodes stay.
    EXPECT_FLOAT_EQ(processor.waveShaper->getPoint(1).x, threeNodes[1].x);
    EXPECT_FLOAT_EQ(processor.waveShaper->getPoint(2).y, threeNodes[2].y);
}

TEST(ProcessorState, RepeatedAttributesKeepTheFirstAndReloadTheSame)
{
    OrvendaleAudioProcessor reference;
    const auto text = xmlTextOf(stateOf(reference))
                          .replace("<detection_hz_high param=\"800.0\"/>",
                                   "<detection_hz_high param=\"900.0\" param=\"5e123456789012\"/>");
    // If the saved text ever changed, the replace above would match nothing and the test would
    // pass without a repeated attribute. This stops it in that case.
    ASSERT_TRUE(text.contains("5e123456789012"));

    OrvendaleAudioProcessor processor;
    load(processor, makeBlock(text));
    // The first value, 900, counts. The second would read as infinity and give the default of 800,
    // so the two outcomes can be told apart.
    EXPECT_EQ(static_cast<double>(getTreeParameterValue(processor.invisibleValueTree, detectionHzHighTreeSpec)), 900.0);

    OrvendaleAudioProcessor reloaded;
    load(reloaded, stateOf(processor));
    // Saving writes one attribute for the setting, so a second load must lead to the same tree.
    EXPECT_EQ(reloaded.invisibleValueTree.toXmlString(), processor.invisibleValueTree.toXmlString());
}

TEST(ProcessorState, RestoredControlsTakeTheCurvesOwnFlags)
{
    OrvendaleAudioProcessor reference;
    auto text = xmlTextOf(stateOf(reference));
    // The three flags of node 0's control are stored with the opposite of the values expected
    // below.
    text = withCurveProperty(text, "wave_shaper0rd", "1");
    text = withCurveProperty(text, "wave_shaper0rh", "0");
    text = withCurveProperty(text, "wave_shaper0rv", "0");
    // A changed height proves that the curve was loaded; without it the expected flags could
    // simply belong to the default curve.
    text = withCurveProperty(text, "wave_shaper1y", "0.9");

    OrvendaleAudioProcessor processor;
    load(processor, makeBlock(text));
    const auto records = curveRecords(*processor.waveShaper);
    // Indexing below needs both nodes, so the test stops here if the curve came back with another
    // size.
    ASSERT_EQ(records.size(), 2u);
    EXPECT_FLOAT_EQ(records[1].y, 0.9f);
    // The stored 1 was ignored, as were the two zeros for the flags below, while the node's height
    // came through.
    EXPECT_FALSE(records[0].cd);
    EXPECT_TRUE(records[0].ch);
    EXPECT_TRUE(records[0].cv);
}
} // namespace
