#pragma once

#include "auxkit/CurveNode.h"

#include <juce_gui_basics/juce_gui_basics.h>

#include <memory>
#include <mutex>
#include <optional>
#include <vector>

namespace auxkit
{
// The point being dragged, and the rectangle (pixels) it may move in. For a
// control point the box runs from its node to the next node, so boxEnd may
// lie above boxStart.
struct HeldPoint
{
    CurvePoint* item = nullptr;
    juce::Point<float> boxStart;
    juce::Point<float> boxEnd;
};

// Which node or control the current drag started on.
struct EditedPoint
{
    bool isNode = false;
    int nodeIndex = 0;
};

// Pointer state shared by the editor's painting and its mouse handling.
struct MouseState
{
    bool highlightX = false; // the held point cannot follow the mouse sideways
    bool highlightY = false; // ... or up and down
    bool inArea = false;
    juce::Point<float> pointer;   // where the crosshair goes; while dragging, where the held point sees the mouse
    juce::Point<float> lastEvent; // the previous event's position
    std::optional<EditedPoint> edited;
};

namespace detail
{
struct NearestPoint
{
    CurvePoint* item = nullptr;
    juce::Point<float> boxStart;
    juce::Point<float> boxEnd;
    bool isNode = false;
    size_t nodeIndex = 0;
};

struct HeldIndex
{
    int nodeIndex = 0;
    bool isNode = false;
    bool found = false;
};

using NodeList = std::vector<std::unique_ptr<CurveNode>>;

// The node or control point nearest to curve position p, when nearer than
// hitRadius (curve units). `area` is the editor's curve area, for the boxes.
NearestPoint findNearest(const NodeList& nodes, juce::Point<float> p, juce::Rectangle<float> area,
                         float hitRadius);

// The last node whose point (isNode) or control point is held.item.
HeldIndex indexOfHeld(const NodeList& nodes, const HeldPoint& held);

// Mouse handling of the curve editor: hover, drag inside boxes, add, remove,
// straighten, and the partial table update after an edit. Message thread
// only; every access to the node list that the worker or the audio thread
// can see happens under the curve's mutex.
template <typename EditorImpl, typename T>
class MouseMethod_type1 : public juce::MouseListener
{
public:
    MouseMethod_type1(EditorImpl& editor, NodeList* nodes, std::mutex* mutex, HeldPoint* held, MouseState* mouse);
    ~MouseMethod_type1() override;

    void mouseMove(const juce::MouseEvent& e) override;
    void mouseEnter(const juce::MouseEvent& e) override;
    void mouseExit(const juce::MouseEvent& e) override;
    void mouseDown(const juce::MouseEvent& e) override;
    void mouseDrag(const juce::MouseEvent& e) override;
    void mouseUp(const juce::MouseEvent& e) override;

    // Appends a node at curve position p and holds it. The caller holds the
    // curve's mutex and sorts afterwards. `fresh`, when given, is a node
    // allocated before the lock was taken, so the lock is held shorter.
    void addNode(juce::Point<float> p, std::unique_ptr<CurveNode> fresh = nullptr);

    // Recomputes the table between nodes a and b (indices clamped to the
    // list) and tells the curve's listeners.
    void updateTableAround(int a, int b);

    EditorImpl* editor;
    NodeList* nodes;
    std::mutex* mutex;
    HeldPoint* held;
    MouseState* mouse;

private:
    juce::Rectangle<float> area() const;
    juce::Point<float> curvePosition(juce::Point<float> pixel) const;
    void hold(const HeldPoint& point);
    void letGo();
    void repaint();
    // Widens `swept` by the stretch the held point influences now. Called
    // under the curve's mutex.
    void noteSweep();
    void postTableRange(float lowX, float highX, bool fromStart, bool toEnd);

    // Everything the held point bent since the press, in curve x. A table job
    // that ran during the hold may have written any state of it, not just
    // the first and the last.
    struct Sweep
    {
        bool valid = false;
        bool fromStart = false;
        bool toEnd = false;
        float low = 0.0f;
        float high = 0.0f;
    } swept;
    bool tableBusyAtPress = false;
    size_t postsAtPress = 0;
};
} // namespace detail
} // namespace auxkit
