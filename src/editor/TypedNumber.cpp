#include "editor/TypedNumber.h"

#include <limits>

namespace
{
bool isDigit(juce::juce_wchar c) { return c >= '0' && c <= '9'; }
} // namespace

int readLeadingInteger(const juce::String& text)
{
    auto p = text.getCharPointer().findEndOfWhitespace();
    bool negative = false;
    if (*p == '-' || *p == '+')
    {
        negative = *p == '-';
        ++p;
    }
    constexpr juce::int64 limit = juce::int64 { std::numeric_limits<int>::max() } + 1;
    juce::int64 magnitude = 0;
    for (; isDigit(*p); ++p)
        magnitude = std::min(limit, magnitude * 10 + static_cast<juce::int64>(*p - '0'));
    const juce::int64 value = negative ? -magnitude : magnitude;
    return static_cast<int>(juce::jlimit<juce::int64>(std::numeric_limits<int>::min(),
                                                      std::numeric_limits<int>::max(), value));
}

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
    if (! digits)
        return 0.0;

    if (*p == 'e' || *p == 'E')
    {
        ++p;
        juce::String sign;
        if (*p == '-' || *p == '+')
        {
            sign = juce::String::charToString(*p);
            ++p;
        }
        int exponent = 0;
        bool exponentDigits = false;
        for (; isDigit(*p); ++p)
        {
            exponent = std::min(9999, exponent * 10 + static_cast<int>(*p - '0'));
            exponentDigits = true;
        }
        if (exponentDigits)
            number << "e" << sign << exponent;
    }
    return number.getDoubleValue();
}
