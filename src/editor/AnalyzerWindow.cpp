#include "editor/AnalyzerWindow.h"

#include "dsp/VoiceEngine.h"
#include "processor/EngineSettings.h"
#include "processor/OrvendaleAudioProcessor.h"

#include <algorithm>
#include <cmath>

AnalyzerWindow::AnalyzerWindow(OrvendaleAudioProcessor& p, std::function<void()> callback)
    : juce::DocumentWindow("Analyzer",
                           juce::LookAndFeel::getDefaultLookAndFeel().findColour(
                               juce::ResizableWindow::backgroundColourId),
                           juce::DocumentWindow::closeButton,
                           true),
      processor(p)
{
    setResizable(false, false);
    content = std::make_unique<ContentComponent>(p);
    closeCallback = std::move(callback);

    setSize(640, 480);
    setVisible(true);
    content->setBounds(0, 0, getWidth(), getHeight());
    setContentNonOwned(content.get(), true);
}

AnalyzerWindow::~AnalyzerWindow()
{
    closeCallback = nullptr;
    // Non-owned: the window's content slot lets go without deleting it.
    clearContentComponent();
    content.reset();
}

void AnalyzerWindow::closeButtonPressed()
{
    if (!closeCallback)
        return;
    // The action deletes this window and the stored copy with it; it runs
    // from a copy on the stack, and nothing of the window is touched after.
    const auto callback = closeCallback;
    callback();
}

AnalyzerWindow::ContentComponent::ContentComponent(OrvendaleAudioProcessor& p) : processor(p)
{
    const int rate = analyzerSampleRate(processor.getSampleRate());
    const int octave = sampleRateOctave(rate);
    const int windowOrder = std::min(octave + 11, 14);
    const int fftOrder = std::min(windowOrder + 2, 14);

    analyzer = std::make_unique<Analyzer>(windowOrder, fftOrder, FrequencyRange { 50.0f, 5000.0f }, rate);
    analyzer->startTimer(16);
    analyzer->setDecibelRange({ -100.0f, 0.0f });
    analyzer->beforeTick = [this] { followEngine(); };
    analyzer->background = [this] {
        const auto* window = findParentComponentOfClass<juce::ResizableWindow>();
        return window != nullptr ? window->getBackgroundColour()
                                 : getLookAndFeel().findColour(juce::ResizableWindow::backgroundColourId);
    };
    addAndMakeVisible(*analyzer);
}

AnalyzerWindow::ContentComponent::~ContentComponent() { analyzer.reset(); }

// On a window the view paints the window's background under its line
// itself, so nothing under it paints; alone it is transparent.
void AnalyzerWindow::ContentComponent::parentHierarchyChanged()
{
    analyzer->setOpaque(findParentComponentOfClass<juce::ResizableWindow>() != nullptr);
}

void AnalyzerWindow::ContentComponent::resized()
{
    analyzer->setBounds(getLocalBounds());
    updateF0Line();
}

bool AnalyzerWindow::ContentComponent::f0LineX(float f0, FrequencyRange logFrequencyRange, int width, float& x)
{
    const float position = (std::log10(f0) - logFrequencyRange.low)
                           / (logFrequencyRange.high - logFrequencyRange.low) * static_cast<float>(width);
    if (!std::isfinite(position))
        return false;
    // Outside the visible area a line stays outside; keep what reaches the
    // rasteriser within a few pixels of the edges.
    const float margin = 4.0f;
    x = std::clamp(position, -margin, static_cast<float>(width) + margin);
    return true;
}

bool AnalyzerWindow::ContentComponent::currentF0LineX(float& x) const
{
    auto* engine = processor.engine.get();
    return engine != nullptr
           && f0LineX(engine->f0.load(std::memory_order_relaxed), analyzer->logFrequencyRange, getWidth(), x);
}

void AnalyzerWindow::ContentComponent::pushSamples()
{
    const auto& buffer = processor.getAnalyzerBuffer();
    if (buffer != nullptr)
        analyzer->pushSamples(*buffer, static_cast<int>(std::min<size_t>(buffer->size, 1 << 30)));
}

void AnalyzerWindow::ContentComponent::followEngine()
{
    pushSamples();
    updateF0Line();
}

void AnalyzerWindow::ContentComponent::updateF0Line()
{
    float x = 0.0f;
    const bool shown = currentF0LineX(x);
    analyzer->setMarker(shown, x, getLookAndFeel().findColour(juce::Slider::thumbColourId));
}

void AnalyzerWindow::ContentComponent::paint(juce::Graphics&) { pushSamples(); }
