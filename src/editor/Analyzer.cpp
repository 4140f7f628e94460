#include "editor/Analyzer.h"

#include <algorithm>
#include <cmath>

int analyzerSampleRate(double rate)
{
    constexpr double highestSampleRate = 67108864.0; // 2^26, the engine's limit
    if (!std::isfinite(rate) || rate < 0.0 || rate > highestSampleRate)
        return 0;
    return static_cast<int>(rate);
}

Analyzer::Analyzer(int windowOrder_, int fftOrder_, FrequencyRange range, int sampleRate_)
    : windowOrder(windowOrder_), fftOrder(fftOrder_), windowSize(1 << windowOrder_), fftSize(1 << fftOrder_),
      sampleRate(sampleRate_), ring(static_cast<size_t>(windowSize)), samples(static_cast<size_t>(windowSize)),
      spectrum(static_cast<size_t>(fftSize / 2)), powerSpectrum(windowOrder_, fftOrder_),
      colourFunction([](float level) { return juce::Colour::fromFloatRGBA(1.0f, 1.0f, 1.0f, level); }),
      drawer(std::make_unique<AnalyzerDrawer<float>>())
{
    setFrequencyRange(range);
    startTimer(16);
}

Analyzer::~Analyzer()
{
    stopTimer();
    // A tick still running (it cannot on the message thread, but the lock says so) ends first.
    std::lock_guard<std::mutex> lock(mutex);
}

void Analyzer::pushSamples(const AlignedBuffer<float>& source, int count)
{
    if (count <= 0 || source.data == nullptr)
        return;
    ring.write(source.data, std::min(static_cast<size_t>(count), source.size));
}

void Analyzer::setFrequencyRange(FrequencyRange range)
{
    frequencyRange = range;
    const float logLow = std::log10(range.low);
    logFrequencyRange = { logLow, std::max(std::log10(range.high), logLow) };
}

void Analyzer::setDecibelRange(DecibelRange range) { decibelRange = range; }

void Analyzer::setColourFunction(LevelColourFunction function) { colourFunction = std::move(function); }

void Analyzer::setDrawer(std::unique_ptr<AnalyzerDrawer<float>> newDrawer)
{
    if (newDrawer != nullptr)
        drawer = std::move(newDrawer);
}

void Analyzer::computeSpectrum() { powerSpectrum.compute(samples, spectrum, true); }

void Analyzer::timerCallback()
{
    std::unique_lock<std::mutex> lock(mutex, std::try_to_lock);
    if (!lock.owns_lock())
        return;
    ring.read(samples.data, ring.capacity);
    computeSpectrum();
    repaint();
}

void Analyzer::paint(juce::Graphics& g)
{
    g.setOpacity(1.0f);
    drawer->drawSpectrum(static_cast<float>(sampleRate), decibelRange, logFrequencyRange, spectrum,
                         static_cast<size_t>(fftSize / 2), colourFunction, getLocalBounds().toFloat(), g);
    const auto frequencies = makeFrequencyGrid(frequencyRange, { 1, 2, 5 });
    const auto offsets = makeDecibelGrid(decibelRange, 10.0f);
    drawer->drawGrid(frequencies, offsets, logFrequencyRange, decibelRange, g);
}
