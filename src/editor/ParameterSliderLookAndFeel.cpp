/*
 * Draws a slider with a live level bar laid over its track. The bar's length comes from a callback
 * read under a mutex during the paint, and its colour depends on whether the level has reached the
 * thumb's place on the track. Layers go down back to front: background track, value track, level
 * bar, then thumb and pointers, so the bar never hides the thumb. The area helper repeats the
 * bar's geometry for horizontal sliders, so a caller can limit a repaint to the pixels the bar may
 * touch; the two calculations have to change together.
 */
#include "editor/ParameterSliderLookAndFeel.h"

#include <cmath>

// The level function may be empty, in which case no bar is drawn. Whatever it captures must stay
// alive as long as paints can call it.
ParameterSliderLookAndFeel::ParameterSliderLookAndFeel(std::function<float()> levelToShow,
                                                       juce::Colour belowThumbColour)
    : levelFunction(std::move(levelToShow)), colour(belowThumbColour), complementColour(complementOf(belowThumbColour))
{
}

ParameterSliderLookAndFeel::~ParameterSliderLookAndFeel()
{
    // A paint still reading the level finishes first.
    std::lock_guard<std::mutex> lock(mutex);
}

// Example: red 200, green 50, blue 0 becomes 55, 205, 255. Applying it twice gives the first
// colour back.
juce::Colour ParameterSliderLookAndFeel::complementOf(juce::Colour c)
{
    return juce::Colour(static_cast<juce::uint8>(255 - c.getRed()), static_cast<juce::uint8>(255 - c.getGreen()),
                        static_cast<juce::uint8>(255 - c.getBlue()), c.getAlpha());
}

float ParameterSliderLookAndFeel::readLevel()
{
    // A paint doesn't wait for the mutex: if it is taken, this paint goes without a bar. The lock
    // is held until the level function has returned, which is what the destructor waits for.
    std::unique_lock<std::mutex> lock(mutex, std::try_to_lock);
    // Calling an empty std::function would throw, so it counts as level 0.
    if (! lock.owns_lock() || levelFunction == nullptr)
        return 0.0f;
    return levelFunction();
}

// Example: a track at x 10, 100 wide and 40 high, level 0.5. The stroke is 6 thick, pad is 4 and
// the length 50, so the area runs from x 6 to 64 and 5 pixels either side of the centre line. A
// level of 0 or NaN still gives the short band around the track's start.
juce::Rectangle<int> ParameterSliderLookAndFeel::levelBarArea(juce::Slider& slider, float level)
{
    const auto track = slider.getLookAndFeel().getSliderLayout(slider).sliderBounds;
    const float trackWidth = juce::jmin(6.0f, (float) track.getHeight() * 0.25f);
    const float reach = (float) juce::jmax(slider.getWidth(), slider.getHeight());
    const float length = level > 0.0f ? juce::jmin((float) track.getWidth() * level, reach) : 0.0f;
    // The rounded ends reach half the track's width past both ends; a pixel more for the edges.
    const int pad = (int) std::ceil(trackWidth * 0.5f) + 1;
    const int centre = track.getY() + track.getHeight() / 2;
    return juce::Rectangle<int>::leftTopRightBottom(track.getX() - pad, centre - pad - 1,
                                                    track.getX() + (int) std::ceil(length) + pad, centre + pad + 1);
}

