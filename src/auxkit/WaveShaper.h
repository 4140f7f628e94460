#pragma once

#include "auxkit/CurveNode.h"
#include "auxkit/SIMDTransform.h"
#include "auxkit/ShaperTable.h"

#include <juce_graphics/juce_graphics.h>

#include <functional>
#include <memory>
#include <mutex>
#include <vector>

namespace auxkit
{
// Returns y unchanged.
float identityTransform(float y, float low, float high);

// The formant-shaping curve: nodes in the unit square, each segment bent by
// one quadratic Bezier control point, with a lookup table that a worker
// thread keeps up to date.
template <typename T>
class WaveShaper
{
public:
    class Listener
    {
    public:
        virtual ~Listener() = default;
        // Message thread: the nodes or the table were changed.
        virtual void curveChanged() = 0;
        // Message thread: a user edited the curve in an editor.
        virtual void curveEdited() = 0;
        // Called from the audio thread while the message thread may be
        // editing: answer from an atomic, never from state shared unguarded.
        virtual bool isEditing() = 0;
    };

    struct PImpl
    {
        PImpl();
        ~PImpl();

        T evaluate(T x) const;

        // Registered listeners, not owned. Changed only on the message
        // thread, always under listenersMutex; the audio thread walks it only
        // under a try-lock of that mutex (see anyListenerEditing).
        std::vector<Listener*> listeners;
        // Guards `nodes` and every point in them.
        std::vector<std::unique_ptr<CurveNode>> nodes;
        mutable std::mutex mutex;
        // Called as transform(y, transformLow, transformHigh); users store
        // 1 - result.
        std::function<T(T, T, T)> transform;
        ShaperTable table;
        std::unique_ptr<detail::SIMDTransform<T>> simdTransform;
        T transformHigh = 1;
        T transformLow = 0;
        mutable std::mutex listenersMutex;
    };

    explicit WaveShaper(const std::vector<CurveNodeData>& points);
    ~WaveShaper();

    WaveShaper(const WaveShaper&) = delete;
    WaveShaper& operator=(const WaveShaper&) = delete;

    // Replaces all nodes (taken as they are: neither sorted nor validated;
    // controls always get d false, h true, v true), then update().
    void setPoints(const std::vector<CurveNodeData>& points);

    // Queues the recomputation of the whole table and calls curveChanged.
    void update();

    // The curve's y at x, under the mutex. 0 with fewer than two nodes,
    // beyond the last node or for NaN.
    T evaluate(T x) const;

    // The node's (x, y), or (0, 0) past the end.
    juce::Point<T> getPoint(size_t index) const;

    void addListener(Listener* listener);
    void removeListener(Listener* listener);
    void notifyCurveEdited();
    // Calls curveChanged on every listener; for callers that queued their
    // own partial table update.
    void notifyCurveChanged();

    // Audio thread: true while some listener reports an edit in progress.
    // Never waits: while the list is being changed it answers true, which
    // sends the caller to direct evaluation.
    bool anyListenerEditing() const;

    PImpl& getPImpl() const noexcept { return *pimpl; }

private:
    // Message thread: calls `callback` on the listeners registered now.
    void callListeners(void (Listener::*callback)());

    std::unique_ptr<PImpl> pimpl;
};

extern template class WaveShaper<float>;
} // namespace auxkit
