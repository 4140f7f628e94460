#pragma once

#include <cstddef>
#include <string>

// A single pass over XML text before any parser sees it. The framework's
// parser recurses once per level of nesting (a few thousand levels overflow
// the stack) and its element and attribute lists make some later steps
// quadratic, so text is bounded here first. The pass accepts only the plain
// XML this program and the framework write: elements with quoted attributes,
// text, the five named entities and numeric character references, and a
// leading XML declaration. Everything else (comments, processing
// instructions, CDATA, DOCTYPE, unknown entities) is refused: the parser
// treats some of those in ways a simple scan could not follow.

struct XmlScreenLimits
{
    int maxDepth;      // levels of element nesting; the root is level 1
    int maxElements;
    int maxAttributes; // over the whole text
};

enum class XmlScreenVerdict
{
    accepted,
    malformed, // not plain, well-formed XML
    tooDeep,
    tooLarge,  // more elements or attributes than the limits allow
};

struct XmlScreenResult
{
    XmlScreenVerdict verdict = XmlScreenVerdict::malformed;
    // When accepted: the text up to the end of the root element, with every
    // attribute repeated within an element dropped after its first (the one
    // every reader sees) and each number's overlong exponent saturated (see
    // withSaturatedExponent). UTF-8.
    std::string text;
};

// The bytes must be valid UTF-8 (see isValidUtf8).
XmlScreenResult screenXmlText(const char* bytes, size_t count, const XmlScreenLimits& limits);
