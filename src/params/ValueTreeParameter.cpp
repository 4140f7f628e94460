/*
 * Builds the settings tree by appending one default child for each engine setting.
 */
#include "params/ValueTreeParameter.h"

juce::ValueTree createSettingsTree()
{
    juce::ValueTree tree(TessivoxInvisibleValueTreeID);
    forEachEngineSetting([&tree](const auto&, const auto& spec) { tree.appendChild(defaultSettingChild(spec), nullptr); });
    return tree;
}
