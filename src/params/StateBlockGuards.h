#pragma once

#include <juce_core/juce_core.h>

#include <cstddef>

// Byte-level guards of a stored state block: what must hold before its text
// reaches the framework's XML parser.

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
