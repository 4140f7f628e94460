#pragma once

#include <juce_core/juce_core.h>

// The process's measured FFT plans in a file, so that a later start finds
// them ready instead of measuring for a quarter of a second.

// Takes in the plans of the file; a missing, damaged or foreign file changes
// nothing (false).
bool loadFftPlans(const juce::File& file);

// Writes every plan measured so far; false when the file cannot be written.
bool saveFftPlans(const juce::File& file);
