#pragma once

#include "editor/Analyzer.h"
#include "processor/OrvendaleAudioProcessor.h"

#include <juce_gui_basics/juce_gui_basics.h>

#include <memory>

// The editor's small input spectrum over the f0 search range, widened on
// both sides. Fed from the processor's analyzer buffer every 16 ms; the
// analyzer is rebuilt around every engine rebuild, since the rate and the
// search range may change there. Message thread only.
class MiniAnalyzer : public juce::Component,
                     public OrvendaleAudioProcessor::ProcessorListener,
                     public juce::Timer
{
public:
    explicit MiniAnalyzer(OrvendaleAudioProcessor& processor);
    ~MiniAnalyzer() override;

    void resized() override;
    void parentHierarchyChanged() override;
    void beforeEngineRebuild() override;
    void afterEngineRebuild() override;
    void timerCallback() override;

    // A new analyzer from the current settings and sample rate.
    void createAnalyzer();
    void removeAnalyzer();

    // The displayed axis for an f0 search range: 21.3 % of its span (in
    // decades) below the lowest and above the highest detectable f0.
    static FrequencyRange displayRange(float low, float high);

    OrvendaleAudioProcessor& processor;
    std::unique_ptr<Analyzer> analyzer;

private:
    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR(MiniAnalyzer)
};