void ParameterSliderLookAndFeel::drawLinearSlider(juce::Graphics& g, int x, int y, int width, int height,
                                                  float sliderPos, float minSliderPos, float maxSliderPos,
                                                  juce::Slider::SliderStyle style, juce::Slider& slider)
{
    using juce::Point;
    using juce::Slider;

    // Bar styles have no separate track and thumb, so they keep the stock drawing and show no
    // level.
    if (slider.isBar())
    {
        LookAndFeel_V4::drawLinearSlider(g, x, y, width, height, sliderPos, minSliderPos, maxSliderPos, style,
                                         slider);
        return;
    }

    // The framework's version-4 linear slider, with the level track between
    // the value track and the thumb.
    const bool horizontal = slider.isHorizontal();
    const bool isTwoVal = style == Slider::SliderStyle::TwoValueVertical || style == Slider::SliderStyle::TwoValueHorizontal;
    const bool isThreeVal = style == Slider::SliderStyle::ThreeValueVertical || style == Slider::SliderStyle::ThreeValueHorizontal;

    const float trackWidth = juce::jmin(6.0f, horizontal ? (float) height * 0.25f : (float) width * 0.25f);
    const juce::PathStrokeType stroke { trackWidth, juce::PathStrokeType::curved, juce::PathStrokeType::rounded };

    // A vertical slider starts at the bottom, since its values grow upwards while y grows
    // downwards.
    const Point<float> startPoint(horizontal ? (float) x : (float) x + (float) width * 0.5f,
                                  horizontal ? (float) y + (float) height * 0.5f : (float) (height + y));
    const Point<float> endPoint(horizontal ? (float) (width + x) : startPoint.x, horizontal ? startPoint.y : (float) y);

    juce::Path backgroundTrack;
    backgroundTrack.startNewSubPath(startPoint);
    backgroundTrack.lineTo(endPoint);
    g.setColour(slider.findColour(Slider::backgroundColourId));
    g.strokePath(backgroundTrack, stroke);

    juce::Path valueTrack;
    Point<float> minPoint, maxPoint, thumbPoint;

    if (isTwoVal || isThreeVal)
    {
        minPoint = { horizontal ? minSliderPos : (float) width * 0.5f, horizontal ? (float) height * 0.5f : minSliderPos };
        if (isThreeVal)
            thumbPoint = { horizontal ? sliderPos : (float) width * 0.5f, horizontal ? (float) height * 0.5f : sliderPos };
        maxPoint = { horizontal ? maxSliderPos : (float) width * 0.5f, horizontal ? (float) height * 0.5f : maxSliderPos };
    }
    else
    {
        const float kx = horizontal ? sliderPos : ((float) x + (float) width * 0.5f);
        const float ky = horizontal ? ((float) y + (float) height * 0.5f) : sliderPos;
        minPoint = startPoint;
        maxPoint = { kx, ky };
    }

    // Used below as the thumb's full width and height, not as a radius.
    const int thumbWidth = getSliderThumbRadius(slider);

    // With three values the filled part ends at the middle thumb; with two it spans minimum to
    // maximum.
    valueTrack.startNewSubPath(minPoint);
    valueTrack.lineTo(isThreeVal ? thumbPoint : maxPoint);
    g.setColour(slider.findColour(Slider::trackColourId));
    g.strokePath(valueTrack, stroke);

    // A level that is no number (the test is false for NaN), or nothing above
    // 0, draws no bar; one past the end draws at most as far as the slider
    // reaches.
    const float level = readLevel();
    if (level > 0.0f)
    {
        const float trackLength = (float) (horizontal ? width : height);
        const float reach = (float) juce::jmax(slider.getWidth(), slider.getHeight());
        // Example: a 200 pixel track in a slider 240 wide with level 1.5 asks for 300 and gets
        // 240.
        const float length = juce::jmin(trackLength * level, reach);
        const Point<float> levelPoint = horizontal ? Point<float>((float) x + length, (float) y + (float) height * 0.5f)
                                                   : Point<float>((float) x + (float) width * 0.5f, (float) (y + height) - length);
        juce::Path levelTrack;
        levelTrack.startNewSubPath(startPoint);
        levelTrack.lineTo(levelPoint);

        // The thumb's place along the track, with any skew applied, is what compares with the
        // level, not the raw value. Equality counts as reached: a thumb at 0.5 turns the bar
        // complementary at level 0.5, but not at 0.49.
        const auto proportion = slider.valueToProportionOfLength(slider.getValue());
        g.setColour(proportion <= (double) level ? complementColour : colour);
        g.strokePath(levelTrack, stroke);
    }

    // Two-value sliders have no middle thumb; the pointers below mark both ends.
    if (! isTwoVal)
    {
        g.setColour(slider.findColour(Slider::thumbColourId));
        g.fillEllipse(juce::Rectangle<float>(static_cast<float>(thumbWidth), static_cast<float>(thumbWidth))
                          .withCentre(isThreeVal ? thumbPoint : maxPoint));
    }

    if (isTwoVal || isThreeVal)
    {
        const float sr = juce::jmin(trackWidth, (horizontal ? (float) height : (float) width) * 0.4f);
        const auto pointerColour = slider.findColour(Slider::thumbColourId);

        if (horizontal)
        {
            // The minimum pointer sits above the centre line and the maximum one below it, so they
            // stay distinguishable when both values meet. The limits keep them inside the slider
            // when it is thin.
            drawPointer(g, minSliderPos - sr, juce::jmax(0.0f, (float) y + (float) height * 0.5f - trackWidth * 2.0f),
                        trackWidth * 2.0f, pointerColour, 2);
            drawPointer(g, maxSliderPos - trackWidth,
                        juce::jmin((float) (y + height) - trackWidth * 2.0f, (float) y + (float) height * 0.5f),
                        trackWidth * 2.0f, pointerColour, 4);
        }
        else
        {
            drawPointer(g, juce::jmax(0.0f, (float) x + (float) width * 0.5f - trackWidth * 2.0f),
                        minSliderPos - trackWidth, trackWidth * 2.0f, pointerColour, 1);
            drawPointer(g, juce::jmin((float) (x + width) - trackWidth * 2.0f, (float) x + (float) width * 0.5f),
                        maxSliderPos - sr, trackWidth * 2.0f, pointerColour, 3);
        }
    }
}
