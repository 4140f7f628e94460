#pragma once

#include "auxkit/CurveNode.h"
#include "auxkit/WaveShaper.h"

#include <juce_data_structures/juce_data_structures.h>

#include <memory>
#include <vector>

// The curve as one value tree without children: flat properties named from a
// prefix, the record index and a one-letter suffix (node 0's x is P0x, its
// control's y P0ry), after a marker "points_data"P and the count Psize.

void writeFloatProperty(juce::ValueTree& tree, const juce::String& name, float value);
void writeBoolProperty(juce::ValueTree& tree, const juce::String& name, bool value);
float readFloatProperty(const juce::ValueTree& tree, const juce::String& name);
bool readBoolProperty(const juce::ValueTree& tree, const juce::String& name);

// Sets key + "x", "y", "d", "h", "v", in that order; one half of a record,
// a node or its control point (`hovered` is never stored).
void writeCurveNode(juce::ValueTree& tree, const juce::String& key, const CurvePoint& point);
void readCurveNode(const juce::ValueTree& tree, const juce::String& key, CurvePoint& point);

juce::ValueTree writeCurve(const std::vector<CurveNodeData>& records, const juce::String& prefix);

// The records of a stored curve; none when the tree is not one. The stored
// count is only trusted as far as records are actually present: reading stops
// at the first index with none of its ten properties.
std::vector<CurveNodeData> readCurve(const juce::ValueTree& tree, const juce::String& prefix);

// The subtree of the live curve, copied under its mutex; an empty tree of the
// prefix's type when there is no curve.
juce::ValueTree createCurveTree(const juce::String& prefix,
                                const std::unique_ptr<auxkit::WaveShaper<float>>& curve);
