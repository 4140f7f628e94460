/*
 * Feeds synthetic voice at 48 kHz through a VoiceEngine and checks which samples a call writes,
 * how the height of a WaveShaper curve becomes a formant factor, and how that factor sets the
 * shifter's stretch and pitch ratio. The usual path is to build a curve, give the engine a pointer
 * to it, call process and read the engine's fields directly. The curve's table gets ready in the
 * background, so waitUntilIdle has to come before fillTable overwrites it.
 */
#include "dsp/VoiceEngine.h"
#include "support/SyntheticVoice.h"

#include <gtest/gtest.h>

#include <chrono>
#include <cmath>
#include <limits>
#include <thread>
#include <vector>

namespace
{
// Both end nodes get the same height, so an expected factor does not depend on which f0 the engine
// finds in the signal.
std::vector<CurveNodeData> flatCurve(float y)
{
    return {
        { true, false, true, 0.0f, y, false, true, true, 0.5f, 0.5f },
        { true, false, true, 1.0f, y, false, true, true, 0.5f, 0.5f },
    };
}

EngineSettings settingsAt48k()
{
    EngineSettings s; // block 512, hop 256, no up-sampling, 50..800 Hz
    s.sampleRate = 48000.0f;
    return s;
}

std::vector<float> voice(int length, double f0 = 200.0)
{
    synthetic::Voice v;
    v.f0 = f0;
    v.length = length;
    return synthetic::makeVoice(v);
}

// Polls with up to 5000 sleeps of 1 ms, so a table that never gets ready fails the test instead of
// hanging it. The ASSERT leaves only this helper; the calling test goes on.
void waitUntilIdle(auxkit::WaveShaper<float>& curve)
{
    auto& table = curve.getPImpl().table;
    for (int i = 0; i < 5000 && !table.idle.load(); ++i)
        std::this_thread::sleep_for(std::chrono::milliseconds(1));
    ASSERT_TRUE(table.idle.load());
}

// Overwrites the finished table, so that a formant factor shows whether it
// came from the table or from the curve itself.
void fillTable(auxkit::WaveShaper<float>& curve, float value)
{
    auto& table = curve.getPImpl().table;
    ASSERT_TRUE(table.idle.load());
    for (size_t i = 0; i < table.entries.size; ++i)
        table.writeEntry(i, value);
}

// A table value that no curve in these tests gives, and its formant factor.
constexpr float sentinelEntry = 0.25f;
// An entry is 1 minus the curve's height, so entry 0 belongs to factor 0.5 and entry 0.5 to factor
// 1. Entry 0.25 lies halfway between and gives 0.75, unlike the 2, 1 and 0.5 of the flat curves.
constexpr float sentinelFactor = 0.75f;

struct EditingListener : auxkit::WaveShaper<float>::Listener
{
    void curveChanged() override {}
    void curveEdited() override {}
    bool isEditing() override { return true; }
};

TEST(VoiceEngine, SamplesAfterTheLastWholeHopKeepTheirInput)
{
    auxkit::WaveShaper<float> curve(flatCurve(0.5f));
    VoiceEngine engine(settingsAt48k(), &curve);
    ASSERT_EQ(engine.hopSize, 256);

    const auto input = voice(261);
    auto samples = input;
    engine.process(samples.data(), samples.data(), 100);
    EXPECT_EQ(samples, input); // shorter than a hop: untouched

    engine.process(samples.data(), samples.data(), 261);
    EXPECT_NE(std::vector<float>(samples.begin(), samples.begin() + 256),
              std::vector<float>(input.begin(), input.begin() + 256));
    for (int i = 256; i < 261; ++i)
        EXPECT_EQ(samples[static_cast<size_t>(i)], input[static_cast<size_t>(i)]) << i;

    // Separate input and output buffers give the same as in place.
    auxkit::WaveShaper<float> otherCurve(flatCurve(0.5f));
    VoiceEngine other(settingsAt48k(), &otherCurve);
    // The 7 marks samples that were not written: out[256] must keep it, so the input's tail is not
    // copied across either.
    std::vector<float> out(261, 7.0f);
    other.process(input.data(), out.data(), 261);
    // The first engine had a 100-sample call before this one, the second had none; equal output
    // means the short call left nothing behind that shows.
    EXPECT_EQ(std::vector<float>(out.begin(), out.begin() + 256), std::vector<float>(samples.begin(), samples.begin() + 256));
    EXPECT_EQ(out[256], 7.0f);
}

TEST(VoiceEngine, CurvePositionIsTheClampedLogF0)
{
    auxkit::WaveShaper<float> curve(flatCurve(0.5f));
    VoiceEngine engine(settingsAt48k(), &curve);
    // The starting f0 is the middle of the range, (50 + 800) / 2 = 425. Its position is
    // log(425/50) / log(800/50) = 2.140 / 2.773 = 0.772.
    EXPECT_FLOAT_EQ(engine.f0.load(), 425.0f);
    EXPECT_NEAR(engine.curvePosition(engine.f0.load()), 0.772f, 0.001f);
    EXPECT_FLOAT_EQ(engine.curvePosition(50.0f), 0.0f);
    EXPECT_FLOAT_EQ(engine.curvePosition(800.0f), 1.0f);
    EXPECT_FLOAT_EQ(engine.curvePosition(10.0f), 0.0f);
    EXPECT_FLOAT_EQ(engine.curvePosition(5000.0f), 1.0f);
    // The logarithm of 0 is minus infinity and that of NaN is NaN, yet both must come out as 0, a
    // position on the curve.
    EXPECT_FLOAT_EQ(engine.curvePosition(0.0f), 0.0f);
    EXPECT_FLOAT_EQ(engine.curvePosition(std::numeric_limits<float>::quiet_NaN()), 0.0f);
}

// A higher curve means a smaller formant factor, read from the table when it
// is ready and by direct evaluation while an edit is in progress.
TEST(VoiceEngine, FlatCurvesGiveTheirFormantFactor)
{
    const std::pair<float, float> cases[] = { { 0.0f, 2.0f }, { 0.5f, 1.0f }, { 1.0f, 0.5f } };
    for (const bool editing : { false, true })
    {
        for (const auto& [height, factor] : cases)
        {
            SCOPED_TRACE(testing::Message() << "curve at " << height << (editing ? ", editing" : ", table"));
            auxkit::WaveShaper<float> curve(flatCurve(height));
            EditingListener listener;
            if (editing)
                curve.addListener(&listener);
            auto s = settingsAt48k();
            s.pitchFactor = 1.5f;
            VoiceEngine engine(s, &curve);
            waitUntilIdle(curve);

            // Used as two blocks of 1024, four hops each: the first runs with the table made from
            // the curve, the second with the sentinel table.
            auto samples = voice(2048);
            engine.process(samples.data(), samples.data(), 1024);
            EXPECT_FLOAT_EQ(engine.formantFactor.load(), factor);
            EXPECT_FLOAT_EQ(engine.shifter.stretch, factor);
            EXPECT_FLOAT_EQ(static_cast<float>(engine.shifter.pitchRatio), 1.5f / factor);

            // Idle and nobody editing: the table is read, not the curve.
            fillTable(curve, sentinelEntry);
            engine.process(samples.data() + 1024, samples.data() + 1024, 1024);
            const float expected = editing ? factor : sentinelFactor;
            EXPECT_FLOAT_EQ(engine.formantFactor.load(), expected);
            EXPECT_FLOAT_EQ(static_cast<float>(engine.shifter.pitchRatio), 1.5f / expected);
            // The curve is declared before the listener and outlives it, so the listener must be
            // unregistered while it still exists.
            curve.removeListener(&listener);
        }
    }
}

// Whatever the table or the curve's transform gives, the stretch stays inside
// the range the shifter's and the engine's buffers were sized for.
TEST(VoiceEngine, CurveValuesOutsideTheRangeAreClampedAndNonNumbersIgnored)
{
    const float nan = std::numeric_limits<float>::quiet_NaN();
    const float inf = std::numeric_limits<float>::infinity();
    const std::pair<float, float> cases[] = {
        { -10.0f, 2.0f }, { 10.0f, 0.5f }, { nan, 1.25f }, { inf, 1.25f }, { -inf, 1.25f },
    };
    for (const bool editing : { false, true })
    {
        for (const auto& [transformed, factor] : cases)
        {
            SCOPED_TRACE(testing::Message() << "transform gives " << transformed << (editing ? ", editing" : ", table"));
            auxkit::WaveShaper<float> curve(flatCurve(0.5f));
            EditingListener listener;
            if (editing)
                curve.addListener(&listener);
            auto s = settingsAt48k();
            // 1.25 is neither the flat curve's 1.0 nor the sentinel's 0.75 nor a limit, so finding
            // it again shows that a non-finite value left the earlier factor in place.
            s.formantFactor = 1.25f;
            s.upsamplingStages = 2;
            VoiceEngine engine(s, &curve);
            waitUntilIdle(curve);

            // Table and curve disagree, so the factor shows which was read:
            // the flat curve alone gives 1.0, the sentinel table 0.75.
            if (editing)
            {
                fillTable(curve, sentinelEntry);
                curve.getPImpl().transform = [value = transformed](float, float, float) { return value; };
            }
            else
            {
                // Gives the table what the transform gives the editing case: -10 becomes 11 and
                // clamps to factor 2, 10 becomes -9 and clamps to 0.5. NaN and the infinities stay
                // non-finite.
                fillTable(curve, 1.0f - transformed);
            }

            auto samples = voice(2048);
            engine.process(samples.data(), samples.data(), 2048);
            EXPECT_FLOAT_EQ(engine.formantFactor.load(), factor);
            EXPECT_FLOAT_EQ(engine.shifter.stretch, factor);
            for (const float x : samples)
                ASSERT_TRUE(std::isfinite(x));
            curve.removeListener(&listener);
        }
    }
}

TEST(VoiceEngine, AFormantFactorFromTheSettingsIsClampedToo)
{
    auxkit::WaveShaper<float> curve(flatCurve(0.5f));
    auto s = settingsAt48k();
    s.formantFactor = 7.0f;
    VoiceEngine engine(s, &curve);
    EXPECT_FLOAT_EQ(engine.formantFactor.load(), 2.0f);
    EXPECT_FLOAT_EQ(engine.shifter.stretch, 2.0f);
    // The ratio has to follow the clamped factor: 1 / 2 = 0.5, where 7 would give about 0.143.
    EXPECT_FLOAT_EQ(static_cast<float>(engine.shifter.pitchRatio), 0.5f);
}

TEST(VoiceEngine, APitchRatioFromTheSliderStaysWhileTheFormantFactorHolds)
{
    auxkit::WaveShaper<float> curve(flatCurve(0.5f));
    VoiceEngine engine(settingsAt48k(), &curve);
    auto samples = voice(4096);
    engine.process(samples.data(), samples.data(), 1024);
    ASSERT_FLOAT_EQ(engine.formantFactor.load(), 1.0f);

    engine.pitchFactor = 1.5f;
    // Set together with pitchFactor, since 1.5 / 1 = 1.5 is the ratio that fits the factor in
    // force. The flat curve keeps that factor at 1 for the next 12 hops, so the ratio must not
    // return to 1.
    engine.shifter.pitchRatio = 1.5f;
    engine.process(samples.data() + 1024, samples.data() + 1024, 3072);
    EXPECT_FLOAT_EQ(static_cast<float>(engine.shifter.pitchRatio), 1.5f);
}
} // namespace
