/*
 * Builds the parameter descriptors and the texts shown for their values. Each row of
 * engineSettingTable yields a parameter spec, with a text function unless the setting is a bool,
 * and a tree spec, so both sides share id and default; gain, formant and pitch are written out by
 * hand. The float and int specs can then create a JUCE parameter and bind a slider to it.
 * Initialisation runs in the order written, so the text functions must stay above the specs that
 * take them.
 */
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
    // A ratio of 1 reads as 100 percent, so the result depends on the ratio and not directly on
    // the slider's position.
    return normalisedToRatio(t) * 100.0f;
}

std::string formatDecibels(float decibels)
{
    std::ostringstream text;
    // One decimal is kept even for whole numbers: -30 gives "-30.0dB".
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

template <typename T>
ParameterSpec<T> parameterSpecOf(const EngineSettingRow<T>& row, const ValueToText& text)
{
    return { row.id, row.name, row.defaultValue, row.minimum, row.maximum, text };
}

ParameterSpec<bool> parameterSpecOf(const EngineSettingRow<bool>& row)
{
    return { row.id, row.name, row.defaultValue };
}

template <typename T>
TreeParameterSpec<T> treeSpecOf(const EngineSettingRow<T>& row)
{
    return { juce::Identifier(row.id), row.defaultValue, row.minimum, row.maximum };
}

TreeParameterSpec<bool> treeSpecOf(const EngineSettingRow<bool>& row)
{
    return { juce::Identifier(row.id), row.defaultValue };
}
} // namespace

juce::String percentValueText(float t)
{
    return truncatedText(normalisedToPercent(t)) + "%";
}

template <typename T>
std::unique_ptr<juce::AudioParameterFloat> ParameterSpec<T>::createParameter() const
{
    // An int range is converted too, because the parameter made here is a float one: 0 to 5
    // becomes 0.0f to 5.0f.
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
    // The new attachment is complete before the slot changes hands; the one held before is
    // destroyed on return.
    auto attachment = std::make_unique<juce::AudioProcessorValueTreeState::SliderAttachment>(state, juce::String(id), slider);
    slot.swap(attachment);
}

// The member templates are defined in this translation unit, so others can link only against the
// types instantiated here.
template struct ParameterSpec<float>;
template struct ParameterSpec<int>;

const juce::Identifier param("param");

// The int argument is JUCE's maximum text length, which these functions ignore.
const ValueToText toPercentText = [](float value, int) { return percentValueText(value); };

const ValueToText toDecibelText = [](float value, int) { return juce::String(formatDecibels(value)); };

const ValueToText toIntegerText = [](float value, int) { return truncatedText(value); };

const ValueToText toQualityText = [](float value, int) -> juce::String {
    if (std::isnan(value))
        return "42";
    // Fractions are cut off, not rounded: 4.9 still reads "Very High", and "Ultimate" needs 5.0.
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

// Rows are picked by position. The compiler notices a reordered table only where the types differ;
// rows 2 to 4 are all float and could be swapped without an error.
const ParameterSpec<bool> lowLatencyModeSpec = parameterSpecOf(std::get<0>(engineSettingTable));
const ParameterSpec<int> newQualitySpec = parameterSpecOf(std::get<1>(engineSettingTable), toQualityText);
const ParameterSpec<float> detectionHzLowSpec = parameterSpecOf(std::get<2>(engineSettingTable), toIntegerText);
const ParameterSpec<float> detectionHzHighSpec = parameterSpecOf(std::get<3>(engineSettingTable), toIntegerText);
const ParameterSpec<float> noisegateThresholdSpec = parameterSpecOf(std::get<4>(engineSettingTable), toDecibelText);
const ParameterSpec<int> zerocrossThresholdSpec = parameterSpecOf(std::get<5>(engineSettingTable), toIntegerText);

// The indices must match those of the parameter specs above, or a setting's tree entry and its
// parameter would describe different rows.
const TreeParameterSpec<bool> lowLatencyModeTreeSpec = treeSpecOf(std::get<0>(engineSettingTable));
const TreeParameterSpec<int> newQualityTreeSpec = treeSpecOf(std::get<1>(engineSettingTable));
const TreeParameterSpec<float> detectionHzLowTreeSpec = treeSpecOf(std::get<2>(engineSettingTable));
const TreeParameterSpec<float> detectionHzHighTreeSpec = treeSpecOf(std::get<3>(engineSettingTable));
const TreeParameterSpec<float> noisegateThresholdTreeSpec = treeSpecOf(std::get<4>(engineSettingTable));
const TreeParameterSpec<int> zerocrossThresholdTreeSpec = treeSpecOf(std::get<5>(engineSettingTable));

// These three are not rows of the table, so its compile-time check of defaults against ranges does
// not cover them.
const ParameterSpec<float> gainSpec { "gain", "Gain", 0.0f, -6.0f, 30.0f, toDecibelText };
const ParameterSpec<float> formantSpec { "formant", "Formant", 0.5f, 0.0f, 1.0f, toPercentText };
const ParameterSpec<float> pitchSpec { "pitch", "Pitch", 0.5f, 0.0f, 1.0f, toPercentText };

const juce::String wave_shaper("wave_shaper");
// Both identifiers contain productName, here giving TessivoxValueTreeID, so changing the product
// name changes them as well.
const juce::Identifier TessivoxValueTreeID(juce::String(productName) + "ValueTreeID");
const juce::Identifier TessivoxInvisibleValueTreeID(juce::String(productName) + "InvisibleValueTreeID");
