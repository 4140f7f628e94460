/*
 * Shows a window of six setting rows, a toggle and five sliders, each tied by an attachment object
 * to a child of the processor's invisibleValueTree. Two of the sliders also carry a live bar: a
 * look-and-feel asks a callback for a proportion from 0 to 1, which is computed from atomics in
 * the engine's detector. A timer in those rows repaints the slider only where the bar has changed.
 * Closing is left to the opener's action, which destroys the window.
 */
#include "editor/ConfigWindow.h"

#include "dsp/VoiceEngine.h"
#include "editor/Analyzer.h"
#include "params/ParameterTable.h"
#include "params/StateValueConversion.h"
#include "processor/OrvendaleAudioProcessor.h"

#include <cmath>

namespace
{
constexpr float labelRatio = 0.3f;
constexpr int rowHeight = 30, margin = 10;
// About 60 ticks a second, enough for a bar that seems to move smoothly.
constexpr int repaintIntervalMs = 16;
} // namespace

ConfigWindow::ConfigWindow(OrvendaleAudioProcessor& processor, std::function<void()> closeAction)
    : juce::DocumentWindow("Config",
                           juce::LookAndFeel::getDefaultLookAndFeel().findColour(juce::ResizableWindow::backgroundColourId),
                           juce::DocumentWindow::closeButton, true)
{
    setResizable(false, false);
    content = std::make_unique<ContentComponent>(processor);
    closeCallback = std::move(closeAction);

    // The content needs its size before it is handed over, because the true passed with it makes
    // the window fit itself around the content.
    content->setSize(500, 200);
    setContentNonOwned(content.get(), true);
    setVisible(true);
}

ConfigWindow::~ConfigWindow()
{
    closeCallback = nullptr;
    // The window holds only a plain pointer to the content, so it has to let go before the content
    // is deleted.
    clearContentComponent();
    content.reset();
}

void ConfigWindow::closeButtonPressed()
{
    // The action deletes this window, its own copy with it: call a copy, and
    // touch nothing of the window afterwards.
    if (const auto action = closeCallback)
        action();
}

template <typename Control>
ConfigWindow::ContentComponent::ParameterLine<Control>::ParameterLine(const juce::String& text, float ratio)
    : label({}, text), labelRatio(ratio)
{
    label.setJustificationType(juce::Justification::centredRight);
    addAndMakeVisible(label);
}

template <typename Control>
void ConfigWindow::ContentComponent::ParameterLine<Control>::resized()
{
    // A width times the fixed 0..1 ratio: finite and within the width.
    const int labelWidth = juce::jmax(0, static_cast<int>(static_cast<float>(getWidth()) * labelRatio));
    label.setBounds(0, 0, labelWidth, getHeight());
    // A row is built without its control, so a layout before the control arrives places only the
    // label. In a row 490 wide the label takes 147 pixels and the control the remaining 343.
    if (control != nullptr)
        control->setBounds(labelWidth, 0, juce::jmax(0, getWidth() - labelWidth), getHeight());
}

ConfigWindow::ContentComponent::TimerParameterLine::~TimerParameterLine()
{
    // No tick may arrive once the row's parts start to be destroyed.
    stopTimer();
}

void ConfigWindow::ContentComponent::TimerParameterLine::startRepainting()
{
    startTimer(repaintIntervalMs);
}

