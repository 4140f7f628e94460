#pragma once

#include "params/StateBlockGuards.h"

#include <juce_audio_processors/juce_audio_processors.h>

// What the shell asks of the plug-in it runs, beyond juce::AudioProcessor.
// The plug-in's entry points define these, beside createPluginFilter().

// Reads the FFT plans an earlier run measured, before the first processor.
void loadPluginFftPlans(const juce::File& planFile);

// Tells a new processor where to keep the plans it measures.
void givePluginFftPlanFile(juce::AudioProcessor& processor, const juce::File& planFile);

// Restores a state block and says how that went.
StateLoadResult restorePluginState(juce::AudioProcessor& processor, const void* data, int sizeInBytes);
