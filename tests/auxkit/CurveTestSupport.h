#pragma once

#include "auxkit/WaveShaper.h"

#include <chrono>
#include <thread>
#include <vector>

namespace curvetest
{
// A node record with the control the editor gives every node.
inline CurveNodeData node(float x, float y, float cx = 0.5f, float cy = 0.5f)
{
    return { false, true, true, x, y, false, true, true, cx, cy };
}

inline std::vector<CurveNodeData> defaultCurve()
{
    return { { true, false, true, 0.0f, 0.5f, false, true, true, 0.5f, 0.5f },
             { true, false, true, 1.0f, 0.5f, false, true, true, 0.5f, 0.5f } };
}

// Waits for the worker to finish its queue; false when it never does.
inline bool waitUntilIdle(const ShaperTable& table, std::chrono::seconds limit = std::chrono::seconds(20))
{
    const auto deadline = std::chrono::steady_clock::now() + limit;
    while (! table.idle.load(std::memory_order_acquire))
    {
        if (std::chrono::steady_clock::now() > deadline)
            return false;
        std::this_thread::yield();
    }
    return true;
}

// What entry i of a finished table must hold.
inline float expectedEntry(const auxkit::WaveShaper<float>& curve, size_t i, size_t n)
{
    const auto& impl = curve.getPImpl();
    const float x = static_cast<float>(i) / static_cast<float>(n - 1);
    return 1.0f - impl.transform(curve.evaluate(x), impl.transformLow, impl.transformHigh);
}
} // namespace curvetest
