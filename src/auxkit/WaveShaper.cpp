#include "auxkit/WaveShaper.h"

#include <algorithm>
#include <cmath>

namespace auxkit
{
float identityTransform(float y, float, float) { return y; }

template <typename T>
WaveShaper<T>::PImpl::PImpl() : transform(identityTransform)
{
}

template <typename T>
WaveShaper<T>::PImpl::~PImpl()
{
    // The worker evaluates through the members below; stop it before any
    // of them goes.
    table.stopWorker();
}

template <typename T>
T WaveShaper<T>::PImpl::evaluate(T x) const
{
    std::lock_guard<std::mutex> lock(mutex);

    const size_t count = nodes.size();
    if (count < 2)
        return 0;

    size_t i = 1;
    while (i < count && ! (x < nodes[i]->point.x))
        ++i;
    if (i == count)
    {
        const CurvePoint& last = nodes[count - 1]->point;
        return x == last.x ? last.y : 0;
    }

    const CurvePoint& p = nodes[i - 1]->point;
    const CurvePoint& q = nodes[i]->point;
    const CurvePoint* control = nodes[i - 1]->control.get();
    const T width = q.x - p.x;
    // Only reachable below the first node when the first two share their x.
    if (width == 0)
        return p.y;

    if (control == nullptr || control->x == control->y)
        return p.y + (x - p.x) / width * (q.y - p.y);

    const T cxa = p.x + control->x * width;
    const T a = p.x - 2 * cxa + q.x;
    const T b = cxa - p.x;
    T t;
    if (a != 0)
    {
        // Below the first node the parabola may not reach x; take its vertex.
        const T discriminant = std::max(static_cast<T>(0), b * b - (p.x - x) * a);
        t = (std::sqrt(discriminant) - b) / a;
    }
    else
    {
        t = (x - p.x) / (2 * b);
    }
    const T cya = p.y + control->y * (q.y - p.y);
    return p.y + (p.y - 2 * cya + q.y) * t * t + (cya - p.y) * 2 * t;
}

template <typename T>
WaveShaper<T>::WaveShaper(const std::vector<CurveNodeData>& points) : pimpl(std::make_unique<PImpl>())
{
    pimpl->simdTransform = detail::makeSIMDTransform(pimpl->table, 1024, 1);
    setPoints(points);
}

template <typename T>
WaveShaper<T>::~WaveShaper()
{
    pimpl->table.stopWorker();
}

template <typename T>
void WaveShaper<T>::setPoints(const std::vector<CurveNodeData>& points)
{
    // Built outside the lock so the audio thread never waits on allocation.
    std::vector<std::unique_ptr<CurveNode>> fresh;
    fresh.reserve(points.size());
    for (const auto& record : points)
    {
        auto node = std::make_unique<CurveNode>();
        node->point = CurvePoint { 0, record.d, record.h, record.v, record.x, record.y };
        node->control = std::make_unique<CurvePoint>(CurvePoint { 0, false, true, true, record.cx, record.cy });
        fresh.push_back(std::move(node));
    }

    {
        std::lock_guard<std::mutex> lock(pimpl->mutex);
        pimpl->nodes.swap(fresh);
    }
    // The old nodes are freed here, after unlocking.
    fresh.clear();

    update();
}

template <typename T>
void WaveShaper<T>::update()
{
    const size_t n = pimpl->table.entries.size;
    if (n > 0)
        pimpl->table.post(0, n - 1, *this);

    notifyCurveChanged();
}

template <typename T>
T WaveShaper<T>::evaluate(T x) const
{
    return pimpl->evaluate(x);
}

template <typename T>
juce::Point<T> WaveShaper<T>::getPoint(size_t index) const
{
    std::lock_guard<std::mutex> lock(pimpl->mutex);
    if (index >= pimpl->nodes.size())
        return {};
    const CurvePoint& p = pimpl->nodes[index]->point;
    return { p.x, p.y };
}

template <typename T>
void WaveShaper<T>::addListener(Listener* listener)
{
    if (listener == nullptr)
        return;
    std::lock_guard<std::mutex> lock(pimpl->listenersMutex);
    auto& listeners = pimpl->listeners;
    if (std::find(listeners.begin(), listeners.end(), listener) == listeners.end())
        listeners.push_back(listener);
}

template <typename T>
void WaveShaper<T>::removeListener(Listener* listener)
{
    // Blocks while the audio thread is asking the listeners, so once this
    // returns the listener can be destroyed.
    std::lock_guard<std::mutex> lock(pimpl->listenersMutex);
    auto& listeners = pimpl->listeners;
    const auto it = std::find(listeners.begin(), listeners.end(), listener);
    if (it != listeners.end())
        listeners.erase(it);
}

template <typename T>
void WaveShaper<T>::notifyCurveEdited()
{
    callListeners(&Listener::curveEdited);
}

template <typename T>
void WaveShaper<T>::notifyCurveChanged()
{
    callListeners(&Listener::curveChanged);
}

template <typename T>
void WaveShaper<T>::callListeners(void (Listener::*callback)())
{
    // A callback may add or remove listeners, itself or others, so walk a
    // copy: each listener there at the start is called once, unless it was
    // removed before its turn. Listeners added meanwhile wait for the next
    // notification.
    std::vector<Listener*> snapshot;
    {
        std::lock_guard<std::mutex> lock(pimpl->listenersMutex);
        snapshot = pimpl->listeners;
    }
    for (auto* listener : snapshot)
    {
        bool registered = false;
        {
            std::lock_guard<std::mutex> lock(pimpl->listenersMutex);
            const auto& listeners = pimpl->listeners;
            registered = std::find(listeners.begin(), listeners.end(), listener) != listeners.end();
        }
        // Called unlocked: the callback may change the list.
        if (registered)
            (listener->*callback)();
    }
}

template <typename T>
bool WaveShaper<T>::anyListenerEditing() const
{
    std::unique_lock<std::mutex> lock(pimpl->listenersMutex, std::try_to_lock);
    if (! lock.owns_lock())
        return true;
    for (auto* listener : pimpl->listeners)
        if (listener->isEditing())
            return true;
    return false;
}

template class WaveShaper<float>;
} // namespace auxkit
