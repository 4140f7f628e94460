#pragma once

#include "dsp/EngineSettings.h"
#include "params/ParameterTable.h"

#include <juce_audio_processors/juce_audio_processors.h>

// Octaves of the rate above 44100 or 48000 Hz, whichever divides it; else 0.
int sampleRateOctave(int sampleRate);

// Samples per engine hop for a quality, a device block size and an octave.
int engineHopSize(int quality, int blockSize, int octave);

// Number of 2x up-sampling stages for a quality and an octave.
int engineUpsamplingStages(int quality, int octave);

// A setting of the settings tree, clamped into its range. A missing value, or
// one that is not a finite number (a hand-edited state), reads as the default.
float readSetting(const juce::ValueTree& settings, const TreeParameterSpec<float>& spec);
int readSetting(const juce::ValueTree& settings, const TreeParameterSpec<int>& spec);
bool readSetting(const juce::ValueTree& settings, const TreeParameterSpec<bool>& spec);

EngineSettings makeEngineSettings(juce::AudioProcessorValueTreeState& parameters,
                                  const juce::ValueTree& invisibleValueTree,
                                  int blockSize,
                                  double sampleRate);
