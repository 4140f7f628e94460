/*
 * Paints sliders off screen and looks for the level bar's pixels by colour, so each expectation is
 * about where a colour starts, ends or is absent. LevelSlider joins a slider to the look under
 * test, and the look fetches the level through a callback while it paints. Slider value and level
 * must therefore both be set before paint() takes its snapshot. The cases cover the bar's end, its
 * change of colour at the thumb, levels without a usable number, levels past the track, and the
 * vertical and bar styles.
 */
#include "editor/ConfigTestSupport.h"
#include "editor/ParameterSliderLookAndFeel.h"

#include <gtest/gtest.h>

#include <limits>

namespace
{
const juce::Colour barColour(0xff2050e0);
// Each colour channel of barColour subtracted from 0xff, with alpha kept: 0x20 gives 0xdf, 0x50
// gives 0xaf, 0xe0 gives 0x1f.
const juce::Colour complement(0xffdfaf1f);

// A 0..100 slider with the level look and colours that tell every part apart.
struct LevelSlider
{
    // A proportion of the track, not a slider value: 0.5 belongs at the place of value 50. The
    // look reads it through the captured this on painting, so a later assignment shows in the next
    // snapshot.
    float level = 0.0f;
    ParameterSliderLookAndFeel look { [this] { return level; }, barColour };
    juce::Slider slider;

    explicit LevelSlider(juce::Slider::SliderStyle style = juce::Slider::LinearHorizontal, int width = 220,
                         int height = 24)
    {
        slider.setSliderStyle(style);
        slider.setTextBoxStyle(juce::Slider::NoTextBox, true, 0, 0);
        slider.setRange(0.0, 100.0, 0.0);
        slider.setColour(juce::Slider::backgroundColourId, juce::Colour(0xff303030));
        slider.setColour(juce::Slider::trackColourId, juce::Colour(0xff80ff80));
        slider.setColour(juce::Slider::thumbColourId, juce::Colour(0xffffffff));
        slider.setLookAndFeel(&look);
        slider.setSize(width, height);
    }
    // JUCE wants no component to use a LookAndFeel that is being deleted, so the slider lets go of
    // it before the members are destroyed.
    ~LevelSlider() { slider.setLookAndFeel(nullptr); }

