/*
 * Turns the start of typed text into a number. The integer reader hands the whole job to a
 * saturating helper, while the decimal reader first copies just the characters that form a number,
 * limits the exponent and only then lets JUCE convert the copy.
 */
#include "editor/TypedNumber.h"

#include "params/StateValueConversion.h"

namespace
{
bool isDigit(juce::juce_wchar c) { return c >= '0' && c <= '9'; }
} // namespace

int readLeadingInteger(const juce::String& text) { return leadingIntegerSaturating(text, true); }

double readLeadingDecimal(const juce::String& text)
{
    auto p = text.getCharPointer().findEndOfWhitespace();
    juce::String number;
    if (*p == '-' || *p == '+')
    {
        number << juce::String::charToString(*p);
        ++p;
    }
    // The words JUCE reads as infinity and NaN go through as they are.
    const auto word = juce::String(p).substring(0, 3).toLowerCase();
    if (word == "inf" || word == "nan")
        return (number + word).getDoubleValue();

    bool digits = false;
    for (; isDigit(*p); ++p)
    {
        number << juce::String::charToString(*p);
        digits = true;
    }
    if (*p == '.')
    {
        number << ".";
        for (++p; isDigit(*p); ++p)
        {
            number << juce::String::charToString(*p);
            digits = true;
        }
    }
    // A sign or a lone point is not a number, so "-.e3" gives 0 here, before the exponent is
    // looked at.
    if (! digits)
        return 0.0;

    if (*p == 'e' || *p == 'E')
    {
        juce::String exponent = "e";
        ++p;
        if (*p == '-' || *p == '+')
        {
            exponent << juce::String::charToString(*p);
            ++p;
        }
        bool exponentDigits = false;
        for (; isDigit(*p); ++p)
        {
            exponent << juce::String::charToString(*p);
            exponentDigits = true;
        }
        // An e with no digits after it is dropped: "1.5e+dB" is converted as 1.5.
        if (exponentDigits)
            number << exponent;
    }
    return withSaturatedExponent(number).getDoubleValue();
}
