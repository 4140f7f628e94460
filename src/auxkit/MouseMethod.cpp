/*
 * Turns mouse events on the curve area into edits of the node list, and edits into jobs for the
 * curve's table. A left press picks or adds a point, a drag moves it, and the release posts the
 * table stretches that changed; a right press removes a node or straightens a segment and posts at
 * once. From press to release `held` names the point by address and `editor->editing` stays set
 * until the jobs are posted. Nodes are changed under the curve's mutex, while table posts and
 * notifications happen with it free.
 */
#include "auxkit/MouseMethod.h"

#include "auxkit/WaveEditor.h"

#include <algorithm>
#include <cmath>

namespace auxkit
{
namespace detail
{
namespace
{
juce::Point<float> pixelOf(const CurvePoint& point, juce::Rectangle<float> area)
{
    return { area.getX() + area.getWidth() * point.x, area.getY() + area.getHeight() * point.y };
}

// Table index of curve position x, truncated; x outside 0..1 (NaN too) is
// held to the table's ends.
size_t tableIndexOf(float x, size_t n)
{
    // Written so that NaN fails the test and gives 0. With n = 5, x = 0.6 gives 4 * 0.6 = 2.4, so
    // entry 2. n must be at least 1, or n - 1 wraps.
    const float clamped = x > 0.0f ? std::min(x, 1.0f) : 0.0f;
    return std::min(static_cast<size_t>(static_cast<float>(n - 1) * clamped), n - 1);
}

// Where v lies from start to end as a share 0..1, held to the ends; inside
// tells whether it lay strictly between them.
float shareAlong(float v, float start, float end, bool& inside)
{
    inside = false;
    // Both ends are tested before dividing, so a box of no width gives 0 or 1 instead of a
    // division by zero. From 10 to 50, v = 20 gives 10 / 40 = 0.25 with inside set.
    if (v <= start)
        return 0.0f;
    if (v >= end)
        return 1.0f;
    inside = true;
    return (v - start) / (end - start);
}

struct TableRange
{
    // Both ends are inclusive.
    size_t lo, hi;
};

// The entries from lowX to highX with one more on either side; fromStart and
// toEnd reach the table's ends, for the stretches left of the first node
// (the first segment extended) and right of the last (0).
TableRange tableRangeOf(float lowX, float highX, bool fromStart, bool toEnd, size_t n)
{
    const size_t loRaw = tableIndexOf(lowX, n);
    const size_t hiRaw = tableIndexOf(highX, n);
    // Truncation puts hiRaw at or below highX, so the entry after it is taken too. With n = 1001,
    // x from 0.25 to 0.5 gives 250 and 500, widened to 249 and 501.
    TableRange range { loRaw > 1 ? loRaw - 1 : loRaw, hiRaw + 1 < n ? hiRaw + 1 : hiRaw };
    if (fromStart)
        range.lo = 0;
    if (toEnd)
        range.hi = n - 1;
    if (range.lo > range.hi)
        std::swap(range.lo, range.hi);
    return range;
}
} // namespace

// Distances are in curve units, not pixels. Each node but the last must have a control, since it
// is dereferenced here.
NearestPoint findNearest(const NodeList& nodes, juce::Point<float> p, juce::Rectangle<float> area, float hitRadius)
{
    NearestPoint best;
    if (nodes.empty())
        return best;

    float bestDistance = 0.0f;
    bool any = false;
    const auto consider = [&](CurvePoint* item, juce::Point<float> position, bool isNode, size_t index) {
        const float distance = std::hypot(position.x - p.x, position.y - p.y);
        // On a tie the candidate seen first stays; `any` lets the very first one in whatever its
        // distance.
        if (any && ! (distance < bestDistance))
            return;
        any = true;
        bestDistance = distance;
        best.item = item;
        best.isNode = isNode;
        best.nodeIndex = index;
    };

    consider(&nodes[0]->point, { nodes[0]->point.x, nodes[0]->point.y }, true, 0);
    for (size_t i = 1; i < nodes.size(); ++i)
    {
        const CurvePoint& q = nodes[i]->point;
        consider(&nodes[i]->point, { q.x, q.y }, true, i);
        const CurvePoint& n = nodes[i - 1]->point;
        CurvePoint& c = *nodes[i - 1]->control;
        // A control is stored relative to its segment and must be placed on the curve before
        // measuring: nodes at (0.2, 0.8) and (0.6, 0.4) with a control of (0.5, 0.5) give (0.4,
        // 0.6).
        consider(&c, { n.x + (q.x - n.x) * c.x, n.y + (q.y - n.y) * c.y }, false, i - 1);
    }

    if (! (bestDistance < hitRadius))
        return {};

    if (best.isNode)
    {
        best.boxStart = area.getTopLeft();
        best.boxEnd = area.getBottomRight();
    }
    else
    {
        // The last node's control was not a candidate, so nodeIndex + 1 exists.
        best.boxStart = pixelOf(nodes[best.nodeIndex]->point, area);
        best.boxEnd = pixelOf(nodes[best.nodeIndex + 1]->point, area);
    }
    return best;
}

// Compares addresses and does not read through held.item, so it can be asked about a point whose
// node has already been freed.
HeldIndex indexOfHeld(const NodeList& nodes, const HeldPoint& held)
{
    HeldIndex result;
    // Without this, a null item would match a node that has no control.
    if (held.item == nullptr)
        return result;
    for (size_t i = 0; i < nodes.size(); ++i)
    {
        if (&nodes[i]->point == held.item)
            result = { static_cast<int>(i), true, true };
        else if (nodes[i]->control.get() == held.item)
            result = { static_cast<int>(i), false, true };
    }
    return result;
}

// The pointers are borrowed: what they point to must outlive this listener.
template <typename EditorImpl, typename T>
MouseMethod_type1<EditorImpl, T>::MouseMethod_type1(EditorImpl& editorToUse, NodeList* nodesToUse,
                                                    std::mutex* mutexToUse, HeldPoint* heldToUse,
                                                    MouseState* mouseToUse)
    : editor(&editorToUse), nodes(nodesToUse), mutex(mutexToUse), held(heldToUse), mouse(mouseToUse)
{
}

template <typename EditorImpl, typename T>
MouseMethod_type1<EditorImpl, T>::~MouseMethod_type1() = default;

template <typename EditorImpl, typename T>
juce::Rectangle<float> MouseMethod_type1<EditorImpl, T>::area() const
{
    return editor->owner.curveArea.toFloat();
}

// Width and height are divisors, so the area must not be empty; mouseMove checks this first. With
// an area that starts at 100 and is 400 wide, pixel 300 becomes 0.5.
template <typename EditorImpl, typename T>
juce::Point<float> MouseMethod_type1<EditorImpl, T>::curvePosition(juce::Point<float> pixel) const
{
    const auto a = area();
    return { (pixel.x - a.getX()) / a.getWidth(), (pixel.y - a.getY()) / a.getHeight() };
}

template <typename EditorImpl, typename T>
void MouseMethod_type1<EditorImpl, T>::hold(const HeldPoint& point)
{
    *held = point;
    editor->editing.store(point.item != nullptr, std::memory_order_release);
}

// Clears the item alone. The box and mouse->edited keep their old values until the next pick sets
// them.
template <typename EditorImpl, typename T>
void MouseMethod_type1<EditorImpl, T>::letGo()
{
    held->item = nullptr;
    // Release: whoever sees the hold ended also sees the table job posted before it.
    editor->editing.store(false, std::memory_order_release);
}

template <typename EditorImpl, typename T>
void MouseMethod_type1<EditorImpl, T>::repaint()
{
    editor->owner.repaint();
}

template <typename EditorImpl, typename T>
void MouseMethod_type1<EditorImpl, T>::mouseEnter(const juce::MouseEvent& e)
{
    // mouseDown goes by this flag and does not test the press position itself.
    mouse->inArea = editor->owner.curveArea.contains(e.x, e.y);
    mouse->pointer = { static_cast<float>(e.x), static_cast<float>(e.y) };
    repaint();
}

template <typename EditorImpl, typename T>
void MouseMethod_type1<EditorImpl, T>::mouseExit(const juce::MouseEvent&)
{
    mouse->inArea = false;
    repaint();
}

template <typename EditorImpl, typename T>
void MouseMethod_type1<EditorImpl, T>::mouseMove(const juce::MouseEvent& e)
{
    mouse->inArea = editor->owner.curveArea.contains(e.x, e.y);
    mouse->pointer = { static_cast<float>(e.x), static_cast<float>(e.y) };
    {
        // All marks are cleared before one is set, so at most one point stays marked.
        std::lock_guard<std::mutex> lock(*mutex);
        for (auto& node : *nodes)
        {
            node->point.hovered = 0;
            node->control->hovered = 0;
        }
        if (! area().isEmpty())
        {
            const auto found = findNearest(*nodes, curvePosition(mouse->pointer), area(), editor->hitRadius);
            if (found.item != nullptr)
                found.item->hovered = 1;
        }
    }
    repaint();
}

template <typename EditorImpl, typename T>
void MouseMethod_type1<EditorImpl, T>::addNode(juce::Point<float> p, std::unique_ptr<CurveNode> fresh)
{
    if (fresh == nullptr)
        fresh = std::make_unique<CurveNode>();
    fresh->point = CurvePoint { 0, false, true, true, p.x, p.y };
    if (fresh->control == nullptr)
        fresh->control = std::make_unique<CurvePoint>();
    *fresh->control = CurvePoint { 0, false, true, true, 0.5f, 0.5f };
    // The address is taken before the move. The node stays put on the heap when the vector grows
    // or its pointers are reordered, so held->item remains valid.
    CurvePoint* item = &fresh->point;
    nodes->push_back(std::move(fresh));
    const auto a = area();
    hold({ item, a.getTopLeft(), a.getBottomRight() });
}

template <typename EditorImpl, typename T>
void MouseMethod_type1<EditorImpl, T>::mouseDown(const juce::MouseEvent& e)
{
    if (! mouse->inArea)
        return;
    const juce::Point<float> position { static_cast<float>(e.x), static_cast<float>(e.y) };
    mouse->pointer = position;
    mouse->lastEvent = position;
    const auto p = curvePosition(position);
    const auto& mods = e.mods;

    enum class Outcome { nothing, picked, removedOrKeptNode, straightened };
    Outcome outcome = Outcome::nothing;
    size_t index = 0;

    if (mods.isLeftButtonDown())
    {
        const auto& table = editor->shaper.getPImpl().table;
        // A job already under way at the press can overlap the hold without changing the post
        // count, so both are noted for mouseUp.
        tableBusyAtPress = ! table.idle.load(std::memory_order_acquire);
        postsAtPress = table.postCount;
        swept = {};
        // Allocated before locking so the audio thread waits no longer than the edit.
        auto fresh = std::make_unique<CurveNode>();
        fresh->control = std::make_unique<CurvePoint>();
        std::lock_guard<std::mutex> lock(*mutex);
        // Alt skips the search, so a node is added even right on top of another.
        const auto found = mods.isAltDown() ? NearestPoint {} : findNearest(*nodes, p, area(), editor->hitRadius);
        if (found.item == nullptr)
            addNode(p, std::move(fresh));
        else
            hold({ found.item, found.boxStart, found.boxEnd });
        held->item->hovered = 1;
        outcome = Outcome::picked;
    }
    else if (mods.isRightButtonDown())
    {
        std::unique_ptr<CurveNode> removed;
        {
            std::lock_guard<std::mutex> lock(*mutex);
            // Comes before the search, so a right press that hits nothing ends a hold as well.
            letGo();
            const auto found = findNearest(*nodes, p, area(), editor->hitRadius);
            if (found.item == nullptr)
                return;
            index = found.nodeIndex;
            if (found.isNode)
            {
                outcome = Outcome::removedOrKeptNode;
                if (! found.item->d)
                {
                    removed = std::move((*nodes)[index]);
                    nodes->erase(nodes->begin() + static_cast<std::ptrdiff_t>(index));
                }
            }
            else
            {
                outcome = Outcome::straightened;
                found.item->x = 0.5f;
                found.item->y = 0.5f;
            }
        }
        // `removed` is freed here, outside the lock.
    }
    else
    {
        return;
    }

    editor->sortNodes();
    editor->updatePositions();
    repaint();
    editor->shaper.notifyCurveEdited();

    // updateTableAround locks the mutex itself, and std::mutex is not recursive, so it must be
    // called with the mutex free.
    const int i = static_cast<int>(index);
    switch (outcome)
    {
        // After the erase the next node sits at i, so i - 1 to i spans the closed gap: with node 2
        // of five removed, old node 3 is now 2 and the stretch from 1 to 2 is recomputed. A node
        // kept because of `d` takes the same path.
        case Outcome::removedOrKeptNode: updateTableAround(i - 1, i); break;
        case Outcome::straightened: updateTableAround(i, i + 1); break;
        case Outcome::picked:
        {
            // A new node was appended and then sorted, so its index is looked up only now. A pick
            // posts no table job; mouseUp does that.
            std::lock_guard<std::mutex> lock(*mutex);
            const auto found = indexOfHeld(*nodes, *held);
            if (found.found)
                mouse->edited = EditedPoint { found.isNode, found.nodeIndex };
            else
                mouse->edited.reset();
            noteSweep();
            break;
        }
        case Outcome::nothing: break;
    }
}

template <typename EditorImpl, typename T>
void MouseMethod_type1<EditorImpl, T>::mouseDrag(const juce::MouseEvent& e)
{
    const juce::Point<float> q { static_cast<float>(e.x), static_cast<float>(e.y) };
    const auto delta = q - mouse->lastEvent;
    // Movement is summed up instead of taken from the event's position, so Shift can slow it in
    // mid-drag without a jump. With a factor of 0.1, a move of 20 pixels shifts the pointer by 2.
    mouse->pointer += e.mods.isShiftDown() ? delta * editor->fineDragFactor : delta;
    mouse->lastEvent = q;

    if (held->item == nullptr)
    {
        repaint();
        return;
    }

    const float x1 = held->boxStart.x, y1 = held->boxStart.y;
    const float x2 = held->boxEnd.x, y2 = held->boxEnd.y;
    // A control's box runs upwards when the next node is higher, but shareAlong needs ascending
    // ends.
    const float yLow = y2 > y1 ? y1 : y2;
    const float yHigh = y2 > y1 ? y2 : y1;
    auto& pointer = mouse->pointer;

    bool insideX = false, insideY = false;
    // A node's box is the whole area, so its share is the curve position; a control's share is its
    // position within the segment. One formula therefore serves both.
    const float fx = shareAlong(pointer.x, x1, x2, insideX);
    const float fy = shareAlong(pointer.y, yLow, yHigh, insideY);

    {
        std::lock_guard<std::mutex> lock(*mutex);
        // The list may have been replaced under the drag (a restored curve):
        // then the held point is gone and must not be written.
        if (! indexOfHeld(*nodes, *held).found)
        {
            letGo();
            mouse->highlightX = mouse->highlightY = false;
            repaint();
            return;
        }
        CurvePoint& item = *held->item;
        // Lit when the axis is locked or the pointer is at or beyond the box's edge.
        mouse->highlightX = ! (item.h && insideX);
        mouse->highlightY = ! (item.v && insideY);
        if (item.h)
            item.x = fx;
        // fy counts from the top of the box, but y is stored from boxStart. In a box from y = 300
        // up to 100, a pointer at 150 gives fy = 0.25 and stores 0.75, and 300 - 200 * 0.75 is 150
        // again.
        if (item.v)
            item.y = y2 > y1 ? fy : 1.0f - fy;
    }

    // From outside, moving back starts at the box's edge.
    pointer.x = juce::jlimit(std::min(x1, x2), std::max(x1, x2), pointer.x);
    pointer.y = juce::jlimit(yLow, yHigh, pointer.y);

    // The dragged node may have passed a neighbour. noteSweep finds neighbours by index, so it has
    // to follow the sort.
    editor->sortNodes();
    {
        std::lock_guard<std::mutex> lock(*mutex);
        noteSweep();
    }
    editor->updatePositions();
    editor->shaper.notifyCurveEdited();
    repaint();
}

template <typename EditorImpl, typename T>
void MouseMethod_type1<EditorImpl, T>::mouseUp(const juce::MouseEvent& e)
{
    if (held->item == nullptr)
        return;

    HeldIndex found;
    bool empty = false;
    {
        std::lock_guard<std::mutex> lock(*mutex);
        empty = nodes->empty();
        if (! empty)
            found = indexOfHeld(*nodes, *held);
    }

    const auto& table = editor->shaper.getPImpl().table;
    const bool jobRanDuringHold = tableBusyAtPress || table.postCount != postsAtPress;
    if (! empty && found.found && mouse->edited.has_value())
    {
        // d is the index now, k the index at the press; they differ when the node was dragged past
        // others.
        const int d = found.nodeIndex;
        const int k = mouse->edited->nodeIndex;
        if (mouse->edited->isNode)
        {
            updateTableAround(d - 1, d + 1);
            // The place the node left must be recomputed too. Pressed as 1 and released as 3, old
            // node 2 is now 1, so the gap is 0 to 1. Pressed as 3 and released as 1, old node 2 is
            // now 3, so the gap is 3 to 4.
            if (k > d)
                updateTableAround(k, k + 1);
            else if (k < d)
                updateTableAround(k - 1, k);
        }
        else
        {
            updateTableAround(k, k + 1);
        }
        // The posts above cover where the point was and where it is; this one covers the places
        // between, which a job may have written during the hold.
        if (jobRanDuringHold && swept.valid)
            postTableRange(swept.low, swept.high, swept.fromStart, swept.toEnd);
    }
    else
    {
        // The held point is no longer in the list, so no single stretch can be named.
        editor->shaper.update();
    }

    // Cleared only now: the table job is already posted, so the engine keeps
    // evaluating directly until the worker has written it.
    letGo();
    mouse->pointer = { static_cast<float>(e.x), static_cast<float>(e.y) };
    mouse->highlightY = false;
    mouse->highlightX = false;
    editor->updatePositions();
    repaint();
    editor->shaper.notifyCurveEdited();
}

template <typename EditorImpl, typename T>
void MouseMethod_type1<EditorImpl, T>::updateTableAround(int a, int b)
{
    float lowX = 0.0f, highX = 0.0f;
    bool fromStart = false, toEnd = false;
    {
        std::unique_lock<std::mutex> lock(*mutex);
        const int count = static_cast<int>(nodes->size());
        if (count == 0)
        {
            lock.unlock();
            editor->shaper.update();
            return;
        }
        // Callers pass i - 1 or i + 1 without checking. With five nodes, -1 and 1 become 0 and 1,
        // and fromStart then adds the stretch left of the first node.
        const int first = juce::jlimit(0, count - 1, std::min(a, b));
        const int last = juce::jlimit(0, count - 1, std::max(a, b));
        lowX = (*nodes)[static_cast<size_t>(first)]->point.x;
        highX = (*nodes)[static_cast<size_t>(last)]->point.x;
        fromStart = first == 0;
        toEnd = last == count - 1;
    }
    postTableRange(lowX, highX, fromStart, toEnd);
    editor->shaper.notifyCurveChanged();
}

template <typename EditorImpl, typename T>
void MouseMethod_type1<EditorImpl, T>::postTableRange(float lowX, float highX, bool fromStart, bool toEnd)
{
    auto& table = editor->shaper.getPImpl().table;
    const size_t n = table.entries.size;
    // tableIndexOf relies on n - 1, which would wrap for an empty table.
    if (n < 2)
        return;
    const auto range = tableRangeOf(lowX, highX, fromStart, toEnd, n);
    table.post(range.lo, range.hi, editor->shaper);
}

template <typename EditorImpl, typename T>
void MouseMethod_type1<EditorImpl, T>::noteSweep()
{
    const auto found = indexOfHeld(*nodes, *held);
    if (! found.found)
        return;
    const int count = static_cast<int>(nodes->size());
    // A node bends the segments on both sides, a control only the one after its node: held node 2
    // gives nodes 1 to 3, held control 2 gives 2 to 3.
    const int first = found.isNode ? found.nodeIndex - 1 : found.nodeIndex;
    const int last = found.nodeIndex + 1;
    const float low = (*nodes)[static_cast<size_t>(std::max(first, 0))]->point.x;
    const float high = (*nodes)[static_cast<size_t>(std::min(last, count - 1))]->point.x;
    // The first call sets both bounds; starting from the default 0 would drag low down to the
    // table's start.
    if (! swept.valid)
    {
        swept.valid = true;
        swept.low = low;
        swept.high = high;
    }
    swept.low = std::min(swept.low, low);
    swept.high = std::max(swept.high, high);
    // True for node 1 as well as node 0, because the segment left of node 1 is the one extended to
    // the table's start.
    swept.fromStart = swept.fromStart || first <= 0;
    swept.toEnd = swept.toEnd || last >= count - 1;
}

// The member definitions live here and not in the header, so each editor type in use needs such a
// line or linking fails.
template class MouseMethod_type1<WaveEditor<float>::PImpl, float>;
} // namespace detail
} // namespace auxkit
