#include "params/StateRestore.h"

#include "params/CurveTree.h"
#include "params/FrameworkParameterLayout.h"
#include "params/StateValueConversion.h"
#include "params/ValueTreeParameter.h"

#include <algorithm>
#include <cmath>
#include <optional>
#include <vector>

namespace
{
const juce::var* settingValue(const juce::ValueTree& child)
{
    return child.isValid() ? child.getPropertyPointer(param) : nullptr;
}

template <typename T>
juce::ValueTree findOrAddSetting(juce::ValueTree& tree, const TreeParameterSpec<T>& spec)
{
    auto child = tree.getChildWithName(spec.id);
    if (! child.isValid())
    {
        child = defaultSettingChild(spec);
        tree.appendChild(child, nullptr);
    }
    return child;
}

// Makes the node's properties those of the source in the source's order, as
// a fresh copy would have them, without replacing the node.
void copyPropertiesInOrder(juce::ValueTree& node, const juce::ValueTree& source)
{
    bool sameOrder = node.getNumProperties() <= source.getNumProperties();
    for (int i = 0; sameOrder && i < node.getNumProperties(); ++i)
        sameOrder = node.getPropertyName(i) == source.getPropertyName(i);
    if (! sameOrder)
        node.removeAllProperties(nullptr);
    node.copyPropertiesFrom(source, nullptr);
}

// The same with the source's children copied in place of the node's.
void copyIntoNode(juce::ValueTree& node, const juce::ValueTree& source)
{
    copyPropertiesInOrder(node, source);
    node.copyPropertiesAndChildrenFrom(source, nullptr);
}

// A setting the stored tree lacks gets its default, in the node that held it
// before when there is one.
template <typename T>
void addMissingSetting(juce::ValueTree& tree, const std::vector<juce::ValueTree>& spare, const TreeParameterSpec<T>& spec)
{
    if (tree.getChildWithName(spec.id).isValid())
        return;
    const auto fresh = defaultSettingChild(spec);
    for (auto node : spare)
        if (node.hasType(spec.id))
        {
            copyIntoNode(node, fresh);
            tree.appendChild(node, nullptr);
            return;
        }
    tree.appendChild(fresh, nullptr);
}

void clampSetting(juce::ValueTree& tree, const TreeParameterSpec<float>& spec)
{
    auto child = findOrAddSetting(tree, spec);
    const auto* stored = settingValue(child);
    const auto number = stored != nullptr ? parseFiniteNumber(*stored) : std::nullopt;
    if (! number)
        child.setProperty(param, static_cast<double>(spec.defaultValue), nullptr);
    else if (*number < spec.minimum || *number > spec.maximum)
        child.setProperty(param, juce::jlimit<double>(spec.minimum, spec.maximum, *number), nullptr);
}

void clampSetting(juce::ValueTree& tree, const TreeParameterSpec<int>& spec)
{
    auto child = findOrAddSetting(tree, spec);
    const auto* stored = settingValue(child);
    const auto number = stored != nullptr ? parseFiniteNumber(*stored) : std::nullopt;
    if (! number)
    {
        child.setProperty(param, spec.defaultValue, nullptr);
        return;
    }
    // Readers convert text to int by its leading digits ("9e-1" reads 9), so
    // keep the stored form only when that agrees with the number.
    const int truncated = truncateToInt(*number);
    const int clamped = juce::jlimit(spec.minimum, spec.maximum, truncated);
    if (clamped != truncated || toIntSaturating(*stored) != truncated)
        child.setProperty(param, clamped, nullptr);
}

void clampSetting(juce::ValueTree& tree, const TreeParameterSpec<bool>& spec)
{
    auto child = findOrAddSetting(tree, spec);
    const auto* stored = settingValue(child);
    if (stored != nullptr && parseFiniteNumber(*stored))
        return;
    if (stored != nullptr && stored->isString())
    {
        const auto word = stored->toString().trim();
        for (const char* known : { "true", "false", "yes", "no" })
            if (word.equalsIgnoreCase(known))
                return;
    }
    child.setProperty(param, spec.defaultValue, nullptr);
}
} // namespace

