#pragma once

#include "auxkit/WaveShaper.h"

#include <juce_audio_processors/juce_audio_processors.h>

#include <memory>

// {type, version} of the saved processor state.
struct StateVersion
{
    juce::Identifier type;
    int version;

    // type followed by "Version": the root property holding the version.
    juce::Identifier versionPropertyId() const;

    // Root of type `type` with the version, then copies of the parameter
    // state and the settings tree, then the curve subtree.
    juce::ValueTree createStateTree(juce::AudioProcessorValueTreeState& parameters,
                                    const juce::ValueTree& invisibleValueTree,
                                    const juce::Identifier& curvePrefix,
                                    const std::unique_ptr<auxkit::WaveShaper<float>>& curve) const;
};
