/*
 * Draws the pieces of the curve editor's picture from positions already given in pixels. The
 * methods keep no state between calls, so the caller's order only decides what lies on top.
 */
#include "auxkit/WaveEditorPaintMethod.h"

#include <algorithm>

namespace auxkit
{
namespace
{
// A centre of (50, 30) gives the square from (45, 25) to (55, 35).
juce::Rectangle<float> squareAround(const juce::Point<float>& centre)
{
    return { centre.x - 5.0f, centre.y - 5.0f, 10.0f, 10.0f };
}
} // namespace

void WaveEditorPaintMethod::drawPoint(juce::Graphics& g, const juce::Point<float>& centre, bool hovered)
{
    g.setColour(juce::Colour(hovered ? 0xffff0000u : 0x64ffffffu));
    g.fillEllipse(squareAround(centre));
}

// The hover flag is ignored, so a control point looks the same either way.
void WaveEditorPaintMethod::drawControlPoint(juce::Graphics& g, const juce::Point<float>& centre, bool)
{
    g.setColour(juce::Colour(0xffffffffu));
    g.drawRect(squareAround(centre), 1.0f);
}

void WaveEditorPaintMethod::drawCurve(juce::Graphics& g, const std::vector<juce::Point<float>>& nodePositions,
                                      const std::vector<juce::Point<float>>& controlPositions)
{
    // Also keeps size() - 1 below from wrapping round.
    if (nodePositions.empty())
        return;
    // Four nodes and three control points make three segments; if the lists disagree, the shorter
    // one decides and neither is read past its end.
    const size_t segments = std::min(nodePositions.size() - 1, controlPositions.size());

    juce::Path polygon;
    polygon.startNewSubPath(nodePositions[0]);
    for (size_t i = 0; i < segments; ++i)
    {
        polygon.lineTo(controlPositions[i]);
        polygon.lineTo(nodePositions[i + 1]);
    }
    g.setColour(juce::Colour(0x64ffffffu));
    g.strokePath(polygon, juce::PathStrokeType(1.0f, juce::PathStrokeType::mitered, juce::PathStrokeType::butt));

    // Stroked after the polygon, so it lies on top. Each segment bends towards its control point
    // without reaching it: heights 0, 100 and 0 give 50 halfway.
    juce::Path curve;
    curve.startNewSubPath(nodePositions[0]);
    for (size_t i = 0; i < segments; ++i)
        curve.quadraticTo(controlPositions[i], nodePositions[i + 1]);
    g.setColour(juce::Colour(0xffffffffu));
    g.strokePath(curve, juce::PathStrokeType(2.0f));
}

void WaveEditorPaintMethod::drawCrosshair(juce::Graphics& g, const juce::Point<float>& position,
                                          const juce::Rectangle<float>& area, bool highlightX, bool highlightY)
{
    g.setColour(juce::Colour(highlightX ? 0x64ff0000u : 0x64ffffffu));
    g.drawLine(position.x, area.getY(), position.x, area.getBottom(), 2.0f);
    g.setColour(juce::Colour(highlightY ? 0x64ff0000u : 0x64ffffffu));
    g.drawLine(area.getX(), position.y, area.getRight(), position.y, 2.0f);
}
} // namespace auxkit
