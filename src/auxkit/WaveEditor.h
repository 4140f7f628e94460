#pragma once

#include "auxkit/MouseMethod.h"
#include "auxkit/WaveEditorPaintMethod.h"
#include "auxkit/WaveShaper.h"

#include <juce_gui_basics/juce_gui_basics.h>

#include <atomic>
#include <memory>
#include <mutex>
#include <vector>

namespace auxkit
{
// Shows a curve inside `curveArea` and lets the user edit it with the mouse.
// Drawing goes through a replaceable paint method; the editor paints no
// background of its own (its owner does).
template <typename T>
class WaveEditor : public juce::Component
{
public:
    struct PImpl : public WaveShaper<T>::Listener
    {
        PImpl(WaveEditor& owner, WaveShaper<T>& shaper);
        ~PImpl() override;

        PImpl(const PImpl&) = delete;
        PImpl& operator=(const PImpl&) = delete;

        // Message thread: redraws the positions on any change of the curve.
        void curveChanged() override;
        void curveEdited() override {}
        // Asked by the audio thread: answered from `editing`, never from
        // `held`, which the message thread changes meanwhile.
        bool isEditing() override;

        // Crosshair, curve, then the points when the curve's mutex is free;
        // false when the points had to be left out.
        bool paint(juce::Graphics& g);
        // Recomputes the pixel positions from the nodes and curveArea.
        void updatePositions();
        // Moves the one node that is out of order to its place; equal x keep
        // their order.
        void sortNodes();

        WaveEditor& owner;
        WaveShaper<T>& shaper;
        std::vector<std::unique_ptr<CurveNode>>* nodes;
        std::mutex* mutex;
        std::unique_ptr<detail::MouseMethod_type1<PImpl, T>> mouseMethod;
        HeldPoint held;
        MouseState mouse;
        std::vector<juce::Point<float>> nodePositions;
        std::vector<juce::Point<float>> controlPositions; // every node but the last
        float hitRadius = 0.04f;
        float fineDragFactor = 0.2f;
        std::unique_ptr<WaveEditorPaintMethod> paintMethod;
        // True exactly while held.item is set; the mouse handling keeps the two together.
        std::atomic<bool> editing { false };
    };

    explicit WaveEditor(WaveShaper<T>& shaper);
    ~WaveEditor() override;

    void paint(juce::Graphics& g) override;
    void resized() override;

    // The frame from an image kept while what it shows stays the same (the
    // positions, the hover marks, the mouse, the area, the paint method and
    // extraKey, for whatever else a paint method draws from). The frame is
    // always drawn whole, so a repaint of part of the editor shows the same
    // pixels as a repaint of all of it.
    void paintCached(juce::Graphics& g, juce::uint64 extraKey);

    // Where the curve's unit square is drawn; owners may set it (call
    // pimpl->updatePositions() afterwards).
    juce::Rectangle<int> curveArea;
    std::unique_ptr<PImpl> pimpl;
    // Held while a frame is painted.
    std::mutex paintLock;

private:
    // What the cached frame was drawn from; false when the curve was busy.
    bool makeFrameKey(std::vector<float>& key, juce::uint64 extraKey);

    juce::Image frame;
    std::vector<float> frameKey;
    std::vector<float> nextKey;
public:

    JUCE_DECLARE_NON_COPYABLE(WaveEditor)
};

extern template class WaveEditor<float>;
} // namespace auxkit
