#pragma once

#include "editor/Analyzer.h"

#include <juce_gui_basics/juce_gui_basics.h>

#include <functional>
#include <memory>

class OrvendaleAudioProcessor;

// The large spectrum view, a top-level window "Analyzer": 50..5000 Hz and
// -100..0 dB, with the engine's f0 as a line behind the spectrum. It never
// closes itself: its close button calls the opener's action, which deletes it.
class AnalyzerWindow : public juce::DocumentWindow
{
public:
    class ContentComponent : public juce::Component
    {
    public:
        explicit ContentComponent(OrvendaleAudioProcessor& processor);
        ~ContentComponent() override;

        void paint(juce::Graphics& g) override;
        void resized() override;
        void parentHierarchyChanged() override;

        // x of the f0 line in a content of the given width; false for an f0
        // that has no place on the axis (0, negative, not a number).
        static bool f0LineX(float f0, FrequencyRange logFrequencyRange, int width, float& x);

        // Every analyzer tick: feeds the analyzer and moves the f0 line, which
        // the analyzer draws behind its spectrum.
        void followEngine();

        OrvendaleAudioProcessor& processor;
        std::unique_ptr<Analyzer> analyzer;

    private:
        void pushSamples();
        void updateF0Line();
        bool currentF0LineX(float& x) const;

        JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR(ContentComponent)
    };

    AnalyzerWindow(OrvendaleAudioProcessor& processor, std::function<void()> closeCallback);
    ~AnalyzerWindow() override;

    void closeButtonPressed() override;

    OrvendaleAudioProcessor& processor;
    std::unique_ptr<ContentComponent> content;
    std::function<void()> closeCallback;

private:
    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR(AnalyzerWindow)
};
