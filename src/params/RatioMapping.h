#pragma once

// The pitch and formant factors of normalised 0..1 values: 0 gives
// minimumRatio, 0.5 leaves the voice unchanged, 1 gives maximumRatio.
// Free of JUCE, so that the engine can use it.

inline constexpr float minimumRatio = 0.5f;
inline constexpr float maximumRatio = 2.0f;

float normalisedToRatio(float t);
