// The delay the voice gets from the engine, on top of the device buffers,
// measured through the processor by the onset of a voice after silence.

#include "dsp/VoiceEngine.h"
#include "params/ParameterTable.h"
#include "processor/OrvendaleAudioProcessor.h"
#include "support/ProcessorTestSupport.h"
#include "support/SyntheticVoice.h"

#include <gtest/gtest.h>

#include <cmath>
#include <iostream>
#include <vector>

namespace
{
constexpr double rate = 48000.0;
constexpr int block = 512;

int onsetOf(const std::vector<float>& x, size_t from, float threshold)
{
    for (size_t i = from; i < x.size(); ++i)
        if (std::fabs(x[i]) > threshold)
            return static_cast<int>(i);
    return -1;
}

float peakOf(const std::vector<float>& x, size_t from)
{
    float peak = 0.0f;
    for (size_t i = from; i < x.size(); ++i)
        peak = std::max(peak, std::fabs(x[i]));
    return peak;
}

// Milliseconds from the voice's onset at the input to its onset at the
// output (first sample above a tenth of the steady peak).
double measuredDelayMs(bool lowLatency, int quality)
{
    const int silence = static_cast<int>(rate / 2);
    synthetic::Voice v;
    v.f0 = 200.0;
    v.sampleRate = rate;
    v.length = static_cast<int>(rate);
    const auto voice = synthetic::makeVoice(v);
    std::vector<float> input(static_cast<size_t>(silence), 0.0f);
    input.insert(input.end(), voice.begin(), voice.end());

    OrvendaleAudioProcessor processor;
    processortest::setSetting(processor, newQualityTreeSpec.id, quality);
    processortest::setSetting(processor, lowLatencyModeTreeSpec.id, lowLatency);
    processortest::prepare(processor, rate, block);
    processortest::waitForIdleTable(processor);
    const auto output = processortest::render(processor, input, block);
    const int in = onsetOf(input, 0, 0.1f * peakOf(input, 0));
    const int out = onsetOf(output, static_cast<size_t>(silence) / 2, 0.1f * peakOf(output, static_cast<size_t>(silence)));
    if (in < 0 || out < 0)
        return -1.0;
    return 1000.0 * (out - in) / rate;
}

TEST(EngineDelay, NormalAndLowLatencyDelaysAt48kHzBlock512)
{
    for (const int quality : { 0, 3, 5 })
    {
        const double normal = measuredDelayMs(false, quality);
        const double low = measuredDelayMs(true, quality);
        std::cout << "engine delay at 48 kHz, block 512, quality " << quality << ": normal " << normal
                  << " ms, low latency " << low << " ms\n";
        RecordProperty("normal_ms_quality" + std::to_string(quality), std::to_string(normal));
        RecordProperty("low_latency_ms_quality" + std::to_string(quality), std::to_string(low));
        // The output trails the synthesis marks by the longest period
        // (1/minF0, 20 ms at the default 50 Hz); normal mode adds half the
        // detector's short window (512 samples at 48 kHz) and cuts its grains
        // around the previous mark, one voice period back.
        const double longestPeriodMs = 1000.0 / 50.0;
        const double halfWindowMs = 1000.0 * 512.0 / rate;
        const double voicePeriodMs = 1000.0 / 200.0;
        EXPECT_NEAR(normal, longestPeriodMs + halfWindowMs + voicePeriodMs, 1.5);
        EXPECT_NEAR(low, longestPeriodMs, 1.5);
    }
}
} // namespace