void restoreParameters(const juce::ValueTree& restored, juce::AudioProcessorValueTreeState& parameters)
{
    auto stored = restored.getChildWithName(parameters.state.getType());
    if (! stored.isValid())
        return;
    // The framework clamps a stored value into its range but lets NaN through
    // to the parameter; without a usable value it takes the default instead.
    for (auto child : stored)
        if (child.hasType(parameterType))
            if (const auto* value = child.getPropertyPointer(parameterValueProperty))
                if (! parseFiniteNumber(*value))
                    child.removeProperty(parameterValueProperty, nullptr);
    parameters.replaceState(stored);
}

void clampSettings(juce::ValueTree& invisibleValueTree)
{
    forEachEngineSetting([&](const auto&, const auto& spec) { clampSetting(invisibleValueTree, spec); });
}

void restoreInvisibleTree(const juce::ValueTree& restored, juce::ValueTree& invisibleValueTree)
{
    const auto stored = restored.getChildWithName(TessivoxInvisibleValueTreeID);
    if (! stored.isValid())
        return;
    // The tree a plain copy of the stored one would give, except that each
    // stored setting goes into the node that already holds that setting: what
    // is bound to a setting node (an open Config window) keeps following and
    // reaching the settings the engine is built from.
    std::vector<juce::ValueTree> children;
    for (const auto& child : stored)
    {
        auto existing = invisibleValueTree.getChildWithName(child.getType());
        const bool firstOfItsType = stored.getChildWithName(child.getType()) == child;
        const bool alreadyTaken = std::find(children.begin(), children.end(), existing) != children.end();
        if (existing.isValid() && firstOfItsType && ! alreadyTaken)
        {
            copyIntoNode(existing, child);
            children.push_back(existing);
        }
        else
        {
            children.push_back(child.createCopy());
        }
    }
    std::vector<juce::ValueTree> spare;
    for (const auto& child : invisibleValueTree)
        if (std::find(children.begin(), children.end(), child) == children.end())
            spare.push_back(child);

    invisibleValueTree.removeAllChildren(nullptr);
    copyPropertiesInOrder(invisibleValueTree, stored);
    for (auto& child : children)
        invisibleValueTree.appendChild(child, nullptr);
    forEachEngineSetting([&](const auto&, const auto& spec) { addMissingSetting(invisibleValueTree, spare, spec); });
    clampSettings(invisibleValueTree);
}

bool validateCurveRecords(std::vector<CurveNodeData>& records)
{
    if (records.size() < 2)
        return false;
    for (const auto& r : records)
        if (! std::isfinite(r.x) || ! std::isfinite(r.y) || ! std::isfinite(r.cx) || ! std::isfinite(r.cy))
            return false;
    for (auto& r : records)
    {
        r.x = juce::jlimit(0.0f, 1.0f, r.x);
        r.y = juce::jlimit(0.0f, 1.0f, r.y);
        r.cx = juce::jlimit(0.0f, 1.0f, r.cx);
        r.cy = juce::jlimit(0.0f, 1.0f, r.cy);
    }
    std::stable_sort(records.begin(), records.end(),
                     [](const CurveNodeData& a, const CurveNodeData& b) { return a.x < b.x; });
    return true;
}

void restoreCurve(const juce::ValueTree& restored,
                  const std::unique_ptr<auxkit::WaveShaper<float>>& curve,
                  const juce::Identifier& curvePrefix)
{
    if (curve == nullptr)
        return;
    const auto stored = restored.getChildWithName(curvePrefix);
    if (! stored.isValid())
        return;
    auto records = readCurve(stored, curvePrefix.toString());
    if (validateCurveRecords(records))
        curve->setPoints(records);
}
