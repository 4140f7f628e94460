// One frame of each spectrum view on a voice at 48 kHz: the feed, the timer
// tick (copy and FFT) and the paint into an image of the view's size, with the
// framework's software renderer as the program uses it. "share" is the CPU
// time of a frame over the 16 ms frame period: the part of one core that the
// view takes at its frame rate.

#include "auxkit/PixelTarget.h"
#include "dsp/VoiceEngine.h"
#include "editor/AnalyzerWindow.h"
#include "editor/MiniAnalyzer.h"
#include "processor/OrvendaleAudioProcessor.h"
#include "support/RepaintRecorder.h"

#include <benchmark/benchmark.h>
#include <juce_gui_basics/juce_gui_basics.h>

#include <algorithm>
#include <chrono>
#include <cmath>
#include <memory>
#include <vector>

namespace
{
constexpr double framePeriod = 0.016;

struct VoicedProcessor
{
    VoicedProcessor()
    {
        processor.setPlayConfigDetails(2, 2, 48000.0, 512);
        processor.prepareToPlay(48000.0, 512);
        std::vector<float> voice(16384);
        double phase = 0.0;
        for (size_t i = 0; i < voice.size(); ++i)
        {
            phase += 200.0 / 48000.0;
            double sample = 0.0;
            for (int k = 1; k * 200 < 8000; ++k)
                sample += std::sin(2.0 * juce::MathConstants<double>::pi * k * phase) / (k * k);
            voice[i] = static_cast<float>(0.3 * sample);
        }
        processor.analyzerRing->write(voice.data(), voice.size());
        processor.engine->f0 = 200.0f;
    }
    OrvendaleAudioProcessor processor;
};

// Frames run back to back on one thread: wall time is CPU time.
struct FrameClock
{
    void stop(benchmark::State& state) const
    {
        const std::chrono::duration<double> elapsed = std::chrono::steady_clock::now() - start;
        if (state.iterations() > 0)
            state.counters["share"] = elapsed.count() / static_cast<double>(state.iterations()) / framePeriod;
    }
    std::chrono::steady_clock::time_point start = std::chrono::steady_clock::now();
};

// The Analyzer window's content on the voice, ticked by hand.
struct WindowContent
{
    WindowContent()
    {
        content.setBounds(0, 0, 640, 480);
        content.analyzer->stopTimer();
    }
    juce::ScopedJuceInitialiser_GUI gui;
    VoicedProcessor voiced;
    AnalyzerWindow::ContentComponent content { voiced.processor };
};

void BM_AnalyzerWindowFrame(benchmark::State& state)
{
    WindowContent window;
    auto& content = window.content;
    juce::Image image(juce::Image::ARGB, 640, 480, true);
    FrameClock clock;
    for (auto _ : state)
    {
        content.analyzer->timerCallback();
        juce::Graphics g(image);
        g.fillAll(juce::Colours::black); // the window's background
        content.paintEntireComponent(g, false);
    }
    clock.stop(state);
}
BENCHMARK(BM_AnalyzerWindowFrame)->Unit(benchmark::kMillisecond);

// A voice that goes on: a slow vibrato and a little noise, no two frames alike.
std::vector<float> livingVoice()
{
    std::vector<float> voice(48000);
    juce::Random random(18);
    double phase = 0.0;
    for (size_t i = 0; i < voice.size(); ++i)
    {
        phase += (200.0 + 20.0 * std::sin(static_cast<double>(i) * 0.0004)) / 48000.0;
        double sample = 0.0;
        for (int k = 1; k * 200 < 8000; ++k)
            sample += std::sin(2.0 * juce::MathConstants<double>::pi * k * phase) / (k * k);
        voice[i] = static_cast<float>(0.3 * sample + 0.01 * (random.nextFloat() - 0.5f));
    }
    return voice;
}

// The same content on a window (not on the desktop), as the program shows
// it: the window's paint and the content's, whole each frame. With a voice,
// each frame first gets 16 ms of it (the fixed voice alone gives the same
// spectrum each frame, which is not redrawn).
void windowFrames(benchmark::State& state, const std::vector<float>& voice)
{
    WindowContent window;
    juce::ResizableWindow frameWindow("Analyzer", juce::Colours::darkgrey, false);
    frameWindow.setContentNonOwned(&window.content, true);
    auto& content = window.content;
    constexpr size_t hop = 768;
    size_t at = 0;
    juce::Image image(juce::Image::ARGB, frameWindow.getWidth(), frameWindow.getHeight(), true);
    FrameClock clock;
    for (auto _ : state)
    {
        if (voice.size() > hop)
        {
            window.voiced.processor.analyzerRing->write(voice.data() + at, hop);
            at = (at + hop) % (voice.size() - hop);
        }
        content.analyzer->timerCallback();
        juce::Graphics g(image);
        frameWindow.paintEntireComponent(g, false);
    }
    clock.stop(state);
    frameWindow.clearContentComponent();
}

void BM_AnalyzerWindowFrameOnWindow(benchmark::State& state) { windowFrames(state, {}); }
BENCHMARK(BM_AnalyzerWindowFrameOnWindow)->Unit(benchmark::kMillisecond);

// Redrawn every frame, as while someone speaks.
void BM_AnalyzerWindowLiveFrameOnWindow(benchmark::State& state) { windowFrames(state, livingVoice()); }
BENCHMARK(BM_AnalyzerWindowLiveFrameOnWindow)->Unit(benchmark::kMillisecond);

// What the window's peer does with the areas asked for since the last frame:
// it clears them in its ARGB image and paints under a clip of just those.
struct PeerRegion
{
    explicit PeerRegion(juce::Component& window) : recorder(new testsupport::RepaintRecorder(window))
    {
        window.setCachedComponentImage(recorder); // the window owns it
    }

