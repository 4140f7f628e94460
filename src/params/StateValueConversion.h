#pragma once

#include <juce_data_structures/juce_data_structures.h>

#include <optional>

// Conversions of values read from a stored state. A state may be hand-edited,
// so these never overflow: JUCE's own text-to-int negation overflows on
// "-2147483648", and narrowing an out-of-range double is undefined.

// As juce::var's int conversion (decimal digits after an optional minus sign,
// up to the first other character), saturated to the int range.
int toIntSaturating(const juce::var& value);

// The integer at the start of the text (white space, an optional minus sign,
// and with acceptPlus a plus sign, then decimal digits up to the first other
// character; none give 0), saturated to the int range.
int leadingIntegerSaturating(const juce::String& text, bool acceptPlus);

// The number text with an exponent of more than four significant digits
// saturated at 9999 (it still reads as infinity or zero): JUCE's
// text-to-double conversion keeps the exponent in an int, which a longer one
// overflows. Other text comes back as it is.
juce::String withSaturatedExponent(const juce::String& text);

// The double narrowed to float; beyond the float range it gives the infinity
// of its sign, as IEEE narrowing would.
float narrowToFloat(double value);

// Truncation toward zero, saturated to the int range; NaN gives 0.
int truncateToInt(double value);

// The value as a finite number: numeric kinds as they are, text only when the
// whole of it (surrounding spaces aside) is a decimal number. Empty otherwise.
std::optional<double> parseFiniteNumber(const juce::var& value);
