/*
 * Saves the parameters, the settings tree and the curve as one XML state and restores them from a
 * host's block. restoreState screens, parses, upgrades and checks the block before it writes
 * anything, so every refusal leaves the running state untouched.
 */
#include "processor/OrvendaleAudioProcessor.h"

#include "params/CurveTree.h"
#include "params/ParameterTable.h"
#include "params/StateBlockGuards.h"
#include "params/StateRestore.h"
#include "params/StateUpgrade.h"
#include "params/StateValueConversion.h"

void OrvendaleAudioProcessor::getStateInformation(juce::MemoryBlock& destination)
{
    const auto state = stateVersion->createStateTree(parameters, invisibleValueTree,
                                                     juce::Identifier(wave_shaper), waveShaper);
    // If no XML can be made, the destination stays as the host passed it.
    if (const auto xml = state.createXml())
        copyXmlToBinary(*xml, destination);
}

void OrvendaleAudioProcessor::setStateInformation(const void* data, int sizeInBytes)
{
    // The host's interface has no return value, so the result is dropped; callers that need it use
    // restoreState.
    restoreState(data, sizeInBytes);
}

StateLoadResult OrvendaleAudioProcessor::restoreState(const void* data, int sizeInBytes)
{
    // Keep the framework's parser away from text it cannot read safely.
    juce::String text;
    const auto screened = screenStateBlock(data, sizeInBytes, text);
    if (screened != StateLoadResult::restored)
        return screened;
    const auto xml = juce::parseXML(text);
    if (xml == nullptr)
        return StateLoadResult::notAState;

    const auto loaded = juce::ValueTree::fromXml(*xml);
    const int loadedVersion = loaded.isValid()
                                  ? toIntSaturating(loaded.getProperty(stateVersion->versionPropertyId()))
                                  : 0;
    const auto restored = upgradeState(stateVersion->version, loadedVersion, loaded);
    // Checked after the upgrade, so an older state is judged by the tree it was turned into.
    if (! restored.isValid() || restored.getType() != stateVersion->type)
        return StateLoadResult::notAState;
    // Refused whole rather than restored in part.
    const juce::Identifier curvePrefix(wave_shaper);
    // Exactly maxCurveNodes nodes still pass; one more is refused.
    if (readCurve(restored.getChildWithName(curvePrefix), curvePrefix.toString()).size() > maxCurveNodes)
        return StateLoadResult::tooLarge;

    // From here on the live state changes, so any new check belongs above this line.
    restoreParameters(restored, parameters);
    restoreInvisibleTree(restored, invisibleValueTree);
    restoreCurve(restored, waveShaper, curvePrefix);
    return StateLoadResult::restored;
}
