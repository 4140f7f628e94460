/*
 * Shows a wave shaper's curve in an editable view and keeps the formant slider in step with the
 * curve's first node. The panel listens to two sources: the processor, whose rebuild calls drop
 * the view and make it again, and the current wave shaper, whose curve calls end in
 * showNodeZeroOnSlider. The view and the shaper registration come and go together in
 * createWaveEditor and removeWaveEditor. Without a shaper there is no view, and layout and
 * painting do without it.
 */
#include "editor/FormantShaping.h"

#include "editor/SliderManager.h"

#include <algorithm>

namespace
{
// juce::Colour::withAlpha takes a byte or a float, and a plain int such as 0xB5 would be
// ambiguous; the parameter type here settles on the byte.
juce::Colour withAlpha(juce::Colour colour, juce::uint8 alpha) { return colour.withAlpha(alpha); }
} // namespace

CustomWaveEditorPaintMethod::CustomWaveEditorPaintMethod(juce::LookAndFeel& lf) : lookAndFeel(lf) {}

CustomWaveEditorPaintMethod::~CustomWaveEditorPaintMethod() = default;

void CustomWaveEditorPaintMethod::drawPoint(juce::Graphics& g, const juce::Point<float>& centre, bool hovered)
{
    const auto thumb = lookAndFeel.findColour(juce::Slider::thumbColourId);
    g.setColour(hovered ? thumb : withAlpha(thumb, 0xB5));
    g.fillEllipse(centre.x - 6.0f, centre.y - 6.0f, 12.0f, 12.0f);
}

void CustomWaveEditorPaintMethod::drawControlPoint(juce::Graphics& g, const juce::Point<float>& centre, bool hovered)
{
    const auto thumb = lookAndFeel.findColour(juce::Slider::thumbColourId);
    g.setColour(hovered ? thumb : withAlpha(thumb, 0xB5));
    // The 2-pixel stroke is centred on the circle, so the ring reaches 7 pixels from the centre,
    // where drawPoint's disc reaches 6.
    g.drawEllipse(centre.x - 6.0f, centre.y - 6.0f, 12.0f, 12.0f, 2.0f);
}

void CustomWaveEditorPaintMethod::drawCurve(juce::Graphics& g, const std::vector<juce::Point<float>>& nodes,
                                            const std::vector<juce::Point<float>>& controls)
{
    if (nodes.empty())
        return;
    const auto track = lookAndFeel.findColour(juce::Slider::trackColourId);
    // Relies on the check for empty nodes above, as size() - 1 would wrap round to a huge count.
    // Each segment takes one control point: 4 nodes and 3 controls make 3 segments.
    const size_t segments = std::min(nodes.size() - 1, controls.size());

    juce::Path polygon;
    polygon.startNewSubPath(nodes.front());
    for (size_t i = 0; i < segments; ++i)
    {
        polygon.lineTo(controls[i]);
        polygon.lineTo(nodes[i + 1]);
    }
    g.setColour(withAlpha(track, 127));
    g.strokePath(polygon, juce::PathStrokeType(2.0f));

    // Transparent at the left edge, full at the last node and beyond.
    const float width = static_cast<float>(g.getClipBounds().getWidth());
    if (! (width > 0.0f))
        return;
    // With a width of 400 and the last node at x 300 the stop lies at 0.75, so the curve fades in
    // up to 300 and keeps the track colour from there. A gradient stop must lie in 0..1, hence the
    // limits below for a node outside the clip.
    const float last = nodes.back().x / width;
    juce::ColourGradient gradient(withAlpha(track, 0), 0.0f, 0.0f, track, width, 0.0f, false);
    gradient.addColour(last > 1.0f ? 1.0 : (last >= 0.0f ? static_cast<double>(last) : 0.0), track);

    juce::Path curve;
    // Level runs out to both sides carry the curve past its first and last nodes.
    curve.startNewSubPath(0.0f, nodes.front().y);
    curve.lineTo(nodes.front());
    for (size_t i = 0; i < segments; ++i)
        curve.quadraticTo(controls[i], nodes[i + 1]);
    curve.lineTo(width - 1.0f, nodes.back().y);
    g.setGradientFill(gradient);
    g.strokePath(curve, juce::PathStrokeType(6.0f));
}

FormantShaping::LocalWaveEditor::LocalWaveEditor(auxkit::WaveShaper<float>& shaper) : auxkit::WaveEditor<float>(shaper) {}

FormantShaping::LocalWaveEditor::~LocalWaveEditor()
{
    // Waits for a frame in progress.
    std::lock_guard<std::mutex> lock(localPaintLock);
}

void FormantShaping::LocalWaveEditor::paint(juce::Graphics& g)
{
    // Neither lock is waited for: if one is held elsewhere, this frame is skipped and the calling
    // thread is not blocked.
    std::unique_lock<std::mutex> local(localPaintLock, std::try_to_lock);
    if (! local.owns_lock())
        return;
    std::unique_lock<std::mutex> framePaint(paintLock, std::try_to_lock);
    if (! framePaint.owns_lock())
        return;
    // The colours the paint method looks up belong to what the frame shows.
    juce::uint64 colours = 0;
    // Thumb 0xFF112233 and track 0xFF445566 pack into 0xFF112233FF445566, so a change to either
    // changes the value. With another kind of paint method it stays 0.
    if (auto* method = dynamic_cast<CustomWaveEditorPaintMethod*>(pimpl->paintMethod.get()))
        colours = (static_cast<juce::uint64>(method->lookAndFeel.findColour(juce::Slider::thumbColourId).getARGB()) << 32)
                  | method->lookAndFeel.findColour(juce::Slider::trackColourId).getARGB();
    paintCached(g, colours);
}

