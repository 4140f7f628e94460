#pragma once

#include "auxkit/WaveEditor.h"
#include "auxkit/WaveEditorPaintMethod.h"
#include "auxkit/WaveShaper.h"
#include "processor/OrvendaleAudioProcessor.h"

#include <juce_gui_basics/juce_gui_basics.h>

#include <memory>
#include <mutex>

class SliderManager;

// Draws the curve editor's points and curve in the look-and-feel's slider
// colours; the curve fades in from the left edge.
class CustomWaveEditorPaintMethod : public auxkit::WaveEditorPaintMethod
{
public:
    explicit CustomWaveEditorPaintMethod(juce::LookAndFeel& lookAndFeel);
    ~CustomWaveEditorPaintMethod() override;

    void drawPoint(juce::Graphics& g, const juce::Point<float>& centre, bool hovered) override;
    void drawControlPoint(juce::Graphics& g, const juce::Point<float>& centre, bool hovered) override;
    void drawCurve(juce::Graphics& g, const std::vector<juce::Point<float>>& nodePositions,
                   const std::vector<juce::Point<float>>& controlPositions) override;

    juce::LookAndFeel& lookAndFeel;
};

// The editor's upper right-hand panel: the formant-shaping curve under its
// caption. The curve editor is dropped before every engine rebuild and made
// anew after it; the formant slider shows node 0 whenever the curve changes.
class FormantShaping : public juce::Component,
                       public OrvendaleAudioProcessor::ProcessorListener,
                       public auxkit::WaveShaper<float>::Listener
{
public:
    // The library's curve editor with a lock of its own around painting.
    class LocalWaveEditor : public auxkit::WaveEditor<float>
    {
    public:
        explicit LocalWaveEditor(auxkit::WaveShaper<float>& shaper);
        ~LocalWaveEditor() override;

        void paint(juce::Graphics& g) override;

        std::mutex localPaintLock;
    };

    FormantShaping(OrvendaleAudioProcessor& processor, SliderManager* sliderManager);
    ~FormantShaping() override;

    void paint(juce::Graphics& g) override;
    void resized() override;
    void beforeEngineRebuild() override;
    void afterEngineRebuild() override;
    void curveChanged() override;
    void curveEdited() override;
    bool isEditing() override;

    void createWaveEditor();
    void removeWaveEditor();

    OrvendaleAudioProcessor& processor;
    SliderManager* sliderManager;
    juce::Label label { "formant_shaping_label", "Formant Shaping" };
    std::unique_ptr<LocalWaveEditor> waveEditor;

private:
    // The formant slider shows node 0 without telling anybody.
    void showNodeZeroOnSlider();

    JUCE_DECLARE_NON_COPYABLE(FormantShaping)
};
