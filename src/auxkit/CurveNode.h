#pragma once

#include <cstdint>
#include <memory>

// One point of the formant-shaping curve: a node, or the control point that
// bends the segment after it. A control's x and y are relative to the box
// spanned by its node and the next node.
struct CurvePoint
{
    uint8_t hovered = 0; // drawing only, never stored
    bool d = false;      // cannot be removed by the user
    bool h = false;      // may be moved horizontally
    bool v = false;      // may be moved vertically
    float x = 0.0f;
    float y = 0.0f;      // 0 at the top, 1 at the bottom
};

// Every node owns a control point, the last one too (it bends nothing).
struct CurveNode
{
    CurvePoint point;
    std::unique_ptr<CurvePoint> control;
};

// Plain record by which whole curves enter and leave the model.
struct CurveNodeData
{
    bool d = false;
    bool h = false;
    bool v = false;
    float x = 0.0f;
    float y = 0.0f;
    bool cd = false;
    bool ch = false;
    bool cv = false;
    float cx = 0.0f;
    float cy = 0.0f;
};
