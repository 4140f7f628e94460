#pragma once

#include <cstddef>
#include <tuple>
#include <utility>

// The six engine settings, stated once: id, display name, type, default and
// range. The parameter descriptors, the settings tree, the state's upgrade and
// restore and the Config window's rows are all made from this table, in its
// order, which is the order of the settings tree and of the stored state.
template <typename T>
struct EngineSettingRow
{
    const char* id;
    const char* name;
    T defaultValue;
    T minimum;
    T maximum;
};

template <>
struct EngineSettingRow<bool>
{
    const char* id;
    const char* name;
    bool defaultValue;
};

inline constexpr std::tuple<EngineSettingRow<bool>,
                            EngineSettingRow<int>,
                            EngineSettingRow<float>,
                            EngineSettingRow<float>,
                            EngineSettingRow<float>,
                            EngineSettingRow<int>>
    engineSettingTable {
        { "low_latency_mode", "LowLatencyMode", false },
        { "new_quality", "Quality", 0, 0, 5 },
        { "detection_hz_low", "DetectionHzLow", 50.0f, 50.0f, 200.0f },
        { "detection_hz_high", "DetectionHzHigh", 800.0f, 400.0f, 2000.0f },
        { "noisegate_threshold", "NoisegateThreshold", -30.0f, -60.0f, 0.0f },
        { "zerocross_threshold", "ZerocrossThreshold", 10, 0, 100 },
    };

inline constexpr std::size_t engineSettingCount = std::tuple_size_v<decltype(engineSettingTable)>;

namespace engine_setting_detail
{
template <typename T>
constexpr bool defaultInRange(const EngineSettingRow<T>& row)
{
    return row.minimum <= row.defaultValue && row.defaultValue <= row.maximum;
}

constexpr bool defaultInRange(const EngineSettingRow<bool>&) { return true; }

template <std::size_t... I>
constexpr bool everyDefaultInRange(std::index_sequence<I...>)
{
    return (defaultInRange(std::get<I>(engineSettingTable)) && ...);
}
} // namespace engine_setting_detail

// A setting's default outside its range would be clamped away on the first restore.
static_assert(engine_setting_detail::everyDefaultInRange(std::make_index_sequence<engineSettingCount>()));
