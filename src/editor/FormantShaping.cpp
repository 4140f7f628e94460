#include "editor/FormantShaping.h"

#include "editor/SliderManager.h"

#include <algorithm>

FormantShaping::FormantShaping(OrvendaleAudioProcessor& p, SliderManager* sliders) : processor(p), sliderManager(sliders)
{
    label.setFont(juce::Font(16.0f));
    label.setJustificationType(juce::Justification::centredLeft);
    label.setColour(juce::Label::textColourId, juce::Colours::white);
    addAndMakeVisible(label);

    processor.listeners.push_back(this);
}

FormantShaping::~FormantShaping()
{
    auto& listeners = processor.listeners;
    const auto it = std::find(listeners.begin(), listeners.end(), this);
    if (it != listeners.end())
        listeners.erase(it);
}

void FormantShaping::paint(juce::Graphics&) {}

void FormantShaping::resized() { label.setBounds(16, 0, 200, 20); }

void FormantShaping::beforeEngineRebuild() {}

void FormantShaping::afterEngineRebuild() { resized(); }

void FormantShaping::curveChanged() {}

void FormantShaping::curveEdited()
{
    if (processor.waveShaper == nullptr || sliderManager == nullptr)
        return;
    const float y0 = processor.waveShaper->getPoint(0).y;
    auto& slider = sliderManager->formantSlider;
    slider.setValue(slider.proportionOfLengthToValue(1.0 - static_cast<double>(y0)), juce::dontSendNotification);
}

bool FormantShaping::isEditing() { return false; }
