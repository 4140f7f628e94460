/*
 * Maps a normalised value to a factor along two straight lines that meet at 1: 0.25 gives 0.75 and
 * 0.75 gives 1.5.
 */
#include "params/RatioMapping.h"

float normalisedToRatio(float t)
{
    if (t < 0.5f)
        return 2.0f * t * (1.0f - minimumRatio) + minimumRatio;
    return 2.0f * (t - 0.5f) * (maximumRatio - 1.0f) + 1.0f;
}
