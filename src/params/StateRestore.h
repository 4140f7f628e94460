#pragma once

#include "auxkit/CurveNode.h"
#include "auxkit/WaveShaper.h"

#include <juce_audio_processors/juce_audio_processors.h>

#include <memory>
#include <vector>

// The three steps that put an upgraded state tree back into the processor.

void restoreParameters(const juce::ValueTree& restored, juce::AudioProcessorValueTreeState& parameters);

// Copies the stored settings, then puts each of the six into its range: a
// missing or non-numeric one takes its default. A setting keeps its node (the
// stored values are copied into it), so handles to the setting nodes, such as
// an open Config window's, stay part of the settings tree.
void restoreInvisibleTree(const juce::ValueTree& restored, juce::ValueTree& invisibleValueTree);

// Sets the stored curve when it passes validateCurveRecords; otherwise the
// curve stays as it was.
void restoreCurve(const juce::ValueTree& restored,
                  const std::unique_ptr<auxkit::WaveShaper<float>>& curve,
                  const juce::Identifier& curvePrefix);

// Makes stored records safe to evaluate: false (records unusable) when any
// coordinate is not finite or fewer than two remain; otherwise coordinates
// are clamped to 0..1 and the nodes sorted by x.
bool validateCurveRecords(std::vector<CurveNodeData>& records);

// Puts every setting of the tree into its range (see restoreInvisibleTree).
void clampSettings(juce::ValueTree& invisibleValueTree);
