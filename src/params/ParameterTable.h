#pragma once

#include "params/EngineSettingTable.h"
#include "params/RatioMapping.h"

#include <juce_audio_processors/juce_audio_processors.h>

#include <functional>
#include <memory>
#include <string>

using ValueToText = std::function<juce::String(float, int)>;

// A parameter as the host sees it.
template <typename T>
struct ParameterSpec
{
    std::string id;
    std::string name;
    T defaultValue;
    T minimum;
    T maximum;
    ValueToText valueToText;

    std::unique_ptr<juce::AudioParameterFloat> createParameter() const;

    // Binds the slider to this parameter; the new attachment is in place
    // before the one the slot held goes.
    void makeSliderAttachment(std::unique_ptr<juce::AudioProcessorValueTreeState::SliderAttachment>& slot,
                              juce::AudioProcessorValueTreeState& state, juce::Slider& slider) const;
};

template <>
struct ParameterSpec<bool>
{
    std::string id;
    std::string name;
    bool defaultValue;
};

// One of the engine settings as stored in the settings tree.
template <typename T>
struct TreeParameterSpec
{
    juce::Identifier id;
    T defaultValue;
    T minimum;
    T maximum;
};

template <>
struct TreeParameterSpec<bool>
{
    juce::Identifier id;
    bool defaultValue;
};

float normalisedToPercent(float t);
std::string formatDecibels(float decibels);
juce::String percentValueText(float t);

extern const juce::Identifier param;

extern const ValueToText toPercentText;
extern const ValueToText toDecibelText;
extern const ValueToText toIntegerText;
extern const ValueToText toQualityText;

// The engine settings' descriptors, each made from its row of
// engineSettingTable (forEachEngineSetting walks them in the table's order):
// as the version-512 upgrade finds them among the host parameters, and as the
// settings tree holds them.
extern const ParameterSpec<bool> lowLatencyModeSpec;
extern const ParameterSpec<int> newQualitySpec, zerocrossThresholdSpec;
extern const ParameterSpec<float> detectionHzLowSpec, detectionHzHighSpec, noisegateThresholdSpec;
extern const TreeParameterSpec<bool> lowLatencyModeTreeSpec;
extern const TreeParameterSpec<int> newQualityTreeSpec, zerocrossThresholdTreeSpec;
extern const TreeParameterSpec<float> detectionHzLowTreeSpec, detectionHzHighTreeSpec, noisegateThresholdTreeSpec;

// Calls visit(spec, treeSpec) for each engine setting, in the order of
// engineSettingTable, for the code that treats the six alike.
template <typename Visit>
void forEachEngineSetting(Visit&& visit)
{
    visit(lowLatencyModeSpec, lowLatencyModeTreeSpec);
    visit(newQualitySpec, newQualityTreeSpec);
    visit(detectionHzLowSpec, detectionHzLowTreeSpec);
    visit(detectionHzHighSpec, detectionHzHighTreeSpec);
    visit(noisegateThresholdSpec, noisegateThresholdTreeSpec);
    visit(zerocrossThresholdSpec, zerocrossThresholdTreeSpec);
}

extern const ParameterSpec<float> gainSpec;
extern const ParameterSpec<float> formantSpec;
extern const ParameterSpec<float> pitchSpec;

extern const juce::String wave_shaper;
extern const juce::Identifier TessivoxValueTreeID;
extern const juce::Identifier TessivoxInvisibleValueTreeID;

// The product name that the state trees and the state version are named after.
extern const char* const productName;
