#pragma once

#include "editor/FormantShaping.h"
#include "editor/MiniAnalyzer.h"
#include "editor/PitchLine.h"
#include "editor/SliderManager.h"
#include "editor/WindowManager.h"

#include <juce_audio_processors/juce_audio_processors.h>

class OrvendaleAudioProcessor;

// The plug-in's editor, 640 x 480: the slider column on the left, the
// formant-shaping curve and the mini analyzer on the right, the window
// buttons under the sliders, and the pitch line over the curve and the
// analyzer. Every 16 ms the pitch line follows the engine.
class OrvendaleAudioProcessorEditor : public juce::AudioProcessorEditor, public juce::Timer
{
public:
    explicit OrvendaleAudioProcessorEditor(OrvendaleAudioProcessor& processor);
    ~OrvendaleAudioProcessorEditor() override;

    void paint(juce::Graphics& g) override;
    void resized() override;

    static constexpr const char* versionText = "0.2.1";

    OrvendaleAudioProcessor& processor;
    SliderManager sliderManager;
    WindowManager windowManager;
    FormantShaping formantShaping;
    MiniAnalyzer miniAnalyzer;
    PitchLine pitchLine;
    juce::Label versionLabel { "version_lavel", juce::String("v") + versionText };

    void timerCallback() override;

private:
    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR(OrvendaleAudioProcessorEditor)
};
