#pragma once

#include <juce_graphics/juce_graphics.h>

#include <algorithm>
#include <array>
#include <cstdint>
#include <functional>

// Tick-driven animation of one value: the panel advances it once per paint.
template <typename T>
struct Transition
{
    using Interpolator = std::function<T(T, T, float)>;

    std::uint64_t tick = 0;
    std::uint64_t duration = 0;
    T from {};
    T to {};
    Interpolator interpolator;

    // An empty interpolator keeps the current shape.
    void start(T newFrom, T newTo, std::uint64_t newDuration, Interpolator newInterpolator = {})
    {
        from = newFrom;
        to = newTo;
        duration = newDuration;
        tick = 0;
        if (newInterpolator)
            interpolator = std::move(newInterpolator);
    }

    void advance() { tick = std::min(tick + 1, duration); }

    T value() const
    {
        if (!interpolator)
            return T {};
        const float progress = duration == 0 ? 0.0f : static_cast<float>(tick) / static_cast<float>(duration);
        return interpolator(from, to, progress);
    }
};

// entry k = 1/k!
extern const std::array<double, 170> inverseFactorials;

// Plain double arithmetic only, so every platform eases the same way.
double newtonSqrt(double x);
double seriesLogTail(double y, double power, std::uint64_t n, std::uint64_t last);
double seriesLog(double x);
double seriesExp(double x, double power, std::uint64_t n, std::uint64_t last);
double easeInExpo(double t);

float linearFloatInterpolator(float a, float b, float t);
juce::Point<int> linearPointInterpolator(juce::Point<int> a, juce::Point<int> b, float t);
juce::Point<int> slideOutInterpolator(juce::Point<int> a, juce::Point<int> b, float t);
juce::Point<int> slideInInterpolator(juce::Point<int> a, juce::Point<int> b, float t);
juce::Colour colourInterpolator(juce::Colour a, juce::Colour b, float t);
