/*
 * Checks how stored settings, parameters, block size and sample rate become the record an engine
 * is built from. The tests write into a processor's settings tree, call makeEngineSettings and
 * compare the resulting fields, so no engine has to be built. Valid input is covered by tables of
 * expected hops, stages and FFT orders, and bad input by a table of clamped or default results.
 * readSetting is also called directly, for a tree without children and under another number
 * locale.
 */
#include "processor/EngineSettings.h"
#include "processor/OrvendaleAudioProcessor.h"
#include "params/ParameterTable.h"

#include <gtest/gtest.h>

#include <clocale>
#include <cstdlib>
#include <string>

namespace
{
// The value keeps the type it is passed with, so a test can store text, an int or a double under
// the same setting. The null argument means no undo manager.
void setSetting(juce::ValueTree& settings, const juce::Identifier& id, const juce::var& value)
{
    settings.getChildWithName(id).setProperty(param, value, nullptr);
}

TEST(SampleRateOctave, FollowsWhicheverBaseDividesTheRate)
{
    // The octave is the whole part of log2(rate / base), with 44100 or 48000 as the base that
    // divides the rate. 192000 / 48000 = 4 gives 2, and 132300 / 44100 = 3 gives 1. Rates that
    // neither base divides, such as 50000, and zero or negative rates give 0.
    const std::pair<int, int> cases[] = {
        { 22050, 0 }, { 32000, 0 }, { 44100, 0 }, { 48000, 0 }, { 0, 0 },
        { 88200, 1 }, { 96000, 1 }, { 132300, 1 },
        { 176400, 2 }, { 192000, 2 },
        { 352800, 3 }, { 384000, 3 },
        { 768000, 4 }, { 11025, 0 }, { 50000, 0 }, { -96000, 0 },
    };
    for (const auto& [rate, octave] : cases)
        EXPECT_EQ(sampleRateOctave(rate), octave) << rate;
}

struct HopCase
{
    int blockSize;
    double sampleRate;
    // Indexed by quality, as is the array below, so an entry's position is the quality it is
    // expected for.
    int hops[6];
    int stages[6];
};

// Hop and stage counts for each quality 0..5.
const HopCase hopCases[] = {
    { 512, 48000.0, { 256, 128, 64, 32, 16, 16 }, { 0, 1, 2, 3, 4, 4 } },
    { 512, 44100.0, { 256, 128, 64, 32, 16, 16 }, { 0, 1, 2, 3, 4, 4 } },
    { 512, 96000.0, { 512, 256, 128, 64, 32, 16 }, { 0, 0, 1, 2, 4, 4 } },
    { 512, 192000.0, { 512, 512, 256, 128, 64, 16 }, { 0, 0, 0, 1, 4, 3 } },
    { 512, 384000.0, { 512, 512, 512, 256, 128, 16 }, { 0, 0, 0, 0, 4, 2 } },
    { 480, 48000.0, { 480, 240, 120, 60, 30, 16 }, { 0, 1, 2, 3, 4, 4 } },
    { 441, 44100.0, { 441, 441, 441, 441, 441, 16 }, { 0, 1, 2, 3, 4, 4 } },
    { 128, 48000.0, { 128, 128, 64, 32, 16, 16 }, { 0, 1, 2, 3, 4, 4 } },
    { 256, 48000.0, { 256, 128, 64, 32, 16, 16 }, { 0, 1, 2, 3, 4, 4 } },
};

// For qualities 0 to 4 the table's hops are the block halved for as long as it stays at or above
// (256 << octave) >> quality. A block of 480 at 48000 and quality 2 has the target 64, so 480,
// 240, 120 stops at 120, as 60 would be too small. A block of 441 is odd and cannot be halved.
// Quality 5 has a hop of 16 throughout. Stages up to quality 3 are quality minus octave, not below
// 0.
TEST(EngineSettings, HopAndStagesFollowQualityBlockSizeAndOctave)
{
    OrvendaleAudioProcessor processor;
    for (const auto& c : hopCases)
    {
        for (int quality = 0; quality <= 5; ++quality)
        {
            setSetting(processor.invisibleValueTree, newQualityTreeSpec.id, quality);
            // The settings are read from the tree on this call, so one processor serves the whole
            // table without being prepared.
            const auto s = makeEngineSettings(processor.parameters, processor.invisibleValueTree, c.blockSize, c.sampleRate);
            SCOPED_TRACE(testing::Message() << "block " << c.blockSize << " rate " << c.sampleRate << " quality " << quality);
            EXPECT_EQ(s.hopSize, c.hops[quality]);
            EXPECT_EQ(s.upsamplingStages, c.stages[quality]);
            EXPECT_EQ(s.blockSize, c.blockSize);
        }
    }
}

TEST(EngineSettings, DefaultsAt44100)
{
    OrvendaleAudioProcessor processor;
    const auto s = makeEngineSettings(processor.parameters, processor.invisibleValueTree, 512, 44100.0);
    EXPECT_FALSE(s.lowLatency);
    EXPECT_EQ(s.hopSize, 256);
    EXPECT_EQ(s.upsamplingStages, 0);
    EXPECT_EQ(s.fftOrder, 10);
    EXPECT_EQ(s.fftOrderExtra, 2);
    EXPECT_FLOAT_EQ(s.minF0, 50.0f);
    EXPECT_FLOAT_EQ(s.maxF0, 800.0f);
    EXPECT_FLOAT_EQ(s.sampleRate, 44100.0f);
    EXPECT_FLOAT_EQ(s.pitchRange[0], 0.5f);
    EXPECT_FLOAT_EQ(s.pitchRange[1], 2.0f);
    EXPECT_FLOAT_EQ(s.formantRange[0], 0.5f);
    EXPECT_FLOAT_EQ(s.formantRange[1], 2.0f);
    EXPECT_FLOAT_EQ(s.pitchFactor, 1.0f);
    EXPECT_FLOAT_EQ(s.formantFactor, 1.0f);
}

TEST(EngineSettings, FftOrdersFollowTheOctaveUpToFourteen)
{
    OrvendaleAudioProcessor processor;
    // The order is 10 plus the octave, and the extra order is at most 2 and keeps their sum within
    // 14: 384000 gives 13 + 1 and 768000 gives 14 + 0.
    const std::tuple<double, int, int> cases[] = {
        { 48000.0, 10, 2 }, { 96000.0, 11, 2 }, { 192000.0, 12, 2 }, { 384000.0, 13, 1 }, { 768000.0, 14, 0 },
    };
    for (const auto& [rate, order, extra] : cases)
    {
        const auto s = makeEngineSettings(processor.parameters, processor.invisibleValueTree, 512, rate);
        EXPECT_EQ(s.fftOrder, order) << rate;
        EXPECT_EQ(s.fftOrderExtra, extra) << rate;
    }
}

TEST(EngineSettings, FactorsComeFromThePitchAndFormantParameters)
{
    OrvendaleAudioProcessor processor;
    // The normalised value maps to a factor in two straight pieces, 0..0.5 to 0.5..1 and 0.5..1 to
    // 1..2. So 0.75 gives 1.5, and 0.25 below gives 0.75.
    processor.parameters.getParameter("pitch")->setValueNotifyingHost(0.75f);
    processor.parameters.getParameter("formant")->setValueNotifyingHost(0.25f);
    const auto s = makeEngineSettings(processor.parameters, processor.invisibleValueTree, 512, 48000.0);
    EXPECT_FLOAT_EQ(s.pitchFactor, 1.5f);
    EXPECT_FLOAT_EQ(s.formantFactor, 0.75f);
}

TEST(EngineSettings, ReadsRestoredTextAndEditedDoubleValues)
{
    OrvendaleAudioProcessor processor;
    auto& tree = processor.invisibleValueTree;
    setSetting(tree, detectionHzLowTreeSpec.id, "120");
    setSetting(tree, detectionHzHighTreeSpec.id, 1500.0);
    setSetting(tree, newQualityTreeSpec.id, "3");
    setSetting(tree, lowLatencyModeTreeSpec.id, "1");
    const auto s = makeEngineSettings(processor.parameters, tree, 512, 48000.0);
    EXPECT_FLOAT_EQ(s.minF0, 120.0f);
    EXPECT_FLOAT_EQ(s.maxF0, 1500.0f);
    // Quality "3" must be read as a number for this to hold: 256 >> 3 = 32 at a block of 512 and
    // 48000 Hz.
    EXPECT_EQ(s.hopSize, 32);
    EXPECT_TRUE(s.lowLatency);
}

// A hand-edited or truncated state must never give the engine an empty or
// inverted f0 range, a quality outside 0..5 or a zero hop.
TEST(EngineSettings, BadSettingsAreClampedOrTakeTheirDefault)
{
    struct Case
    {
        const char* what;
        juce::var low, high, quality;
        float minF0, maxF0;
        int hop;
    };
    // A void var marks a property that the loop removes instead of setting.
    const juce::var missing;
    // The low limit is clamped to 50..200 and the high limit to 400..2000. These ranges do not
    // overlap, so clamping alone puts the inverted pair 200 and 100 right, as 200 and 400. Text
    // that is not wholly a finite number takes the default: "12Hz" gives 800, not 12 raised to
    // 400.
    const Case cases[] = {
        { "zeros", 0, 0, 0, 50.0f, 400.0f, 256 },
        { "negative", -20.0, -1000.0, -3, 50.0f, 400.0f, 256 },
        { "too large", 1.0e9, 1.0e9, 9, 200.0f, 2000.0f, 16 },
        { "inverted", 200.0, 100.0, 4, 200.0f, 400.0f, 16 },
        { "text too large", "5000", "99999", "17", 200.0f, 2000.0f, 16 },
        { "not numbers", "abc", "12Hz", "high", 50.0f, 800.0f, 256 },
        { "not finite", "nan", "inf", "-inf", 50.0f, 800.0f, 256 },
        { "empty text", "", " ", "", 50.0f, 800.0f, 256 },
        { "missing", missing, missing, missing, 50.0f, 800.0f, 256 },
    };
    for (const auto& c : cases)
    {
        OrvendaleAudioProcessor processor;
        auto& tree = processor.invisibleValueTree;
        const std::pair<const juce::Identifier*, const juce::var*> values[] = {
            { &detectionHzLowTreeSpec.id, &c.low },
            { &detectionHzHighTreeSpec.id, &c.high },
            { &newQualityTreeSpec.id, &c.quality },
        };
        for (const auto& [id, value] : values)
        {
            // The child itself stays and only its value goes; a tree without the children is a
            // separate test below.
            if (value->isVoid())
                tree.getChildWithName(*id).removeProperty(param, nullptr);
            else
                setSetting(tree, *id, *value);
        }
        const auto s = makeEngineSettings(processor.parameters, tree, 512, 48000.0);
        SCOPED_TRACE(c.what);
        EXPECT_FLOAT_EQ(s.minF0, c.minF0);
        EXPECT_FLOAT_EQ(s.maxF0, c.maxF0);
        EXPECT_GT(s.maxF0, s.minF0);
        EXPECT_EQ(s.hopSize, c.hop);
    }
}

TEST(EngineSettings, AMissingChildOrAZeroBlockStillGivesAUsableRecord)
{
    OrvendaleAudioProcessor processor;
    juce::ValueTree empty(TessivoxInvisibleValueTreeID);
    const auto s = makeEngineSettings(processor.parameters, empty, 0, 48000.0);
    EXPECT_FLOAT_EQ(s.minF0, 50.0f);
    EXPECT_FLOAT_EQ(s.maxF0, 800.0f);
    EXPECT_FALSE(s.lowLatency);
    // A zero block is raised to 1, and the hop cannot exceed the block, so it is 1 as well. A zero
    // hop would never advance.
    EXPECT_EQ(s.blockSize, 1);
    EXPECT_EQ(s.hopSize, 1);
    EXPECT_EQ(readSetting(empty, zerocrossThresholdTreeSpec), 10);
    EXPECT_FLOAT_EQ(readSetting(empty, noisegateThresholdTreeSpec), -30.0f);
}
// Settings come back from a state as text; under a comma-decimal locale they
// must still read as the numbers they are, as the restore reads them.
TEST(EngineSettings, SettingsTextReadsTheSameUnderACommaDecimalLocale)
{
    // The returned pointer may refer to storage that the next setlocale call overwrites, so the
    // name is copied into a string first.
    const std::string previous = std::setlocale(LC_NUMERIC, nullptr);
    // A failed setlocale leaves the locale unchanged, so skipping here needs no restore.
    if (std::setlocale(LC_NUMERIC, "de_DE.UTF-8") == nullptr)
        GTEST_SKIP() << "de_DE.UTF-8 is not installed (localedef -i de_DE -f UTF-8 de_DE.UTF-8)";
    // The locale really is the comma one.
    EXPECT_DOUBLE_EQ(std::strtod("75,5", nullptr), 75.5);

    // createCopy makes a deep copy, independent of the temporary processor that is destroyed at
    // the end of this statement.
    juce::ValueTree tree = OrvendaleAudioProcessor().invisibleValueTree.createCopy();
    setSetting(tree, detectionHzLowTreeSpec.id, "75.5");
    setSetting(tree, noisegateThresholdTreeSpec.id, " -12.25e0 ");
    setSetting(tree, detectionHzHighTreeSpec.id, "75,5"); // not a number here either: the default
    setSetting(tree, zerocrossThresholdTreeSpec.id, "1e99999"); // too long an exponent for JUCE alone
    // The values are read while the comma locale is active and checked only after the old one is
    // back, so a failed expectation cannot leave the locale changed for later tests.
    const float low = readSetting(tree, detectionHzLowTreeSpec);
    const float gate = readSetting(tree, noisegateThresholdTreeSpec);
    const float high = readSetting(tree, detectionHzHighTreeSpec);
    const int peaks = readSetting(tree, zerocrossThresholdTreeSpec);
    std::setlocale(LC_NUMERIC, previous.c_str());

    EXPECT_FLOAT_EQ(low, 75.5f);
    EXPECT_FLOAT_EQ(gate, -12.25f);
    EXPECT_FLOAT_EQ(high, 800.0f);
    EXPECT_EQ(peaks, 10); // infinite: the default
}
} // namespace
