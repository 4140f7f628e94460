#include "params/ParameterTable.h"

#include "params/StateValueConversion.h"

#include <cmath>
#include <iomanip>
#include <sstream>

// Every object below is dynamically initialised in this translation unit, in
// the order written; the ratio constants are constexpr, so the value-to-text
// functions may use them from any initialiser.
const char* const productName = "Tessivox";

float normalisedToPercent(float t)
{
    return normalisedToRatio(t) * 100.0f;
}

std::string formatDecibels(float decibels)
{
    std::ostringstream text;
    text << std::fixed << std::setprecision(1) << decibels << "dB";
    return text.str();
}

namespace
{
// The texts truncate toward zero; a host or an editor may hand over NaN or a
// value beyond the int range, which a plain cast would leave undefined. NaN
// reads "NaN", anything else saturates at the int range.
juce::String truncatedText(float value)
{
    if (std::isnan(value))
        return "NaN";
    return juce::String(truncateToInt(static_cast<double>(value)));
}
} // namespace

juce::String percentValueText(float t)
{
    return truncatedText(normalisedToPercent(t)) + "%";
}

template <typename T>
std::unique_ptr<juce::AudioParameterFloat> ParameterSpec<T>::createParameter() const
{
    const auto start = static_cast<float>(minimum);
    const auto end = std::max(static_cast<float>(maximum), start);
    return std::make_unique<juce::AudioParameterFloat>(
        juce::ParameterID { juce::String(id), 1 },
        juce::String(name),
        juce::NormalisableRange<float>(start, end, 0.0f, 1.0f, false),
        static_cast<float>(defaultValue),
        juce::AudioParameterFloatAttributes()
            .withLabel({})
            .withCategory(juce::AudioProcessorParameter::genericParameter)
            .withStringFromValueFunction(valueToText));
}

template <typename T>
void ParameterSpec<T>::makeSliderAttachment(std::unique_ptr<juce::AudioProcessorValueTreeState::SliderAttachment>& slot,
                                            juce::AudioProcessorValueTreeState& state, juce::Slider& slider) const
{
    auto attachment = std::make_unique<juce::AudioProcessorValueTreeState::SliderAttachment>(state, juce::String(id), slider);
    slot.swap(attachment);
}

template struct ParameterSpec<float>;
template struct ParameterSpec<int>;

const juce::Identifier param("param");

const ValueToText toPercentText = [](float value, int) { return percentValueText(value); };

const ValueToText toDecibelText = [](float value, int) { return juce::String(formatDecibels(value)); };

const ValueToText toIntegerText = [](float value, int) { return truncatedText(value); };

const ValueToText toQualityText = [](float value, int) -> juce::String {
    if (std::isnan(value))
        return "42";
    switch (truncateToInt(static_cast<double>(value)))
    {
        case 0: return "Very Low";
        case 1: return "Low";
        case 2: return "Middle";
        case 3: return "High";
        case 4: return "Very High";
        case 5: return "Ultimate";
        default: return "42";
    }
};

const ParameterSpec<bool> lowLatencyModeSpec { "low_latency_mode", "LowLatencyMode", false };
const ParameterSpec<int> newQualitySpec { "new_quality", "Quality", 0, 0, 5, toQualityText };
const ParameterSpec<float> detectionHzLowSpec { "detection_hz_low", "DetectionHzLow", 50.0f, 50.0f, 200.0f, toIntegerText };
const ParameterSpec<float> detectionHzHighSpec { "detection_hz_high", "DetectionHzHigh", 800.0f, 400.0f, 2000.0f, toIntegerText };
const ParameterSpec<float> noisegateThresholdSpec { "noisegate_threshold", "NoisegateThreshold", -30.0f, -60.0f, 0.0f, toDecibelText };
const ParameterSpec<int> zerocrossThresholdSpec { "zerocross_threshold", "ZerocrossThreshold", 10, 0, 100, toIntegerText };

const TreeParameterSpec<bool> lowLatencyModeTreeSpec { juce::Identifier("low_latency_mode"), false };
const TreeParameterSpec<int> newQualityTreeSpec { juce::Identifier("new_quality"), 0, 0, 5 };
const TreeParameterSpec<float> detectionHzLowTreeSpec { juce::Identifier("detection_hz_low"), 50.0f, 50.0f, 200.0f };
const TreeParameterSpec<float> detectionHzHighTreeSpec { juce::Identifier("detection_hz_high"), 800.0f, 400.0f, 2000.0f };
const TreeParameterSpec<float> noisegateThresholdTreeSpec { juce::Identifier("noisegate_threshold"), -30.0f, -60.0f, 0.0f };
const TreeParameterSpec<int> zerocrossThresholdTreeSpec { juce::Identifier("zerocross_threshold"), 10, 0, 100 };

const ParameterSpec<float> gainSpec { "gain", "Gain", 0.0f, -6.0f, 30.0f, toDecibelText };
const ParameterSpec<float> formantSpec { "formant", "Formant", 0.5f, 0.0f, 1.0f, toPercentText };
const ParameterSpec<float> pitchSpec { "pitch", "Pitch", 0.5f, 0.0f, 1.0f, toPercentText };

const juce::String wave_shaper("wave_shaper");
const juce::Identifier TessivoxValueTreeID(juce::String(productName) + "ValueTreeID");
const juce::Identifier TessivoxInvisibleValueTreeID(juce::String(productName) + "InvisibleValueTreeID");
