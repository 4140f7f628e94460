/*
 * Builds the tree to be saved: a root that carries the version under a property name derived from
 * its own type, followed by the parameter, settings and curve subtrees.
 */
#include "params/StateVersion.h"

#include "params/CurveTree.h"

juce::Identifier StateVersion::versionPropertyId() const
{
    return juce::Identifier(type.toString() + "Version");
}

juce::ValueTree StateVersion::createStateTree(juce::AudioProcessorValueTreeState& parameters,
                                              const juce::ValueTree& invisibleValueTree,
                                              const juce::Identifier& curvePrefix,
                                              const std::unique_ptr<auxkit::WaveShaper<float>>& curve) const
{
    juce::ValueTree root { type };
    root.setProperty(versionPropertyId(), version, nullptr);
    root.appendChild(parameters.copyState(), nullptr);
    // A ValueTree is a handle to shared data; the copy keeps later changes to the live settings
    // out of the saved state.
    root.appendChild(invisibleValueTree.createCopy(), nullptr);
    root.appendChild(createCurveTree(curvePrefix.toString(), curve), nullptr);
    return root;
}
