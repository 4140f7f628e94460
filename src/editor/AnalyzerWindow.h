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

        // x of the f0 line in a content of the given width; false for an f0
        // that has no place on the axis (0, negative, not a number).
        static bool f0LineX(float f0, FrequencyRange logFrequencyRange, int width, float& x);

        // Every analyzer tick: feeds the analyzer and, when the f0 line moved,
        // repaints its old and new columns only.
        void followEngine();

        OrvendaleAudioProcessor& processor;
        std::unique_ptr<Analyzer> analyzer;

    private:
        void pushSamples();
        bool currentF0LineX(float& x) const;

        // Where the ticks put the line; paint draws it there, so that what
        // is drawn matches what was repainted. Before the first tick paint
        // reads the engine itself.
        bool following = false;
        bool lineShown = false;
        float lineX = 0.0f;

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
