#pragma once

#include "params/StateBlockGuards.h"

#include <juce_core/juce_core.h>

// The texts of the state-file warning boxes, titled "Error whilst loading"
// and "Error whilst saving".

// Why a file that was read completely was not loaded; empty for a restored one.
juce::String loadRefusalText(StateLoadResult result);

// A failed save, with the reason the file layer gave.
juce::String saveFailureText(const juce::Result& result);
