#pragma once

#include <juce_core/juce_core.h>

// Numbers typed into the value boxes. Typed text is anything the user enters,
// so neither reader can overflow.

// The integer at the start of the text as atoi reads it (white space, an
// optional sign, decimal digits up to the first other character; no digits
// give 0), saturated to the int range instead of overflowing.
int readLeadingInteger(const juce::String& text);

// The decimal number at the start of the text as juce::String::getDoubleValue
// reads it ("inf" and "nan" included; no number gives 0), with an exponent of
// more than four digits saturated at 9999: JUCE keeps the exponent in an int,
// which a long one overflows.
double readLeadingDecimal(const juce::String& text);
