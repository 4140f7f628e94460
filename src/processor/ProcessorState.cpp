#include "processor/OrvendaleAudioProcessor.h"

#include "params/ParameterTable.h"
#include "params/ProcessorStateFormat.h"
#include "params/StateValueConversion.h"

void OrvendaleAudioProcessor::getStateInformation(juce::MemoryBlock& destination)
{
    const auto state = stateVersion->createStateTree(parameters, invisibleValueTree,
                                                     juce::Identifier(wave_shaper), waveShaper);
    if (const auto xml = state.createXml())
        copyXmlToBinary(*xml, destination);
}

void OrvendaleAudioProcessor::setStateInformation(const void* data, int sizeInBytes)
{
    // Keep the framework's parser away from text it cannot read safely.
    if (! isParsableStateBlock(data, sizeInBytes))
        return;
    const auto xml = getXmlFromBinary(data, sizeInBytes);
    if (xml == nullptr)
        return;

    const auto loaded = juce::ValueTree::fromXml(*copyWithSaturatedExponents(*xml));
    const int loadedVersion = loaded.isValid()
                                  ? toIntSaturating(loaded.getProperty(stateVersion->versionPropertyId()))
                                  : 0;
    const auto restored = upgradeState(stateVersion->version, loadedVersion, loaded);
    if (! restored.isValid() || restored.getType() != stateVersion->type)
        return;

    restoreParameters(restored, parameters);
    restoreInvisibleTree(restored, invisibleValueTree);
    restoreCurve(restored, waveShaper, juce::Identifier(wave_shaper));
}
