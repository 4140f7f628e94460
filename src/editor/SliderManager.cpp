#include "editor/SliderManager.h"

#include "dsp/VoiceEngine.h"
#include "editor/TypedNumber.h"
#include "params/ParameterTable.h"
#include "params/StateValueConversion.h"
#include "processor/OrvendaleAudioProcessor.h"

#include <cmath>
#include <sstream>

namespace
{
// A double as the default stream formatting writes it: at most six
// significant digits, no trailing zeros.
juce::String streamText(double value)
{
    std::ostringstream text;
    text << value;
    return juce::String(text.str());
}

// The inverse of normalisedToRatio, clamped to 0..1.
float ratioToNormalised(float ratio)
{
    const float t = ratio < 1.0f ? (ratio - minimumRatio) / (1.0f - minimumRatio) * 0.5f
                                 : (ratio - 1.0f) / (maximumRatio - 1.0f) * 0.5f + 0.5f;
    if (t > 1.0f)
        return 1.0f;
    if (t < 0.0f)
        return 0.0f;
    return t;
}

// The step of the slider nearest to the value whose text reads `wanted`. The
// slider keeps whole steps of its interval and the texts cut the fraction off,
// so the step nearest a typed number may read one less. Without such a step
// close by (a number out of range), the value itself.
double stepReadingAs(const juce::Slider& slider, double value, const juce::String& wanted,
                     juce::String (*text)(float))
{
    const double start = slider.getMinimum();
    const double interval = slider.getInterval();
    if (! (interval > 0.0))
        return value;
    const double nearest = std::floor((value - start) / interval + 0.5);
    for (int distance = 0; distance <= 4; ++distance)
        for (const int direction : { 1, -1 })
        {
            const double step = juce::jlimit(start, slider.getMaximum(),
                                             start + interval * (nearest + direction * distance));
            if (text(static_cast<float>(step)) == wanted)
                return step;
        }
    return value;
}
} // namespace

juce::String SliderManager::percentText(float value) { return percentValueText(value); }

juce::String SliderManager::centsText(float value)
{
    return juce::String(truncateToInt(ratioToCents(value))) + "cent";
}

float SliderManager::ratioToCents(float value) { return 1200.0f * std::log2(normalisedToRatio(value)); }

SliderManager::SliderManager(int length, OrvendaleAudioProcessor& p) : sliderLength(length), processor(p)
{
    // The panel listens before the attachment exists, so that it hears every
    // change after the attachment has passed it to the parameter: a silent
    // correction of the formant slider then leaves the parameter at the value
    // asked for. The attachment's first update is not the user's and is
    // ignored (see `attached`).
    setUpControl(gainSlider, gainSpec, gainAttachment, 0.1, gainLabel, gainValueBox);
    gainSlider.setSkewFactorFromMidPoint(6.0);
    setUpControl(pitchSlider, pitchSpec, pitchAttachment, 0.0001, pitchLabel, pitchValueBox);
    setUpControl(formantSlider, formantSpec, formantAttachment, 0.0001, formantLabel, formantValueBox);

    // Every press on a label, slider or box reaches mouseDown.
    addMouseListener(this, true);
    attached = true;
    updateValueLabels();
}

SliderManager::~SliderManager() { removeMouseListener(this); }

void SliderManager::setUpControl(juce::Slider& slider,
                                 const ParameterSpec<float>& spec,
                                 std::unique_ptr<juce::AudioProcessorValueTreeState::SliderAttachment>& attachment,
                                 double interval,
                                 juce::Label& label,
                                 juce::TextEditor& box)
{
    slider.addListener(this);
    spec.makeSliderAttachment(attachment, processor.parameters, slider);
    slider.setRange(spec.minimum, std::max(spec.maximum, spec.minimum), interval);
    addAndMakeVisible(slider);
    setUpLabel(label);
    setUpValueBox(box);
}

