/*
 * Supplies the easing curves and the interpolators that map a progress value to a number, point or
 * colour. easeInExpo() rests on seriesLog(), which uses newtonSqrt(), and on seriesExp(), which
 * reads the inverse factorial table. The slide interpolators ease x and y by separate curves.
 */
#include "standalone/Transition.h"

#include <array>
#include <cstring>
#include <limits>

namespace
{
constexpr std::array<double, 170> makeInverseFactorials()
{
    // Extended precision for the running quotient keeps every entry within an ulp of 1/k!.
    std::array<double, 170> values {};
    long double v = 1.0L;
    values[0] = 1.0;
    for (int k = 1; k < 170; ++k)
    {
        v /= static_cast<long double>(k);
        values[static_cast<size_t>(k)] = static_cast<double>(v);
    }
    return values;
}

double cube(double x) { return x * x * x; }

// Terms of a power series are summed from the last (smallest) one to the first.
constexpr std::uint64_t maxTerms = 170;
} // namespace

static_assert(makeInverseFactorials()[2] == 0.5, "the table must be built at compile time");
const std::array<double, 170> inverseFactorials = makeInverseFactorials();

double newtonSqrt(double x)
{
    if (x != x)
        return x;
    if (x < 0.0)
        return std::numeric_limits<double>::quiet_NaN();
    if (x == 0.0 || x == 1.0 || x == std::numeric_limits<double>::infinity())
        return x;

    std::uint64_t bits = 0;
    std::memcpy(&bits, &x, sizeof bits);
    // Halving the bits halves the exponent, and the constant restores half of its bias. For x = 4
    // this gives r0 = 2 exactly.
    bits = (bits >> 1) + 0x1FF8000000000000ull;
    double r0 = 0.0;
    std::memcpy(&r0, &bits, sizeof r0);

    // Two Newton steps in one: s is twice the first result, so x / s + s / 4 is the second. For x
    // = 4, s is 4 and the estimate 1 + 1 = 2.
    const double s = x / r0 + r0;
    double estimate = x / s + s / 4.0;
    // max(x, 1) is never below the root, so the loop can descend from it.
    double result = std::max(x, 1.0);
    // Stop at the first estimate that no longer decreases.
    while (estimate < result)
    {
        result = estimate;
        estimate = (x / estimate + estimate) / 2.0;
    }
    return result;
}

// Sums the terms y^k / k from n to last, minus for even k. The caller passes power as y^n; a range
// that is empty, starts at 0 or exceeds the buffer gives 0.
double seriesLogTail(double y, double power, std::uint64_t n, std::uint64_t last)
{
    if (n == 0 || last < n || last - n >= maxTerms)
        return 0.0;
    double powers[maxTerms];
    const std::uint64_t count = last - n + 1;
    for (std::uint64_t i = 0; i < count; ++i, power *= y)
        powers[i] = power;
    double sum = 0.0;
    for (std::uint64_t i = count; i-- > 0;)
    {
        const std::uint64_t k = n + i;
        const double d = powers[i] / static_cast<double>(k);
        sum += k % 2 == 0 ? -d : d;
    }
    return sum;
}

double seriesLog(double x)
{
    // Uses ln x = 2 ln √x to bring x near 1, where the series converges quickly: for x = 2, y
    // falls from 1 to about 0.414.
    if (x > 1.4142135623730951)
        return 2.0 * seriesLog(newtonSqrt(x));
    const double y = x - 1.0;
    return y + seriesLogTail(y, y * y, 2, 169);
}

// Sums x^k / k! from n to last, with power passed as x^n. Here powers is indexed by k itself, so
// the check on last bounds both arrays.
double seriesExp(double x, double power, std::uint64_t n, std::uint64_t last)
{
    if (last < n || last >= inverseFactorials.size())
        return 0.0;
    double powers[maxTerms];
    for (std::uint64_t k = n; k <= last; ++k, power *= x)
        powers[k] = power;
    double sum = 0.0;
    for (std::uint64_t k = last + 1; k-- > n;)
        sum = powers[k] * inverseFactorials[k] + sum;
    return sum;
}

// Computes 2^(10(t - 1)) as e^a: t = 1 gives 1, t = 0.5 gives 2^-5 = 0.03125 and t = 0 about
// 0.00098.
double easeInExpo(double t)
{
    const double a = (t - 1.0) * 10.0 * seriesLog(2.0);
    if (a != a)
        return a;
    // Infinities are answered here because the alternating powers of -infinity would sum to NaN.
    if (a == -std::numeric_limits<double>::infinity())
        return 0.0;
    if (a == 0.0)
        return 1.0;
    if (a == 1.0)
        return 2.718281828459045;
    if (a == std::numeric_limits<double>::infinity())
        return a;
    return 1.0 + seriesExp(a, a, 1, 169);
}

float linearFloatInterpolator(float a, float b, float t) { return (1.0f - t) * a + t * b; }

juce::Point<int> linearPointInterpolator(juce::Point<int> a, juce::Point<int> b, float t)
{
    const auto mix = [t](int from, int to)
    {
        // Each product is cut to an integer before the sum, whereas the slide interpolators cut
        // only the sum: from 1 to 5 at 0.5 gives 2 + 0 = 2 here, and 3 there.
        return static_cast<int>(static_cast<float>(to) * t) + static_cast<int>(static_cast<float>(from) * (1.0f - t));
    };
    return { mix(a.x, b.x), mix(a.y, b.y) };
}

namespace
{
int easeOutCubicY(juce::Point<int> a, juce::Point<int> b, float t)
{
    // Fast at first, then slowing: t = 0.5 gives 1 - 0.125 = 0.875, so y from 0 to 80 is already
    // at 70.
    const auto e = static_cast<float>(1.0 - cube(1.0 - static_cast<double>(t)));
    return static_cast<int>(static_cast<float>(a.y) * (1.0f - e) + static_cast<float>(b.y) * e);
}
} // namespace

juce::Point<int> slideOutInterpolator(juce::Point<int> a, juce::Point<int> b, float t)
{
    const int x = static_cast<int>((1.0f - t) * static_cast<float>(a.x) + static_cast<float>(b.x) * t);
    return { x, easeOutCubicY(a, b, t) };
}

juce::Point<int> slideInInterpolator(juce::Point<int> a, juce::Point<int> b, float t)
{
    const double td = t;
    // The second half mirrors the first, and both meet at 0.5: t = 0.25 gives 0.015625 and t =
    // 0.75 gives 0.984375.
    const double gd = td < 0.5 ? 0.5 * easeInExpo(2.0 * td)
                               : 0.5 * (1.0 - easeInExpo(1.0 - 2.0 * (td - 0.5))) + 0.5;
    const auto g = static_cast<float>(gd);
    const int x = static_cast<int>((1.0f - g) * static_cast<float>(a.x) + static_cast<float>(b.x) * g);
    return { x, easeOutCubicY(a, b, t) };
}

juce::Colour colourInterpolator(juce::Colour a, juce::Colour b, float t)
{
    // Channels are mixed separately, alpha included, without premultiplying.
    const auto mix = [t](juce::uint8 from, juce::uint8 to)
    { return static_cast<float>(from) / 255.0f * (1.0f - t) + static_cast<float>(to) / 255.0f * t; };
    return juce::Colour::fromFloatRGBA(mix(a.getRed(), b.getRed()), mix(a.getGreen(), b.getGreen()),
                                       mix(a.getBlue(), b.getBlue()), mix(a.getAlpha(), b.getAlpha()));
}
