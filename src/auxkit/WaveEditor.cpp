/*
 * Turns a curve's nodes into pixel positions and paints them through a cached image. A change of
 * the curve arrives in curveChanged, which recomputes the positions and asks for a repaint;
 * paintCached then compares a key of what would be drawn with the key of the kept frame and draws
 * anew only when they differ. The nodes and their mutex belong to the WaveShaper: painting only
 * tries that mutex, while updatePositions and sortNodes wait for it, so their callers must not
 * hold it.
 */
#include "auxkit/WaveEditor.h"

#include <algorithm>
#include <cstdint>
#include <utility>

namespace auxkit
{
// The node list and mutex are borrowed from the shaper, which must therefore outlive the editor.
// The mouse method receives the addresses of held and mouse, so this object has to stay where it
// is.
template <typename T>
WaveEditor<T>::PImpl::PImpl(WaveEditor& ownerToUse, WaveShaper<T>& shaperToUse)
    : owner(ownerToUse),
      shaper(shaperToUse),
      nodes(&shaperToUse.getPImpl().nodes),
      mutex(&shaperToUse.getPImpl().mutex),
      paintMethod(std::make_unique<WaveEditorPaintMethod>())
{
    shaper.addListener(this);
    mouseMethod = std::make_unique<detail::MouseMethod_type1<PImpl, T>>(*this, nodes, mutex, &held, &mouse);
}

template <typename T>
WaveEditor<T>::PImpl::~PImpl()
{
    // Noted before the point is let go, because it decides whether the table needs the final
    // update at the end.
    const bool wasHeld = held.item != nullptr;
    held.item = nullptr;
    editing.store(false, std::memory_order_relaxed);
    // Blocks while the audio thread is asking the listeners, so nobody asks
    // this one again once it returns.
    shaper.removeListener(this);
    // A drag cut off by the editor's end was never written into the table.
    if (wasHeld)
        shaper.update();
}

template <typename T>
void WaveEditor<T>::PImpl::curveChanged()
{
    updatePositions();
    owner.repaint();
}

template <typename T>
bool WaveEditor<T>::PImpl::isEditing()
{
    return editing.load(std::memory_order_acquire);
}

template <typename T>
bool WaveEditor<T>::PImpl::paint(juce::Graphics& g)
{
    const auto area = owner.curveArea.toFloat();
    if (mouse.inArea)
    {
        const auto& pointer = mouse.pointer;
        g.setColour(juce::Colour(mouse.highlightX ? 0x64ff0000u : 0x64ffffffu));
        g.drawLine(pointer.x, area.getY(), pointer.x, area.getBottom(), 2.0f);
        g.setColour(juce::Colour(mouse.highlightY ? 0x64ff0000u : 0x64ffffffu));
        g.drawLine(area.getX(), pointer.y, area.getRight(), pointer.y, 2.0f);
    }

    // Needs only the stored pixel positions, not the nodes, so it can run before the lock is
    // tried.
    paintMethod->drawCurve(g, nodePositions, controlPositions);

    // Never wait for the worker or the audio thread: skip the points instead.
    std::unique_lock<std::mutex> lock(*mutex, std::try_to_lock);
    if (! lock.owns_lock())
        return false;
    const auto& list = *nodes;
    // The positions date from the last updatePositions and the list may have changed length since,
    // so both sizes bound the index.
    for (size_t i = 0; i < nodePositions.size() && i < list.size(); ++i)
        paintMethod->drawPoint(g, nodePositions[i], list[i]->point.hovered != 0);
    for (size_t j = 0; j < controlPositions.size() && j < list.size(); ++j)
        paintMethod->drawControlPoint(g, controlPositions[j], list[j]->control->hovered != 0);
    return true;
}

template <typename T>
void WaveEditor<T>::PImpl::updatePositions()
{
    std::lock_guard<std::mutex> lock(*mutex);
    nodePositions.clear();
    controlPositions.clear();

    const auto area = owner.curveArea.toFloat();
    const auto& list = *nodes;
    // Unit coordinates are scaled into the area: with a left edge of 10 and a width of 200, x =
    // 0.25 lands on 60. A y of 0 is the top edge.
    for (const auto& node : list)
        nodePositions.emplace_back(area.getX() + area.getWidth() * node->point.x,
                                   area.getY() + area.getHeight() * node->point.y);
    // A control point is stored relative to the box between its node and the next: between pixels
    // 60 and 100, c.x = 0.5 gives 80. Writing the test as i + 1 < size avoids a wrap on an empty
    // list.
    for (size_t i = 0; i + 1 < list.size(); ++i)
    {
        const auto p = nodePositions[i];
        const auto q = nodePositions[i + 1];
        const auto& c = *list[i]->control;
        controlPositions.emplace_back(p.x + (q.x - p.x) * c.x, p.y + (q.y - p.y) * c.y);
    }
}

// Relies on at most one node being out of place. For x values 0.1, 0.4, 0.6, 0.2 the first bad
// pair is at 2, and the downward pass carries 0.2 to index 1. For 0.1, 0.8, 0.4, 0.6 the downward
// pass swaps once and the upward pass takes 0.8 to the end. Only the pointers move, so nodes keep
// their addresses; the pixel positions stay in the old order until updatePositions runs.
template <typename T>
void WaveEditor<T>::PImpl::sortNodes()
{
    std::lock_guard<std::mutex> lock(*mutex);
    auto& list = *nodes;
    const auto outOfOrder = [&list](size_t j) { return list[j]->point.x > list[j + 1]->point.x; };

    size_t i = 0;
    while (i + 1 < list.size() && ! outOfOrder(i))
        ++i;
    if (i + 1 >= list.size())
        return;

    // Down from i: a node that moved left.
    for (size_t j = i + 1; j-- > 0 && outOfOrder(j);)
        std::swap(list[j], list[j + 1]);
    // Up from i + 1: a node that moved right.
    for (size_t j = i + 1; j + 1 < list.size() && outOfOrder(j); ++j)
        std::swap(list[j], list[j + 1]);
}

template <typename T>
WaveEditor<T>::WaveEditor(WaveShaper<T>& shaper) : pimpl(std::make_unique<PImpl>(*this, shaper))
{
    addMouseListener(pimpl->mouseMethod.get(), true);
}

template <typename T>
WaveEditor<T>::~WaveEditor()
{
    // Wait for a frame in progress.
    {
        std::lock_guard<std::mutex> lock(paintLock);
    }
    // Has to come before the reset: pimpl owns the listener, and the component would be left with
    // a pointer to a freed object.
    removeMouseListener(pimpl->mouseMethod.get());
    pimpl.reset();
}

template <typename T>
void WaveEditor<T>::paint(juce::Graphics& g)
{
    std::unique_lock<std::mutex> lock(paintLock, std::try_to_lock);
    if (lock.owns_lock())
        paintCached(g, 0);
}

template <typename T>
bool WaveEditor<T>::makeFrameKey(std::vector<float>& key, juce::uint64 extraKey)
{
    // The hover marks are read from the nodes themselves, which needs the curve's mutex.
    std::unique_lock<std::mutex> lock(*pimpl->mutex, std::try_to_lock);
    if (! lock.owns_lock())
        return false;
    const auto& p = *pimpl;
    key.clear();
    const auto add = [&key](auto v) { key.push_back(static_cast<float>(v)); };
    add(getWidth());
    add(getHeight());
    add(curveArea.getX());
    add(curveArea.getY());
    add(curveArea.getWidth());
    add(curveArea.getHeight());
    // The paint method's address and the extra key, 16 bits a value: exact in a float.
    const auto address = reinterpret_cast<std::uintptr_t>(p.paintMethod.get());
    // The pieces of both values alternate, lowest first: 0x12345 contributes 0x2345, 1, 0 and 0.
    for (int shift = 0; shift < 64; shift += 16)
    {
        add((static_cast<juce::uint64>(address) >> shift) & 0xFFFF);
        add((extraKey >> shift) & 0xFFFF);
    }
    add(p.mouse.inArea ? 1 : 0);
    add(p.mouse.highlightX ? 1 : 0);
    add(p.mouse.highlightY ? 1 : 0);
    add(p.mouse.pointer.x);
    add(p.mouse.pointer.y);
    // An added or removed position changes the key's length, and vectors of different length never
    // compare equal.
    for (const auto& q : p.nodePositions)
    {
        add(q.x);
        add(q.y);
    }
    for (const auto& q : p.controlPositions)
    {
        add(q.x);
        add(q.y);
    }
    for (const auto& node : *p.nodes)
    {
        add(node->point.hovered);
        add(node->control != nullptr ? node->control->hovered : 0);
    }
    return true;
}

template <typename T>
void WaveEditor<T>::paintCached(juce::Graphics& g, juce::uint64 extraKey)
{
    if (getWidth() <= 0 || getHeight() <= 0)
        return;
    if (! makeFrameKey(nextKey, extraKey))
    {
        // The curve is busy: draw what can be drawn, and the rest next time.
        frame = {};
        // Draws straight into g without the cache. The mutex is tried again inside, so the points
        // may still appear.
        pimpl->paint(g);
        repaint();
        return;
    }
    if (frame.isNull() || nextKey != frameKey)
    {
        frame = juce::Image(juce::Image::ARGB, getWidth(), getHeight(), true);
        bool whole = false;
        {
            // The scope ends the drawing into the frame before the frame itself is drawn.
            juce::Graphics fg(frame);
            whole = pimpl->paint(fg);
        }
        // The swap avoids a copy; the old key's storage is reused by the next makeFrameKey.
        if (whole)
            std::swap(frameKey, nextKey);
        else
        {
            // An empty key marks a frame without its points. A finished key always holds at least
            // the editor's size, so the two cannot be confused.
            frameKey.clear();
            repaint();
        }
    }
    g.setColour(juce::Colours::black); // drawn at full opacity
    g.drawImageAt(frame, 0, 0);
    // The incomplete frame has been shown once; dropping it makes the next paint build a new one.
    if (frameKey.empty())
        frame = {};
}

template <typename T>
void WaveEditor<T>::resized()
{
    // An area that already has a size is kept; only an empty one falls back to the whole editor.
    if (curveArea.getWidth() < 1 || curveArea.getHeight() < 1)
        curveArea = getLocalBounds();
    pimpl->updatePositions();
}

template class WaveEditor<float>;
} // namespace auxkit
