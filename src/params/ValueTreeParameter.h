#pragma once

#include "params/ParameterTable.h"

class ValueTreeParameterBase
{
public:
    virtual ~ValueTreeParameterBase() = default;
    virtual juce::ValueTree toValueTree() const = 0;
};

// One engine setting as a child of the invisible settings tree:
// child type = id, property "param" = value.
template <typename T>
class ValueTreeParameter : public ValueTreeParameterBase
{
public:
    explicit ValueTreeParameter(const TreeParameterSpec<T>& spec)
        : id(spec.id), value(spec.defaultValue), minimum(spec.minimum), maximum(spec.maximum)
    {
    }

    juce::ValueTree toValueTree() const override
    {
        juce::ValueTree tree(id);
        if constexpr (std::is_same_v<T, float>)
            tree.setProperty(param, static_cast<double>(value), nullptr);
        else
            tree.setProperty(param, value, nullptr);
        return tree;
    }

    juce::Identifier id;
    T value;
    T minimum;
    T maximum;
};

template <>
class ValueTreeParameter<bool> : public ValueTreeParameterBase
{
public:
    explicit ValueTreeParameter(const TreeParameterSpec<bool>& spec)
        : id(spec.id), value(spec.defaultValue)
    {
    }

    juce::ValueTree toValueTree() const override
    {
        juce::ValueTree tree(id);
        tree.setProperty(param, value, nullptr);
        return tree;
    }

    juce::Identifier id;
    bool value;
};

// The child of the settings tree that holds the setting's default.
template <typename T>
juce::ValueTree defaultSettingChild(const TreeParameterSpec<T>& spec)
{
    return ValueTreeParameter<T>(spec).toValueTree();
}

// The settings tree of six children, each holding its default.
juce::ValueTree createSettingsTree();

// The "param" property of the first child of the given type; void when absent.
template <typename T>
juce::var getTreeParameterValue(const juce::ValueTree& tree, const TreeParameterSpec<T>& spec)
{
    const auto child = tree.getChildWithName(spec.id);
    if (!child.isValid())
        return {};
    if (const auto* value = child.getPropertyPointer(param))
        return *value;
    return {};
}
