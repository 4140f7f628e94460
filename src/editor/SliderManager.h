#pragma once

#include <juce_audio_processors/juce_audio_processors.h>

#include <functional>
#include <memory>

class OrvendaleAudioProcessor;
template <typename T>
struct ParameterSpec;

// The editor's left-hand column: the pitch and formant sliders with their
// value boxes and the gain knob with its box. Beyond the host parameters each
// slider writes the audio path directly: the gain, the running engine's pitch
// factor, and the formant-shaping curve, whose movable nodes follow the
// formant slider. Message thread only.
class SliderManager : public juce::Component, public juce::Slider::Listener, public juce::TextEditor::Listener
{
public:
    SliderManager(int sliderLength, OrvendaleAudioProcessor& processor);
    ~SliderManager() override;

    void mouseDown(const juce::MouseEvent& event) override;
    void mouseDrag(const juce::MouseEvent& event) override;
    void mouseUp(const juce::MouseEvent& event) override;
    void paint(juce::Graphics& g) override;
    void resized() override;
    void sliderValueChanged(juce::Slider* slider) override;
    void textEditorReturnKeyPressed(juce::TextEditor& editor) override;

    // The texts of the pitch and formant boxes for a normalised value.
    static juce::String percentText(float value);
    static juce::String centsText(float value);
    static float ratioToCents(float value);

    void updateValueLabels();

    // Puts the formant thumb at the value without telling the attachment or
    // this panel, so the `formant` parameter keeps its value; a read-only box
    // follows the thumb.
    void showFormantSilently(double value);

    const int sliderLength;
    OrvendaleAudioProcessor& processor;
    juce::Label gainLabel { "gain_label", "Gain" };
    juce::Slider gainSlider { juce::Slider::RotaryHorizontalVerticalDrag, juce::Slider::NoTextBox };
    juce::TextEditor gainValueBox;
    juce::Label pitchLabel { "pitch_label", "Pitch" };
    juce::Slider pitchSlider { juce::Slider::LinearVertical, juce::Slider::NoTextBox };
    juce::TextEditor pitchValueBox;
    juce::Label formantLabel { "formant_label", "Formant" };
    juce::Slider formantSlider { juce::Slider::LinearVertical, juce::Slider::NoTextBox };
    juce::TextEditor formantValueBox;
    std::unique_ptr<juce::AudioProcessorValueTreeState::SliderAttachment> gainAttachment;
    std::unique_ptr<juce::AudioProcessorValueTreeState::SliderAttachment> pitchAttachment;
    std::unique_ptr<juce::AudioProcessorValueTreeState::SliderAttachment> formantAttachment;
    bool showPercent = true;
    std::function<juce::String(float)> valueText = percentText;

private:
    // The slider bound to its parameter (range from the parameter, the given
    // interval), its label and its value box, all made visible.
    void setUpControl(juce::Slider& slider,
                      const ParameterSpec<float>& spec,
                      std::unique_ptr<juce::AudioProcessorValueTreeState::SliderAttachment>& attachment,
                      double interval,
                      juce::Label& label,
                      juce::TextEditor& box);
    void setUpLabel(juce::Label& label);
    void setUpValueBox(juce::TextEditor& box);
    void pressValueBox(juce::TextEditor& box, juce::Slider& slider, bool left);
    void openValueBox(juce::TextEditor& box, const juce::String& text);
    void commitRatioText(bool percent, juce::TextEditor& box, juce::Slider& slider);
    void commitGainText(juce::TextEditor& box, juce::Slider& slider);
    void moveCurveWithFormant();

    bool attached = false; // false while the attachments make their first update
    // The box that the press in progress opened: its text stays selected
    // until the button is released, so that typing replaces it.
    juce::TextEditor* boxOpenedByPress = nullptr;

    JUCE_DECLARE_NON_COPYABLE(SliderManager)
};