FormantShaping::FormantShaping(OrvendaleAudioProcessor& p, SliderManager* sliders) : processor(p), sliderManager(sliders)
{
    label.setFont(juce::Font(16.0f));
    label.setJustificationType(juce::Justification::centredLeft);
    label.setColour(juce::Label::textColourId, juce::Colours::white);
    addAndMakeVisible(label);

    // This already reaches showNodeZeroOnSlider, so a slider manager passed in must be fully
    // built; null is allowed.
    createWaveEditor();
    processor.listeners.push_back(this);
}

FormantShaping::~FormantShaping()
{
    // The list holds a bare pointer to this panel, so the entry must go before the panel does.
    auto& listeners = processor.listeners;
    const auto it = std::find(listeners.begin(), listeners.end(), this);
    if (it != listeners.end())
        listeners.erase(it);
    removeWaveEditor();
}

void FormantShaping::createWaveEditor()
{
    removeWaveEditor();
    if (processor.waveShaper == nullptr)
        return;

    processor.waveShaper->addListener(this);
    waveEditor = std::make_unique<LocalWaveEditor>(*processor.waveShaper);
    waveEditor->pimpl->paintMethod = std::make_unique<CustomWaveEditorPaintMethod>(getLookAndFeel());
    addAndMakeVisible(*waveEditor);
    // A restored state or a new processor brings a curve of its own.
    showNodeZeroOnSlider();
}

void FormantShaping::removeWaveEditor()
{
    if (waveEditor == nullptr)
        return;
    removeChildComponent(waveEditor.get());
    // This must still be the shaper that createWaveEditor registered with, which is why the view
    // goes before a rebuild and not after it.
    if (processor.waveShaper != nullptr)
        processor.waveShaper->removeListener(this);
    waveEditor.reset();
}

void FormantShaping::beforeEngineRebuild() { removeWaveEditor(); }

void FormantShaping::afterEngineRebuild()
{
    createWaveEditor();
    // The new view has no bounds yet, and a rebuild does not resize the panel, so the layout is
    // run by hand.
    resized();
}

void FormantShaping::resized()
{
    label.setBounds(16, 0, 200, 20);
    if (waveEditor == nullptr)
        return;

    const int w = getWidth();
    const int h = getHeight();
    // In a 400 by 264 panel the view starts at y 20, right under the label; the margin is 60 and
    // the curve area is x 60, y 8, 280 wide and 236 high.
    waveEditor->setBounds(0, h - 244, w, 244);

    // The curve area leaves a margin of 15 % of the width on either side.
    const float margin = static_cast<float>(w) * 0.3f * 0.5f;
    const int left = static_cast<int>(margin);
    const int ew = waveEditor->getWidth();
    const int eh = waveEditor->getHeight();
    const int right = static_cast<int>(static_cast<float>(ew) - margin);
    juce::Rectangle<int> area(left, 8, std::max(0, right - left), std::max(0, eh - 8));
    // In a very narrow panel the truncated edges can meet: a width of 1 gives left 0 and right 0,
    // and the whole view serves as the area.
    if (area.getWidth() < 1 || area.getHeight() < 1)
        area = waveEditor->getLocalBounds();
    waveEditor->curveArea = area;
    waveEditor->pimpl->updatePositions();
}

void FormantShaping::paint(juce::Graphics& g)
{
    if (waveEditor == nullptr)
        return;
    // The curve area's background; the editor draws over it without one.
    const auto area = waveEditor->curveArea;
    // curveArea is in the view's coordinates, so the view's y is added; x needs no shift because
    // the view starts at 0.
    g.setColour(getLookAndFeel().findColour(juce::Slider::rotarySliderOutlineColourId).withAlpha(static_cast<juce::uint8>(127)));
    g.fillRect(area.getX(), waveEditor->getY() + 8, area.getWidth(), area.getHeight());
}

void FormantShaping::curveChanged() { showNodeZeroOnSlider(); }

void FormantShaping::curveEdited() { showNodeZeroOnSlider(); }

void FormantShaping::showNodeZeroOnSlider()
{
    if (processor.waveShaper == nullptr || sliderManager == nullptr)
        return;
    // Node 0's y runs against the slider: 0.25 gives a proportion of 0.75, 0 the slider's maximum
    // and 1 its minimum. The slider turns the proportion into a value, so any skew it has is
    // respected.
    const float y0 = processor.waveShaper->getPoint(0).y;
    auto& slider = sliderManager->formantSlider;
    sliderManager->showFormantSilently(slider.proportionOfLengthToValue(1.0 - static_cast<double>(y0)));
}

bool FormantShaping::isEditing() { return false; }
