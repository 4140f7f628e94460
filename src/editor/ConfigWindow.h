#pragma once

#include "editor/ParameterSliderLookAndFeel.h"
#include "editor/ValueTreeAttachments.h"
#include "params/ParameterTable.h"

#include <juce_gui_basics/juce_gui_basics.h>

#include <functional>
#include <memory>

class OrvendaleAudioProcessor;

// Edits the six engine settings of the processor's settings tree. Each row
// writes its setting into the tree at once; the engine takes them up when it
// is rebuilt, which the opener does from the close action. The window never
// closes itself.
class ConfigWindow : public juce::DocumentWindow
{
public:
    class ContentComponent;

    ConfigWindow(OrvendaleAudioProcessor& processor, std::function<void()> closeAction);
    ~ConfigWindow() override;

    // Calls the close action, which may delete this window.
    void closeButtonPressed() override;

    std::unique_ptr<ContentComponent> content;
    std::function<void()> closeCallback;

private:
    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR(ConfigWindow)
};

class ConfigWindow::ContentComponent : public juce::Component
{
public:
    // A right-aligned label and a control beside it.
    template <typename Control>
    class ParameterLine : public juce::Component
    {
    public:
        ParameterLine(const juce::String& text, float ratio);
        ~ParameterLine() override = default;
        void resized() override;

        juce::Label label;
        std::unique_ptr<Control> control;
        float labelRatio;
    };

    // A row whose control shows a live level: every 16 ms, while its window
    // can be seen, the part of the track that the level's bar left or
    // reached is repainted, and nothing when the bar stands still.
    class TimerParameterLine : public ParameterLine<juce::Slider>, private juce::Timer
    {
    public:
        using ParameterLine<juce::Slider>::ParameterLine;
        ~TimerParameterLine() override;
        void startRepainting();

    private:
        void timerCallback() override;

        bool barShown = false;
        float barLevel = 0.0f;
        bool barReachesThumb = false;
    };

    explicit ContentComponent(OrvendaleAudioProcessor& processor);
    ~ContentComponent() override;
    void resized() override;

    // The detector's input level over -100..0 dB; 0 without an engine or for
    // a level outside that range.
    float inputLevelProportion() const;
    // The detector's peak count over the threshold's 0..100; 0 without an engine.
    float peakCountProportion() const;

    // The rows' value texts.
    static juce::String qualityText(double value);
    static juce::String hertzText(double value);
    static juce::String decibelText(double value);
    static juce::String countText(double value);

    OrvendaleAudioProcessor& processor;
    std::unique_ptr<ParameterSliderLookAndFeel> inputLevelLook;
    std::unique_ptr<ParameterSliderLookAndFeel> peakCountLook;
    ParameterLine<juce::ToggleButton> lowLatencyLine;
    ParameterLine<juce::Slider> qualityLine;
    ParameterLine<juce::Slider> minF0Line;
    ParameterLine<juce::Slider> maxF0Line;
    TimerParameterLine noiseGateLine;
    TimerParameterLine zerocrossLine;
    // Declared last so they go first, while their controls still exist.
    std::unique_ptr<ValueTreeButtonAttachment> lowLatencyAttachment;
    std::unique_ptr<ValueTreeSliderAttachment> qualityAttachment;
    std::unique_ptr<ValueTreeSliderAttachment> minF0Attachment;
    std::unique_ptr<ValueTreeSliderAttachment> maxF0Attachment;
    std::unique_ptr<ValueTreeSliderAttachment> noiseGateAttachment;
    std::unique_ptr<ValueTreeSliderAttachment> zerocrossAttachment;

private:
    template <typename T>
    void attachSlider(ParameterLine<juce::Slider>& line, std::unique_ptr<ValueTreeSliderAttachment>& attachment,
                      const TreeParameterSpec<T>& setting, double interval,
                      std::function<juce::String(double)> text);

    JUCE_DECLARE_NON_COPYABLE(ContentComponent)
};