    void paintDirty(juce::Image& image)
    {
        auto& dirty = recorder->asked;
        for (const auto& area : dirty)
            image.clear(area);
        {
            // The renderer the program's look gives its windows.
            PixelTargetRenderer context(image, {}, dirty);
            juce::Graphics g(context);
            recorder->window.paintEntireComponent(g, true);
        }
        for (const auto& area : dirty)
            pixels += static_cast<double>(area.getWidth()) * area.getHeight();
        areas += dirty.getNumRectangles();
        dirty.clear();
    }

    testsupport::RepaintRecorder* recorder;
    double pixels = 0.0;
    double areas = 0.0;
};

// The window as the program shows it while someone speaks: each frame 16 ms
// of the voice, an f0 that moves with it, the tick, and a paint of what the
// tick asked to repaint.
void BM_AnalyzerWindowLiveDirtyFrame(benchmark::State& state)
{
    WindowContent window;
    juce::ResizableWindow frameWindow("Analyzer", juce::Colours::darkgrey, false);
    frameWindow.setContentNonOwned(&window.content, true);
    frameWindow.setVisible(true);
    PeerRegion region(frameWindow);
    const auto voice = livingVoice();
    constexpr size_t hop = 768;
    size_t at = 0;
    juce::Image image(juce::Image::ARGB, frameWindow.getWidth(), frameWindow.getHeight(), true);
    region.recorder->invalidateAll();
    region.paintDirty(image);
    region.pixels = region.areas = 0.0;
    FrameClock clock;
    int frame = 0;
    for (auto _ : state)
    {
        window.voiced.processor.analyzerRing->write(voice.data() + at, hop);
        at = (at + hop) % (voice.size() - hop);
        window.voiced.processor.engine->f0 = 200.0f + 20.0f * std::sin(0.1f * static_cast<float>(frame++));
        window.content.analyzer->timerCallback();
        region.paintDirty(image);
    }
    clock.stop(state);
    const auto frames = static_cast<double>(std::max<benchmark::IterationCount>(1, state.iterations()));
    state.counters["pixels"] = region.pixels / frames;
    state.counters["areas"] = region.areas / frames;
    frameWindow.setCachedComponentImage(nullptr);
    frameWindow.clearContentComponent();
}
BENCHMARK(BM_AnalyzerWindowLiveDirtyFrame)->Unit(benchmark::kMillisecond);

void BM_AnalyzerWindowTickOnly(benchmark::State& state)
{
    WindowContent window;
    auto& content = window.content;
    FrameClock clock;
    for (auto _ : state)
    {
        content.analyzer->pushSamples(*window.voiced.processor.getAnalyzerBuffer(), 2048);
        content.analyzer->timerCallback();
    }
    clock.stop(state);
}
BENCHMARK(BM_AnalyzerWindowTickOnly)->Unit(benchmark::kMillisecond);

// Alone (transparent, over black) or inside a parent as in the editor,
// where it is opaque and keeps its frame.
void miniAnalyzerFrames(benchmark::State& state, bool inParent)
{
    juce::ScopedJuceInitialiser_GUI gui;
    VoicedProcessor voiced;
    juce::Component parent;
    parent.setBounds(0, 0, 439, 181);
    MiniAnalyzer mini(voiced.processor);
    if (inParent)
        parent.addAndMakeVisible(mini);
    mini.stopTimer();
    mini.analyzer->stopTimer();
    mini.setBounds(0, 0, 439, 181);
    juce::Image image(juce::Image::ARGB, 439, 181, true);
    FrameClock clock;
    for (auto _ : state)
    {
        mini.timerCallback();
        mini.analyzer->timerCallback();
        juce::Graphics g(image);
        if (inParent)
        {
            parent.paintEntireComponent(g, false);
            continue;
        }
        g.fillAll(juce::Colours::black);
        mini.paintEntireComponent(g, false);
    }
    clock.stop(state);
}

void BM_MiniAnalyzerFrame(benchmark::State& state) { miniAnalyzerFrames(state, false); }
BENCHMARK(BM_MiniAnalyzerFrame)->Unit(benchmark::kMillisecond);

void BM_MiniAnalyzerFrameInEditor(benchmark::State& state) { miniAnalyzerFrames(state, true); }
BENCHMARK(BM_MiniAnalyzerFrameInEditor)->Unit(benchmark::kMillisecond);
} // namespace
