#include "editor/PitchLine.h"

#include "dsp/VoiceEngine.h"
#include "processor/OrvendaleAudioProcessor.h"

#include <cmath>

PitchLine::PitchLine(OrvendaleAudioProcessor& p) : processor(p) { setInterceptsMouseClicks(false, true); }

PitchLine::~PitchLine() = default;

bool PitchLine::linePosition(float f0, float lo, float hi, int width, int& x)
{
    if (f0 == 0.0f || std::isnan(f0))
        return false;
    const float position = std::round(static_cast<float>(width) * (std::log10(f0) - lo) / (hi - lo));
    if (! std::isfinite(position))
        return false;
    // Far outside the component the line is clipped away anyway; keep the
    // conversion inside the int range.
    const float limit = 1.0e6f + 2.0f * static_cast<float>(std::abs(width));
    x = static_cast<int>(juce::jlimit(-limit, limit, position));
    return true;
}

bool PitchLine::currentPosition(int& x) const
{
    auto* engine = processor.engine.get();
    return engine != nullptr
           && linePosition(engine->f0.load(std::memory_order_relaxed), engine->logMinF0, engine->logMaxF0, getWidth(), x);
}

void PitchLine::follow()
{
    int x = 0;
    const bool shown = currentPosition(x);
    if (following && shown == lineShown && (! shown || x == lineX))
        return;
    // The 2-pixel line covers x - 1 and x; one more column each side for its edges.
    if (following && lineShown)
        repaint(lineX - 2, 0, 4, getHeight());
    if (shown)
        repaint(x - 2, 0, 4, getHeight());
    following = true;
    lineShown = shown;
    lineX = x;
}

void PitchLine::paint(juce::Graphics& g)
{
    if (processor.engine == nullptr)
        return;

    std::lock_guard<std::mutex> lock(mutex);
    int x = lineX;
    if (! (following ? lineShown : currentPosition(x)))
        return;

    g.setColour(findColour(juce::Slider::thumbColourId));
    // The 2-pixel line on whole pixels: the same pixels as drawLine, without a path.
    g.fillRect(x - 1, 0, 2, getHeight());
}
