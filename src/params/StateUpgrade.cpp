/*
 * Works on a deep copy of the loaded state, so the caller's tree stays as it was. For version 512,
 * each engine setting is taken out of the host-parameter subtree, converted to its own type and
 * appended as a child of a new settings subtree. That subtree joins the root only after the last
 * setting has been moved. A state of another version comes back as a plain copy.
 */
#include "params/StateUpgrade.h"

#include "params/FrameworkParameterLayout.h"
#include "params/StateValueConversion.h"

#include <optional>

namespace
{
// The old value of the setting as a float, the child removed; empty when no
// child carries the setting's id.
std::optional<float> takeOldValue(juce::ValueTree& old, const std::string& id)
{
    const juce::String wanted(id);
    for (int i = 0; i < old.getNumChildren(); ++i)
    {
        const auto child = old.getChild(i);
        if (child.getProperty(parameterIdProperty).toString() == wanted)
        {
            const auto value = narrowToFloat(static_cast<double>(child.getProperty(parameterValueProperty)));
            // The index is not used again after the removal, because the return follows at once; a
            // second child with the same id stays in the tree.
            old.removeChild(i, nullptr);
            return value;
        }
    }
    return std::nullopt;
}
} // namespace

juce::ValueTree upgradeState(int, int loadedVersion, const juce::ValueTree& loaded)
{
    if (! loaded.isValid())
        return {};
    // A plain copy: copying property by property would look each one up
    // among those already copied.
    auto copy = loaded.createCopy();
    if (loadedVersion == 512)
        upgradeFrom512(copy);
    return copy;
}

void upgradeFrom512(juce::ValueTree& root)
{
    auto old = root.getChildWithName(TessivoxValueTreeID);
    // Without a parameter subtree the root gets no settings subtree either.
    if (! old.isValid())
        return;

    juce::ValueTree settings { TessivoxInvisibleValueTreeID };
    forEachEngineSetting([&](const auto& spec, const auto& treeSpec) {
        addSettingChild(settings, treeSpec, takeOldSetting(old, spec));
    });
    root.appendChild(settings, nullptr);
}

bool takeOldSetting(juce::ValueTree& old, const ParameterSpec<bool>& spec)
{
    const auto value = takeOldValue(old, spec.id);
    // Anything but zero counts as true, so 0.5 does too.
    return value.has_value() && *value != 0.0f;
}

int takeOldSetting(juce::ValueTree& old, const ParameterSpec<int>& spec)
{
    const auto value = takeOldValue(old, spec.id);
    // A stored 2.9 gives 2; 1e300 has already become infinity in takeOldValue and ends as the
    // largest int.
    return value ? truncateToInt(*value) : 0;
}

float takeOldSetting(juce::ValueTree& old, const ParameterSpec<float>& spec)
{
    return takeOldValue(old, spec.id).value_or(0.0f);
}

void addSettingChild(juce::ValueTree& settings, const TreeParameterSpec<bool>& spec, bool value)
{
    settings.appendChild(juce::ValueTree(spec.id, { { param, value } }), nullptr);
}

void addSettingChild(juce::ValueTree& settings, const TreeParameterSpec<int>& spec, int value)
{
    settings.appendChild(juce::ValueTree(spec.id, { { param, value } }), nullptr);
}

void addSettingChild(juce::ValueTree& settings, const TreeParameterSpec<float>& spec, float value)
{
    // juce::var has no float kind; widening to double keeps the value exactly.
    settings.appendChild(juce::ValueTree(spec.id, { { param, static_cast<double>(value) } }), nullptr);
}