    juce::Image paint() { return slider.createComponentSnapshot(slider.getLocalBounds()); }
    // Where the track shows a proportion of its length.
    int positionOf(float proportion) { return juce::roundToInt(slider.getPositionOfValue(100.0 * proportion)); }
};

TEST(ParameterSliderLookAndFeel, ComplementKeepsAlpha)
{
    const auto c = ParameterSliderLookAndFeel::complementOf(juce::Colour((juce::uint8) 0x10, (juce::uint8) 0x20, (juce::uint8) 0x30, (juce::uint8) 0x80));
    EXPECT_EQ(c.getAlpha(), 0x80);
    EXPECT_EQ(c.getRed(), 0xef);
    EXPECT_EQ(c.getGreen(), 0xdf);
    EXPECT_EQ(c.getBlue(), 0xcf);
    // A null level source is enough here, since nothing is painted and the complement is there
    // after construction.
    EXPECT_EQ(ParameterSliderLookAndFeel(nullptr, barColour).complementColour, complement);
}

struct BarCase
{
    double sliderValue;
    float level;
    // A level equal to the thumb's proportion counts as beyond it, as the case of 50.0 with 0.5f
    // expects.
    bool beyondThumb; // drawn in the complementary colour
};

class HorizontalBar : public testing::TestWithParam<BarCase>
{
};

// The bar runs from the track's start to the level and changes colour once it
// reaches the thumb; a rounded end adds half the track's width.
TEST_P(HorizontalBar, EndsAtTheLevel)
{
    const auto c = GetParam();
    LevelSlider s;
    s.slider.setValue(c.sliderValue, juce::dontSendNotification);
    s.level = c.level;
    const auto image = s.paint();
    const int row = s.slider.getHeight() / 2;
    const int thumb = juce::roundToInt(s.slider.getPositionOfValue(c.sliderValue));
    const int thumbRadius = s.look.getSliderThumbRadius(s.slider);

    const auto shown = c.beyondThumb ? complement : barColour;
    const auto other = c.beyondThumb ? barColour : complement;
    // A bar that stops short of the thumb is searched only up to the thumb's left edge. One that
    // has reached the thumb may end anywhere along the row.
    const int end = c.beyondThumb ? lastPixelOf(image, row, shown, 0, image.getWidth())
                                  : lastPixelOf(image, row, shown, 0, thumb - thumbRadius);
    // An end under the thumb shows only up to the thumb's edge.
    EXPECT_NEAR(end, s.positionOf(c.level), 7);
    // The whole bar takes one colour: the part before the thumb must not keep the other one.
    EXPECT_EQ(lastPixelOf(image, row, other, 0, image.getWidth()), -1);
}

INSTANTIATE_TEST_SUITE_P(Cases, HorizontalBar,
                         testing::Values(BarCase { 30.0, 0.5f, true }, BarCase { 30.0, 0.2f, false },
                                         BarCase { 50.0, 0.5f, true }, BarCase { 0.0, 0.75f, true },
                                         BarCase { 100.0, 0.25f, false }));

TEST(ParameterSliderLookAndFeel, NoBarForNothingOrNoNumber)
{
    for (const float level : { 0.0f, -0.5f, std::numeric_limits<float>::quiet_NaN(),
                               -std::numeric_limits<float>::infinity() })
    {
        LevelSlider s;
        // With the thumb at 0, a level of 0 has already reached it, so the complement could show
        // here. Both colours are searched, because neither may leave even a rounded end behind.
        s.slider.setValue(0.0, juce::dontSendNotification);
        s.level = level;
        const auto image = s.paint();
        const int row = s.slider.getHeight() / 2;
        EXPECT_EQ(lastPixelOf(image, row, complement, 0, image.getWidth()), -1) << level;
        EXPECT_EQ(lastPixelOf(image, row, barColour, 0, image.getWidth()), -1) << level;
    }
}

TEST(ParameterSliderLookAndFeel, LevelBeyondTheTrackDrawsToItsEnd)
{
    for (const float level : { 1.5f, std::numeric_limits<float>::infinity() })
    {
        LevelSlider s;
        s.slider.setValue(10.0, juce::dontSendNotification);
        s.level = level;
        const auto image = s.paint();
        // Only a lower bound, as the rounded end may reach past the track's last position.
        EXPECT_GE(lastPixelOf(image, s.slider.getHeight() / 2, complement, 0, image.getWidth()), s.positionOf(1.0f))
            << level;
    }
}

TEST(ParameterSliderLookAndFeel, VerticalBarGrowsUpFromTheBottom)
{
    LevelSlider s(juce::Slider::LinearVertical, 24, 220);
    s.slider.setValue(0.0, juce::dontSendNotification);
    s.level = 0.5f;
    const auto image = s.paint();
    const int column = s.slider.getWidth() / 2;
    // Rows count downwards, so the bar's end is the first row in its colour. The thumb rests at
    // the bottom, which puts the level beyond it and makes the complement the colour to find.
    const int top = firstRowOf(image, column, complement, 0, image.getHeight());
    EXPECT_NEAR(top, juce::roundToInt(s.slider.getPositionOfValue(50.0)), 5);
    const int quarter = juce::roundToInt(s.slider.getPositionOfValue(25.0));
    // A search of one single row: it finds the colour only if the bar is still filled at a quarter
    // of the travel, below its end.
    EXPECT_EQ(firstRowOf(image, column, complement, quarter, quarter + 1), quarter);
}

TEST(ParameterSliderLookAndFeel, BarStyleShowsNoLevel)
{
    LevelSlider s(juce::Slider::LinearBar);
    s.slider.setValue(10.0, juce::dontSendNotification);
    s.level = 0.8f;
    const auto image = s.paint();
    // Every row is scanned, so a bar at whatever height would be found. Level 0.8 against a thumb
    // at 0.1 would otherwise call for the complement.
    for (int y = 0; y < image.getHeight(); ++y)
    {
        EXPECT_EQ(lastPixelOf(image, y, complement, 0, image.getWidth()), -1);
        EXPECT_EQ(lastPixelOf(image, y, barColour, 0, image.getWidth()), -1);
    }
}
} // namespace
