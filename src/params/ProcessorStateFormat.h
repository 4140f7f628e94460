#pragma once

#include "auxkit/CurveNode.h"
#include "auxkit/WaveShaper.h"
#include "params/ParameterTable.h"

#include <juce_audio_processors/juce_audio_processors.h>

#include <memory>
#include <vector>

// Reading side of the processor state: the upgrade of older layouts and the
// three restore steps. The writing side is StateVersion::createStateTree.

// What a load made of a block.
enum class StateLoadResult
{
    restored,
    notAState, // no block, not plain XML, or not this program's state
    tooDeep,   // nested deeper than maxStateDepth
    tooLarge,  // more curve nodes, elements or attributes than a state can hold
};

// This program's state is three levels deep and has a few dozen elements.
constexpr int maxStateDepth = 16;
constexpr int maxStateElements = 1000;
constexpr int maxCurveNodes = 1000;
// Ten per curve node, and room for the rest of the state.
constexpr int maxStateAttributes = 10 * maxCurveNodes + 1000;

// Screens a binary-XML block as the framework's reader would take it (header,
// stored length, text up to the first zero byte): on success, text is what
// may be handed to the parser (see screenXmlText). Linear in the block's size.
StateLoadResult screenStateBlock(const void* data, int sizeInBytes, juce::String& text);

// False when a binary-XML block must not reach the framework's parser: its
// header is not that of a block, its text (as the parser would take it, up to
// the length or the first zero byte) is not well-formed UTF-8, or the text
// fails isPlainStateXml or screenStateBlock. The parser steps over malformed
// UTF-8 without looking for the end of the text, so it may read past it.
bool isParsableStateBlock(const void* data, int sizeInBytes);

// Strict UTF-8: no overlong forms, surrogates or values beyond U+10FFFF.
bool isValidUtf8(const char* bytes, size_t count);

// True when the text holds no markup that this program never writes: a
// processing instruction other than the leading XML declaration, or any
// "<!" construct (comment, CDATA, DOCTYPE). The framework's parser loops
// forever on a processing instruction followed by text inside an element.
bool isPlainStateXml(const juce::String& text);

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
