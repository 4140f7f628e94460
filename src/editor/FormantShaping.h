#pragma once

#include "auxkit/WaveShaper.h"
#include "processor/OrvendaleAudioProcessor.h"

#include <juce_gui_basics/juce_gui_basics.h>

class SliderManager;

// The editor's upper right-hand panel: the formant-shaping curve under its
// caption. The formant slider follows node 0 while the user edits the curve.
class FormantShaping : public juce::Component,
                       public OrvendaleAudioProcessor::ProcessorListener,
                       public auxkit::WaveShaper<float>::Listener
{
public:
    FormantShaping(OrvendaleAudioProcessor& processor, SliderManager* sliderManager);
    ~FormantShaping() override;

    void paint(juce::Graphics& g) override;
    void resized() override;
    void beforeEngineRebuild() override;
    void afterEngineRebuild() override;
    void curveChanged() override;
    void curveEdited() override;
    bool isEditing() override;

    OrvendaleAudioProcessor& processor;
    SliderManager* sliderManager;
    juce::Label label { "formant_shaping_label", "Formant Shaping" };

private:
    JUCE_DECLARE_NON_COPYABLE(FormantShaping)
};