void SliderManager::setUpLabel(juce::Label& label)
{
    label.setFont(juce::Font(16.0f));
    label.setJustificationType(juce::Justification::centred);
    label.setColour(juce::Label::textColourId, juce::Colours::white);
    addAndMakeVisible(label);
}

void SliderManager::setUpValueBox(juce::TextEditor& box)
{
    box.addListener(this);
    box.setJustification(juce::Justification::centred);
    box.setMultiLine(false);
    box.setColour(juce::TextEditor::outlineColourId, juce::Colour(0x00FFFFFFu));
    box.setColour(juce::TextEditor::textColourId, juce::Colours::white);
    box.setReadOnly(true);
    box.setColour(juce::TextEditor::backgroundColourId, getLookAndFeel().findColour(juce::ResizableWindow::backgroundColourId));
    addAndMakeVisible(box);
}

void SliderManager::updateValueLabels()
{
    gainValueBox.setText(formatDecibels(static_cast<float>(gainSlider.getValue())), true);
    pitchValueBox.setText(valueText(static_cast<float>(pitchSlider.getValue())), true);
    formantValueBox.setText(valueText(static_cast<float>(formantSlider.getValue())), true);
}

void SliderManager::showFormantSilently(double value)
{
    formantSlider.setValue(value, juce::dontSendNotification);
    if (formantValueBox.isReadOnly())
        formantValueBox.setText(valueText(static_cast<float>(formantSlider.getValue())), true);
}

void SliderManager::resized()
{
    const int w = getWidth();
    const int h = getHeight();
    const int b = w / 2;
    const int length = sliderLength;

    pitchLabel.setBounds(0, 2, b, 16);
    pitchSlider.setBounds(0, 19, b, length + 23);
    pitchValueBox.setBounds(10, length + 38, b - 20, 16);
    formantLabel.setBounds(b, 2, b, 16);
    formantSlider.setBounds(b, 19, b, length + 23);
    formantValueBox.setBounds(b + 10, length + 38, b - 20, 16);
    gainLabel.setBounds(0, h - 90, 90, 90);
    gainSlider.setBounds(b, h - 88, 74, 74);
    const auto knob = gainSlider.getBounds();
    gainValueBox.setBounds(knob.getX() + knob.getWidth() / 2 - (b - 20) / 2, h - 24, b - 20, 16);
}

void SliderManager::paint(juce::Graphics& g)
{
    // A mark across the middle of each track, where the factor is 1.
    g.setColour(pitchSlider.findColour(juce::Slider::rotarySliderOutlineColourId));
    for (auto* slider : { &pitchSlider, &formantSlider })
    {
        const auto s = slider->getBounds();
        const float cx = static_cast<float>(s.getX() + s.getWidth() / 2);
        const float cy = static_cast<float>(s.getY() + s.getHeight() / 2);
        g.drawLine(cx - 10.0f, cy, cx + 10.0f, cy, 2.0f);
    }

    // A small triangle beside the formant thumb, pointing right.
    const double proportion = formantSlider.valueToProportionOfLength(formantSlider.getValue());
    const auto f = formantSlider.getBounds();
    const float x = static_cast<float>(f.getX() + f.getWidth() * 0.8);
    const float y = static_cast<float>(f.getY() + 12 + sliderLength * (1.0 - proportion));
    juce::Path marker;
    for (int corner = 0; corner < 3; ++corner)
    {
        const float angle = juce::MathConstants<float>::twoPi * static_cast<float>(corner) / 3.0f;
        const juce::Point<float> point(x + 4.0f * std::cos(angle), y + 4.0f * std::sin(angle));
        if (corner == 0)
            marker.startNewSubPath(point);
        else
            marker.lineTo(point);
    }
    marker.closeSubPath();
    g.setColour(pitchSlider.findColour(juce::Slider::thumbColourId));
    g.fillPath(marker);
}