// Compares the current level with the last one painted and repaints as little as possible. A
// control with any other look-and-feel has no bar, so the tick ends there.
void ConfigWindow::ContentComponent::TimerParameterLine::timerCallback()
{
    auto* look = control != nullptr ? dynamic_cast<ParameterSliderLookAndFeel*>(&control->getLookAndFeel()) : nullptr;
    if (look == nullptr || pauseWhileHidden(*this, *this) || ! isShownOnScreen(*this))
        return;
    // Read once per tick: the engine may change the value at any time, and the comparison, the
    // repaint area and the remembered state must agree on it.
    const float level = look->readLevel();
    // True when the bar extends to the thumb or past it, for example a thumb at 0.5 with a level
    // of 0.6. A change here alters the bar's colour.
    const bool reaches = control->valueToProportionOfLength(control->getValue()) <= (double) level;
    if (barShown && level == barLevel && reaches == barReachesThumb)
        return;
    // A new colour repaints the whole bar; a longer or shorter one only the
    // part between its old and its new end.
    auto area = ParameterSliderLookAndFeel::levelBarArea(*control, juce::jmax(level, barShown ? barLevel : 1.0f));
    // With the colour unchanged, a move from 0.4 to 0.6 repaints from one bar height left of the
    // 0.4 end up to the 0.6 end.
    if (barShown && reaches == barReachesThumb)
    {
        const auto shorter = ParameterSliderLookAndFeel::levelBarArea(*control, juce::jmin(level, barLevel));
        area = area.withLeft(juce::jmax(area.getX(), shorter.getRight() - shorter.getHeight()));
    }
    control->repaint(area);
    // Remembered only together with a repaint, so the next tick compares against what was last
    // requested. Until the first one, barShown is false and the area spans the full bar.
    barShown = true;
    barLevel = level;
    barReachesThumb = reaches;
}

ConfigWindow::ContentComponent::ContentComponent(OrvendaleAudioProcessor& owner)
    : processor(owner),
      lowLatencyLine("Low Latency Mode:", labelRatio),
      qualityLine("Quality:", labelRatio),
      minF0Line("Min F0 Hz:", labelRatio),
      maxF0Line("Max F0 Hz:", labelRatio),
      noiseGateLine("NoiseGate:", labelRatio),
      zerocrossLine("RORARIVE Threshold:", labelRatio)
{
    auto& settings = processor.invisibleValueTree;

    lowLatencyLine.control = std::make_unique<juce::ToggleButton>();
    lowLatencyAttachment = std::make_unique<ValueTreeButtonAttachment>(
        settings.getChildWithName(lowLatencyModeTreeSpec.id), param, lowLatencyLine.control.get());
    lowLatencyLine.addAndMakeVisible(*lowLatencyLine.control);
    addAndMakeVisible(lowLatencyLine);

    attachSlider(qualityLine, qualityAttachment, newQualityTreeSpec, 1.0, qualityText);
    attachSlider(minF0Line, minF0Attachment, detectionHzLowTreeSpec, 1.0, hertzText);
    attachSlider(maxF0Line, maxF0Attachment, detectionHzHighTreeSpec, 1.0, hertzText);
    attachSlider(noiseGateLine, noiseGateAttachment, noisegateThresholdTreeSpec, 0.1, decibelText);
    attachSlider(zerocrossLine, zerocrossAttachment, zerocrossThresholdTreeSpec, 1.0, countText);

    const auto barColour = getLookAndFeel().findColour(juce::Slider::thumbColourId);

    inputLevelLook = std::make_unique<ParameterSliderLookAndFeel>([this] { return inputLevelProportion(); }, barColour);
    // The slider keeps only a reference to the look, so the look has to outlive it.
    noiseGateLine.control->setLookAndFeel(inputLevelLook.get());
    noiseGateLine.startRepainting();

    peakCountLook = std::make_unique<ParameterSliderLookAndFeel>([this] { return peakCountProportion(); }, barColour);
    zerocrossLine.control->setLookAndFeel(peakCountLook.get());
    zerocrossLine.startRepainting();
}

// Declaration order: the attachments go first, then the rows with their
// controls, then the looks that no control uses any more.
ConfigWindow::ContentComponent::~ContentComponent() = default;

