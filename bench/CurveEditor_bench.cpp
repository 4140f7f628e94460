// The curve editor on the message thread: one frame painted into an image at
// the formant panel's editor size, and one drag step of a node. The "frame"
// counter is the share of a 16 ms repaint period one frame takes (printed
// with an SI prefix: 4.1m is 0.41 %).

#include "auxkit/WaveEditor.h"

#include <benchmark/benchmark.h>
#include <juce_gui_basics/juce_gui_basics.h>

#include <chrono>
#include <thread>
#include <vector>

namespace
{
CurveNodeData node(float x, float y, float cx, float cy) { return { false, true, true, x, y, false, true, true, cx, cy }; }

std::vector<CurveNodeData> sixNodes()
{
    return { node(0.0f, 0.5f, 0.3f, 0.7f), node(0.2f, 0.3f, 0.6f, 0.2f), node(0.4f, 0.6f, 0.5f, 0.5f),
             node(0.6f, 0.2f, 0.8f, 0.4f), node(0.8f, 0.7f, 0.2f, 0.9f), node(1.0f, 0.5f, 0.5f, 0.5f) };
}

void waitIdle(const ShaperTable& table)
{
    for (int i = 0; i < 2000 && ! table.idle.load(); ++i)
        std::this_thread::sleep_for(std::chrono::milliseconds(1));
}

juce::MouseEvent eventAt(juce::Component& target, float x, float y)
{
    const auto now = juce::Time::getCurrentTime();
    return juce::MouseEvent(juce::Desktop::getInstance().getMainMouseSource(), { x, y },
                            juce::ModifierKeys(juce::ModifierKeys::leftButtonModifier), 1.0f, 0.0f, 0.0f, 0.0f, 0.0f,
                            &target, &target, now, { x, y }, now, 1, true);
}

// The editor at the formant panel's size on the six-node curve, its table computed.
struct EditorOnSixNodes
{
    static auxkit::WaveShaper<float>& idle(auxkit::WaveShaper<float>& c)
    {
        waitIdle(c.getPImpl().table);
        return c;
    }
    EditorOnSixNodes() { editor.setSize(439, 244); }

    juce::ScopedJuceInitialiser_GUI juceRuntime;
    auxkit::WaveShaper<float> curve { sixNodes() };
    auxkit::WaveEditor<float> editor { idle(curve) };
};

void BM_CurveEditorPaint(benchmark::State& state)
{
    EditorOnSixNodes fixture;
    auto& editor = fixture.editor;
    juce::Image image(juce::Image::ARGB, 439, 244, true);
    for (auto _ : state)
    {
        juce::Graphics g(image);
        editor.paint(g);
        benchmark::DoNotOptimize(image.getPixelAt(100, 100));
    }
    state.counters["frame"] = benchmark::Counter(static_cast<double>(state.iterations()) * 0.016,
                                                 benchmark::Counter::kIsRate | benchmark::Counter::kInvert);
}
BENCHMARK(BM_CurveEditorPaint)->Unit(benchmark::kMicrosecond);

void BM_CurveEditorDragStep(benchmark::State& state)
{
    EditorOnSixNodes fixture;
    auto& editor = fixture.editor;
    auto& mouse = *editor.pimpl->mouseMethod;
    // Pick up node 2 at (0.4, 0.6).
    const float x = 0.4f * 439.0f, y = 0.6f * 244.0f;
    mouse.mouseMove(eventAt(editor, x, y));
    mouse.mouseDown(eventAt(editor, x, y));
    if (! editor.pimpl->isEditing())
        state.SkipWithError("the press picked nothing up");
    float offset = 0.0f;
    for (auto _ : state)
    {
        offset = offset > 20.0f ? -20.0f : offset + 1.0f;
        mouse.mouseDrag(eventAt(editor, x + offset, y - offset));
    }
    mouse.mouseUp(eventAt(editor, x, y));
    waitIdle(fixture.curve.getPImpl().table);
}
BENCHMARK(BM_CurveEditorDragStep)->Unit(benchmark::kMicrosecond);
} // namespace