void SliderManager::mouseDown(const juce::MouseEvent& event)
{
    const bool left = event.mods.isLeftButtonDown();
    boxOpenedByPress = nullptr;

    // A press on either label switches both boxes between percent and cents,
    // but never under an open box's typing.
    if (left && pitchValueBox.isReadOnly() && formantValueBox.isReadOnly()
        && (pitchLabel.isMouseButtonDown(true) || formantLabel.isMouseButtonDown(true)))
    {
        valueText = showPercent ? std::function<juce::String(float)>(centsText) : std::function<juce::String(float)>(percentText);
        showPercent = ! showPercent;
        pitchValueBox.setText(valueText(static_cast<float>(pitchSlider.getValue())), true);
        formantValueBox.setText(valueText(static_cast<float>(formantSlider.getValue())), true);
    }

    pressValueBox(pitchValueBox, pitchSlider, left);
    pressValueBox(formantValueBox, formantSlider, left);

    if (left && gainValueBox.isMouseButtonDown(true))
    {
        if (gainValueBox.isReadOnly())
        {
            const float gain = processor.parameters.getRawParameterValue(juce::String(gainSpec.id))->load();
            // The knob moves in tenths, but the parameter keeps a float that may
            // lie just below the tenth (12.3 dB reads 12.299999): let that stand
            // for the tenth itself before cutting the rest off.
            const float shown = std::floor(10.0f * gain + 1.0e-3f) / 10.0f;
            openValueBox(gainValueBox, streamText(static_cast<double>(shown)));
        }
    }
    else if (! gainValueBox.isReadOnly())
    {
        commitGainText(gainValueBox, gainSlider);
        gainValueBox.setReadOnly(true);
    }
}

void SliderManager::pressValueBox(juce::TextEditor& box, juce::Slider& slider, bool left)
{
    if (left && box.isMouseButtonDown(true))
    {
        // Opening shows the slider's value bare; in an open box the press
        // places the caret.
        if (box.isReadOnly())
        {
            const float value = static_cast<float>(slider.getValue());
            const float shown = showPercent ? normalisedToPercent(value) : ratioToCents(value);
            openValueBox(box, juce::String(truncateToInt(shown)));
        }
    }
    else if (! box.isReadOnly())
    {
        commitRatioText(showPercent, box, slider);
        box.setReadOnly(true);
    }
}

void SliderManager::openValueBox(juce::TextEditor& box, const juce::String& text)
{
    box.setText(text, true);
    box.setReadOnly(false);
    box.grabKeyboardFocus();
    box.selectAll();
    boxOpenedByPress = &box;
}

// The box's own handling of the press that opened it would drop the
// selection for a caret where the button went down.
void SliderManager::mouseDrag(const juce::MouseEvent&)
{
    if (boxOpenedByPress != nullptr && ! boxOpenedByPress->isReadOnly())
        boxOpenedByPress->selectAll();
}

void SliderManager::mouseUp(const juce::MouseEvent&)
{
    if (boxOpenedByPress != nullptr && ! boxOpenedByPress->isReadOnly())
        boxOpenedByPress->selectAll();
    boxOpenedByPress = nullptr;
}

void SliderManager::textEditorReturnKeyPressed(juce::TextEditor&)
{
    if (! pitchValueBox.isReadOnly())
    {
        commitRatioText(showPercent, pitchValueBox, pitchSlider);
        pitchValueBox.setReadOnly(true);
    }
    if (! formantValueBox.isReadOnly())
    {
        commitRatioText(showPercent, formantValueBox, formantSlider);
        formantValueBox.setReadOnly(true);
    }
    if (! gainValueBox.isReadOnly())
    {
        commitGainText(gainValueBox, gainSlider);
        gainValueBox.setReadOnly(true);
    }
}