template <typename T>
void ConfigWindow::ContentComponent::attachSlider(ParameterLine<juce::Slider>& line,
                                                  std::unique_ptr<ValueTreeSliderAttachment>& attachment,
                                                  const TreeParameterSpec<T>& setting, double interval,
                                                  std::function<juce::String(double)> text)
{
    const T minimum = setting.minimum;
    const T maximum = setting.maximum;
    auto slider = std::make_unique<juce::Slider>();
    slider->setSliderStyle(juce::Slider::LinearHorizontal);
    slider->setTextBoxStyle(juce::Slider::TextBoxRight, false, 60, 25);
    // A maximum below the minimum collapses to an empty range instead of an inverted one. The
    // range is set before the attachment exists, so a value the attachment sets is already held
    // within it.
    slider->setRange(static_cast<double>(minimum), static_cast<double>(juce::jmax(maximum, minimum)), interval);
    slider->setNumDecimalPlacesToDisplay(0);
    slider->textFromValueFunction = std::move(text);
    slider->updateText();

    attachment = std::make_unique<ValueTreeSliderAttachment>(processor.invisibleValueTree.getChildWithName(setting.id),
                                                             param, slider.get());
    // Moving the pointer leaves the slider at the same address, so the one given to the attachment
    // stays valid.
    line.control = std::move(slider);
    line.addAndMakeVisible(*line.control);
    addAndMakeVisible(line);
}

void ConfigWindow::ContentComponent::resized()
{
    const int width = getWidth();
    const int height = getHeight();
    const int rowWidth = width - juce::jmin(width, margin);
    int y = juce::jmin(height, margin);
    // At a height of 200 the rows start at 10, 40, 70, 100, 130 and 160. In a lower content y
    // stops at the bottom edge, and the remaining rows all start there, out of view.
    for (auto* row : std::initializer_list<juce::Component*> { &lowLatencyLine, &qualityLine, &minF0Line, &maxF0Line,
                                                               &noiseGateLine, &zerocrossLine })
    {
        row->setBounds(0, y, rowWidth, rowHeight);
        y += juce::jmin(rowHeight, height - y);
    }
}

float ConfigWindow::ContentComponent::inputLevelProportion() const
{
    if (processor.engine == nullptr)
        return 0.0f;
    const float level = processor.engine->detector.levelDecibels.load(std::memory_order_relaxed);
    // Maps -100..0 dB to 0..1: -40 dB gives 0.6, while -120 dB gives -0.2 and so no bar.
    const float proportion = 1.0f - level / -100.0f;
    // Also false for NaN: no bar for an undefined level, none above 0 dB.
    return proportion >= 0.0f && proportion <= 1.0f ? proportion : 0.0f;
}

float ConfigWindow::ContentComponent::peakCountProportion() const
{
    if (processor.engine == nullptr)
        return 0.0f;
    const int minimum = zerocrossThresholdTreeSpec.minimum;
    const int maximum = zerocrossThresholdTreeSpec.maximum;
    const int count = processor.engine->detector.peakCount.load(std::memory_order_relaxed);
    // Limiting the count first keeps the result within 0..1. The division relies on the maximum
    // being above the minimum.
    return static_cast<float>(juce::jlimit(minimum, maximum, count) - minimum) / static_cast<float>(maximum - minimum);
}

juce::String ConfigWindow::ContentComponent::qualityText(double value)
{
    // The stored texts for 0..5, "42" for anything else.
    if (std::isfinite(value))
    {
        // A fraction is dropped, so 3.9 shows the text for 3. NaN has to be ruled out beforehand,
        // since it would truncate to 0 and pass for a real level.
        const int level = truncateToInt(value);
        if (level >= newQualityTreeSpec.minimum && level <= newQualityTreeSpec.maximum)
            return toQualityText(static_cast<float>(level), 0);
    }
    return "42";
}

juce::String ConfigWindow::ContentComponent::hertzText(double value)
{
    return countText(value) + "Hz";
}

juce::String ConfigWindow::ContentComponent::decibelText(double value)
{
    return juce::String(formatDecibels(narrowToFloat(value)));
}

juce::String ConfigWindow::ContentComponent::countText(double value)
{
    // Truncated toward zero; saturated beyond the int range, 0 for NaN.
    return juce::String(truncateToInt(value));
}
