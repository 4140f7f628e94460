#include "editor/MiniAnalyzer.h"

#include "editor/CustomAnalyzerDrawer.h"
#include "params/ParameterTable.h"
#include "processor/EngineSettings.h"

#include <algorithm>
#include <cmath>

MiniAnalyzer::MiniAnalyzer(OrvendaleAudioProcessor& p) : processor(p)
{
    createAnalyzer();
    processor.listeners.push_back(this);
    startTimer(16);
}

MiniAnalyzer::~MiniAnalyzer()
{
    stopTimer();
    auto& listeners = processor.listeners;
    const auto entry = std::find(listeners.begin(), listeners.end(), this);
    if (entry != listeners.end())
        listeners.erase(entry);
    removeAnalyzer();
}

FrequencyRange MiniAnalyzer::displayRange(float low, float high)
{
    const float logLow = std::log10(low);
    const float logHigh = std::log10(std::max(high, low));
    const float span = std::max(logHigh, logLow) - logLow;
    const float displayLow = std::pow(10.0f, logLow - 0.213f * span);
    const float displayHigh = std::max(std::pow(10.0f, logLow + 1.213f * span), displayLow);
    return { displayLow, displayHigh };
}

void MiniAnalyzer::createAnalyzer()
{
    removeAnalyzer();

    // Read as the engine reads them (clamped into range, the default for a
    // value that is no number), so the axis matches the engine's search range.
    const float low = readSetting(processor.invisibleValueTree, detectionHzLowTreeSpec);
    const float high = readSetting(processor.invisibleValueTree, detectionHzHighTreeSpec);
    const int rate = analyzerSampleRate(processor.getSampleRate());
    const int octave = sampleRateOctave(rate);
    const int windowOrder = std::min(octave + 10, 14);
    const int fftOrder = std::min(windowOrder + 2, 14);

    analyzer = std::make_unique<Analyzer>(windowOrder, fftOrder, displayRange(low, high), rate);
    addAndMakeVisible(*analyzer);
    analyzer->startTimer(16);
    // Looked up at every paint: the fade follows the look-and-feel without a rebuild.
    analyzer->setColourFunction(
        [this](float) { return getLookAndFeel().findColour(juce::ResizableWindow::backgroundColourId); });
    analyzer->setDrawer(std::make_unique<CustomAnalyzerDrawer>(0.3f));
    analyzer->background = [this] { return getLookAndFeel().findColour(juce::ResizableWindow::backgroundColourId); };
    parentHierarchyChanged();
    analyzer->setBounds(getLocalBounds());
}

void MiniAnalyzer::removeAnalyzer()
{
    if (analyzer == nullptr)
        return;
    removeChildComponent(analyzer.get());
    analyzer.reset();
}

void MiniAnalyzer::beforeEngineRebuild() { removeAnalyzer(); }

void MiniAnalyzer::afterEngineRebuild() { createAnalyzer(); }

// Inside the editor the view paints the editor's background under its line
// itself, so the editor need not paint there first; alone it is transparent.
void MiniAnalyzer::parentHierarchyChanged()
{
    if (analyzer != nullptr)
        analyzer->setOpaque(getParentComponent() != nullptr);
}

void MiniAnalyzer::resized()
{
    if (analyzer != nullptr)
        analyzer->setBounds(getLocalBounds());
}

void MiniAnalyzer::timerCallback()
{
    if (analyzer == nullptr || (isTimerRunning() && pauseWhileHidden(*this, *this)))
        return;
    const auto& buffer = processor.getAnalyzerBuffer();
    if (buffer != nullptr)
        analyzer->pushSamples(*buffer, static_cast<int>(std::min<size_t>(buffer->size, 1 << 30)));
}
