#pragma once

#include "params/ParameterTable.h"

#include <juce_data_structures/juce_data_structures.h>

// The upgrade of a loaded state tree to the current layout.

// A deep copy of the loaded tree, in the current layout; invalid when the
// loaded tree is.
juce::ValueTree upgradeState(int currentVersion, int loadedVersion, const juce::ValueTree& loaded);

// Version 512 kept the six settings among the host parameters; moves them
// into a settings subtree appended to root.
void upgradeFrom512(juce::ValueTree& root);

// The value of the first "PARAM" child of old whose "id" is the setting's id,
// removing that child; 0, 0 or false when there is none.
bool takeOldSetting(juce::ValueTree& old, const ParameterSpec<bool>& spec);
int takeOldSetting(juce::ValueTree& old, const ParameterSpec<int>& spec);
float takeOldSetting(juce::ValueTree& old, const ParameterSpec<float>& spec);

void addSettingChild(juce::ValueTree& settings, const TreeParameterSpec<bool>& spec, bool value);
void addSettingChild(juce::ValueTree& settings, const TreeParameterSpec<int>& spec, int value);
void addSettingChild(juce::ValueTree& settings, const TreeParameterSpec<float>& spec, float value);
