#pragma once

namespace auxkit
{
// The formant-shaping curve.
template <typename T>
class WaveShaper
{
};
} // namespace auxkit
