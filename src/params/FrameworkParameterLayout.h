#pragma once

#include <juce_core/juce_core.h>

// The framework's layout of the host-parameter state: one "PARAM" child per
// parameter, with the properties "id" and "value". Version 512 kept the
// engine settings in it too.
inline const juce::Identifier parameterType("PARAM");
inline const juce::Identifier parameterIdProperty("id");
inline const juce::Identifier parameterValueProperty("value");