void SliderManager::commitRatioText(bool percent, juce::TextEditor& box, juce::Slider& slider)
{
    const int typed = readLeadingInteger(box.getText());
    const float ratio = percent ? static_cast<float>(typed) / 100.0f : std::exp2(static_cast<float>(typed) / 1200.0f);
    const auto text = percent ? percentText : centsText;
    const juce::String wanted = juce::String(typed) + (percent ? "%" : "cent");
    slider.setValue(stepReadingAs(slider, ratioToNormalised(ratio), wanted, text), juce::sendNotificationAsync);
    // The thumb is there already; its listeners hear of it later. A number
    // out of range shows as the limit it was clamped to.
    box.setText(text(static_cast<float>(slider.getValue())), true);
}

void SliderManager::commitGainText(juce::TextEditor& box, juce::Slider& slider)
{
    const float typed = narrowToFloat(readLeadingDecimal(box.getText()));
    if (std::isnan(typed))
    {
        // Nothing to take over: the box shows the knob again.
        box.setText(formatDecibels(static_cast<float>(slider.getValue())), true);
        return;
    }
    box.setText(streamText(static_cast<double>(typed)) + "dB", true);
    slider.setValue(juce::jlimit(gainSpec.minimum, gainSpec.maximum, typed), juce::sendNotificationAsync);
}

void SliderManager::sliderValueChanged(juce::Slider* slider)
{
    if (! attached)
        return;
    if (slider == &gainSlider)
    {
        const float gain = static_cast<float>(gainSlider.getValue());
        processor.gainDecibels.store(gain, std::memory_order_relaxed);
        gainValueBox.setText(formatDecibels(gain), true);
    }
    else if (slider == &pitchSlider)
    {
        const float value = static_cast<float>(pitchSlider.getValue());
        if (auto* engine = processor.engine.get())
        {
            const float ratio = normalisedToRatio(value);
            const float current = engine->pitchFactor.load(std::memory_order_relaxed);
            if (ratio != current || std::isnan(ratio) || std::isnan(current))
            {
                engine->pitchFactor.store(ratio, std::memory_order_relaxed);
                engine->shifter.pitchRatio.store(ratio / engine->formantFactor.load(std::memory_order_relaxed),
                                                 std::memory_order_relaxed);
            }
        }
        if (pitchValueBox.isReadOnly())
            pitchValueBox.setText(valueText(value), true);
    }
    else if (slider == &formantSlider)
    {
        if (formantValueBox.isReadOnly())
            formantValueBox.setText(valueText(static_cast<float>(formantSlider.getValue())), true);
        if (processor.waveShaper != nullptr)
            moveCurveWithFormant();
    }
}

void SliderManager::moveCurveWithFormant()
{
    auto& shaper = *processor.waveShaper;
    auto& curve = shaper.getPImpl();
    const double proportion = formantSlider.valueToProportionOfLength(formantSlider.getValue());

    float asked = 0.0f;
    float move = 0.0f;
    {
        // One lock for reading, limiting and moving, so that neither the audio
        // thread nor the table worker evaluates a half-moved curve.
        std::lock_guard<std::mutex> lock(curve.mutex);
        const auto& nodes = curve.nodes;
        const float y0 = nodes.empty() ? 0.0f : nodes.front()->point.y;
        asked = (1.0f - y0) - static_cast<float>(proportion);
        if (asked == 0.0f)
            return;

        // No node, movable or not, may leave 0..1.
        move = asked;
        for (const auto& node : nodes)
        {
            const float y = node->point.y;
            if (move < 0.0f && -move > y)
                move = -y;
            if (move > 0.0f)
                move = std::min(move, 1.0f - y);
        }
        for (auto& node : nodes)
            if (node->point.v)
                node->point.y = juce::jlimit(0.0f, 1.0f, node->point.y + move); // rounding may overshoot
    }

    // Limited: the slider shows where node 0 went; the parameter keeps the
    // value asked for.
    if (move != asked)
        showFormantSilently(formantSlider.proportionOfLengthToValue(proportion + static_cast<double>(asked - move)));
    shaper.update();
}
