#pragma once

#include <juce_graphics/juce_graphics.h>

#include <vector>

namespace auxkit
{
// How the curve editor draws; owners replace it to restyle the editor.
// Positions are the editor's pixel positions.
struct WaveEditorPaintMethod
{
    virtual ~WaveEditorPaintMethod() = default;
    virtual void drawPoint(juce::Graphics& g, const juce::Point<float>& centre, bool hovered);
    virtual void drawControlPoint(juce::Graphics& g, const juce::Point<float>& centre, bool hovered);
    // controlPositions holds one entry per segment (every node but the last).
    virtual void drawCurve(juce::Graphics& g, const std::vector<juce::Point<float>>& nodePositions,
                           const std::vector<juce::Point<float>>& controlPositions);
    virtual void drawCrosshair(juce::Graphics& g, const juce::Point<float>& position,
                               const juce::Rectangle<float>& area, bool highlightX, bool highlightY);
    // Kept so the slot order stays as subclasses expect; nothing calls it.
    virtual void reserved() {}
};
} // namespace auxkit
