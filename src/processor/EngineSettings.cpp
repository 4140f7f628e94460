/*
 * Turns the stored settings, the live pitch and formant parameters and the device's rate and block
 * size into the values an engine is built from. makeEngineSettings reads the tree through
 * readSetting, which clamps numbers and falls back to defaults, and reduces the rate to an octave.
 * Quality and octave together decide hop size and up-sampling; the FFT orders follow the octave
 * alone.
 */
#include "processor/EngineSettings.h"

#include "params/StateValueConversion.h"
#include "params/ValueTreeParameter.h"

#include <algorithm>
#include <cmath>
#include <optional>

int sampleRateOctave(int sampleRate)
{
    for (const int base : { 44100, 48000 })
    {
        if (sampleRate % base != 0)
            continue;
        int octave = 0;
        // Counts the halvings of the ratio, a base-2 logarithm rounded down: 192000 / 48000 = 4
        // gives 2, 144000 / 48000 = 3 gives 1.
        for (int halves = (sampleRate / base) / 2; halves > 0; halves /= 2)
            ++octave;
        return octave;
    }
    return 0;
}

int engineHopSize(int quality, int blockSize, int octave)
{
    if (quality == newQualityTreeSpec.maximum)
        return 16;
    const int smallestHop = 1 << (octave + 3 + (newQualityTreeSpec.maximum - quality));
    int hop = blockSize;
    // Halving only even hops keeps a whole number of them in the block. With smallestHop 16, a
    // block of 512 ends at 16 and one of 480 at 30; a block already below 32 stays whole.
    while (hop % 2 == 0 && hop / 2 >= smallestHop)
        hop /= 2;
    return hop;
}

int engineUpsamplingStages(int quality, int octave)
{
    constexpr int maximumStages = 4;
    if (quality == maximumStages)
        return maximumStages;
    // Each octave of the rate takes one stage away: quality 3 at 96000 Hz gives 2.
    return std::clamp(quality - octave, 0, maximumStages);
}

namespace
{
template <typename T>
T readNumericSetting(const juce::ValueTree& settings, const TreeParameterSpec<T>& spec)
{
    // The same locale-independent reading as the state restore: under a
    // comma-decimal LC_NUMERIC, strtod stops at the "." of "75.5".
    const auto number = parseFiniteNumber(getTreeParameterValue(settings, spec));
    if (!number)
        return spec.defaultValue;
    // Clamped before the cast, since converting a double outside the int range is undefined.
    const double clamped = std::clamp(*number, static_cast<double>(spec.minimum), static_cast<double>(spec.maximum));
    return static_cast<T>(clamped);
}
} // namespace

float readSetting(const juce::ValueTree& settings, const TreeParameterSpec<float>& spec)
{
    return readNumericSetting(settings, spec);
}

int readSetting(const juce::ValueTree& settings, const TreeParameterSpec<int>& spec)
{
    return readNumericSetting(settings, spec);
}

bool readSetting(const juce::ValueTree& settings, const TreeParameterSpec<bool>& spec)
{
    const auto value = getTreeParameterValue(settings, spec);
    if (value.isVoid())
        return spec.defaultValue;
    return static_cast<bool>(value);
}

EngineSettings makeEngineSettings(juce::AudioProcessorValueTreeState& parameters,
                                  const juce::ValueTree& invisibleValueTree,
                                  int blockSize,
                                  double sampleRate)
{
    const float high = readSetting(invisibleValueTree, detectionHzHighTreeSpec);
    const float low = readSetting(invisibleValueTree, detectionHzLowTreeSpec);
    const int quality = readSetting(invisibleValueTree, newQualityTreeSpec);
    const int octave = sampleRateOctave(static_cast<int>(sampleRate));

    EngineSettings settings;
    settings.lowLatency = readSetting(invisibleValueTree, lowLatencyModeTreeSpec);
    // A hop needs at least one sample.
    settings.blockSize = std::max(blockSize, 1);
    settings.hopSize = engineHopSize(quality, settings.blockSize, octave);
    settings.upsamplingStages = engineUpsamplingStages(quality, octave);
    settings.minF0 = low;
    // A high limit below the low one is raised to it, so the range is never inverted.
    settings.maxF0 = std::max(high, low);
    settings.fftOrder = std::min(octave + 10, 14);
    settings.sampleRate = static_cast<float>(sampleRate);
    // Up to two orders more, capped at 14: octave 0 gives 10 plus 2, octave 3 gives 13 plus 1.
    settings.fftOrderExtra = std::min(settings.fftOrder + 2, 14) - settings.fftOrder;

    auto rawValue = [&parameters](const std::string& id) {
        const auto* value = parameters.getRawParameterValue(juce::String(id));
        return value != nullptr ? value->load(std::memory_order_relaxed) : 0.5f;
    };
    settings.formantFactor = normalisedToRatio(rawValue(formantSpec.id));
    settings.pitchFactor = normalisedToRatio(rawValue(pitchSpec.id));
    return settings;
}
