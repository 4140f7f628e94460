/*
 * Turns text, doubles and juce::var values into numbers of a narrower kind without leaving the
 * target's range. The int conversions saturate: text is summed up digit by digit in 64 bits, while
 * doubles are compared with the limits before the cast. parseFiniteNumber is stricter and works in
 * a fixed order: it checks the form of the text, shortens its exponent, converts it and then
 * refuses a result that is not finite. The functions share no state.
 */
#include "params/StateValueConversion.h"

#include <cmath>
#include <limits>

int leadingIntegerSaturating(const juce::String& text, bool acceptPlus)
{
    auto p = text.getCharPointer().findEndOfWhitespace();
    const bool negative = *p == '-';
    if (negative || (acceptPlus && *p == '+'))
        ++p;
    // One more than the largest int, which is the magnitude of the smallest: "-2147483648" must
    // reach 2147483648 before the sign is applied. Without the minus sign, the clamp below brings
    // it to 2147483647.
    constexpr juce::int64 limit = juce::int64 { std::numeric_limits<int>::max() } + 1;
    juce::int64 magnitude = 0;
    for (auto c = p.getAndAdvance(); c >= '0' && c <= '9'; c = p.getAndAdvance())
        magnitude = std::min(limit, magnitude * 10 + static_cast<juce::int64>(c - '0'));
    const auto signedValue = negative ? -magnitude : magnitude;
    return static_cast<int>(juce::jlimit<juce::int64>(std::numeric_limits<int>::min(),
                                                      std::numeric_limits<int>::max(), signedValue));
}

int toIntSaturating(const juce::var& value)
{
    if (value.isString())
        return leadingIntegerSaturating(value.toString(), false);
    if (value.isDouble())
        return truncateToInt(static_cast<double>(value));
    if (value.isInt64())
        return static_cast<int>(juce::jlimit<juce::int64>(std::numeric_limits<int>::min(),
                                                          std::numeric_limits<int>::max(),
                                                          static_cast<juce::int64>(value)));
    return static_cast<int>(value);
}

float narrowToFloat(double value)
{
    constexpr double largest = std::numeric_limits<float>::max();
    // NaN fails both comparisons and passes through the cast as NaN.
    if (value > largest)
        return std::numeric_limits<float>::infinity();
    if (value < -largest)
        return -std::numeric_limits<float>::infinity();
    return static_cast<float>(value);
}

int truncateToInt(double value)
{
    // NaN has to be caught first: it would fail both range checks and reach the cast, which is
    // undefined for it.
    if (std::isnan(value))
        return 0;
    if (value >= static_cast<double>(std::numeric_limits<int>::max()))
        return std::numeric_limits<int>::max();
    if (value <= static_cast<double>(std::numeric_limits<int>::min()))
        return std::numeric_limits<int>::min();
    return static_cast<int>(value);
}

namespace
{
// Accepts an optional sign, digits with an optional point, and an optional exponent that has
// digits of its own. "5." and ".5" pass; ".", "1e" and "0x10" do not.
bool isDecimalNumber(const juce::String& text)
{
    auto p = text.getCharPointer();
    if (*p == '+' || *p == '-')
        ++p;
    int digits = 0;
    while (*p >= '0' && *p <= '9')
        ++p, ++digits;
    if (*p == '.')
    {
        ++p;
        while (*p >= '0' && *p <= '9')
            ++p, ++digits;
    }
    if (digits == 0)
        return false;
    if (*p == 'e' || *p == 'E')
    {
        ++p;
        if (*p == '+' || *p == '-')
            ++p;
        if (! (*p >= '0' && *p <= '9'))
            return false;
        while (*p >= '0' && *p <= '9')
            ++p;
    }
    return p.isEmpty();
}
} // namespace

juce::String withSaturatedExponent(const juce::String& text)
{
    const int e = text.indexOfAnyOf("eE");
    if (e < 0)
        return text;
    int start = e + 1;
    if (start < text.length() && (text[start] == '+' || text[start] == '-'))
        ++start;
    int firstSignificant = start;
    // Leading zeros do not count towards the length: "1e00005" has one significant digit and comes
    // back unchanged.
    while (firstSignificant < text.length() && text[firstSignificant] == '0')
        ++firstSignificant;
    int end = firstSignificant;
    while (end < text.length() && text[end] >= '0' && text[end] <= '9')
        ++end;
    if (end - firstSignificant <= 4)
        return text;
    // The sign and whatever follows the digits are kept: "1e-123456" becomes "1e-9999".
    return text.substring(0, start) + "9999" + text.substring(end);
}

std::optional<double> parseFiniteNumber(const juce::var& value)
{
    double number = 0.0;
    if (value.isInt() || value.isInt64() || value.isBool() || value.isDouble())
        number = static_cast<double>(value);
    else if (value.isString())
    {
        const auto text = value.toString().trim();
        if (! isDecimalNumber(text))
            return std::nullopt;
        // Text that did not come through a loaded state may still carry an
        // exponent too long for JUCE's parser.
        number = withSaturatedExponent(text).getDoubleValue();
    }
    else
        return std::nullopt;

    // Text such as "1e9999" has the right form but reads as infinity, so it is refused here, as is
    // a stored double that is infinite or NaN.
    if (! std::isfinite(number))
        return std::nullopt;
    return number;
}
