#include "editor/AnalyzerWindow.h"
#include "auxkit/PixelTarget.h"
#include "AnalyzerTestSupport.h"
#include "dsp/VoiceEngine.h"
#include "processor/OrvendaleAudioProcessor.h"
#include "support/RepaintRecorder.h"

#include <gtest/gtest.h>

#include <cmath>
#include <limits>
#include <memory>
#include <vector>

namespace
{
TEST(AnalyzerWindowContent, F0LinePositionOnTheLogAxis)
{
    const FrequencyRange axis { std::log10(50.0f), std::log10(5000.0f) };
    const float nan = std::numeric_limits<float>::quiet_NaN();
    const float inf = std::numeric_limits<float>::infinity();
    struct Case
    {
        float f0;
        bool drawn;
        float x;
    };
    const std::vector<Case> cases {
        { 500.0f, true, 320.0f }, { 50.0f, true, 0.0f }, { 5000.0f, true, 640.0f },
        { 1.0e-30f, true, -4.0f }, // far outside: kept just outside the left edge
        { 1.0e30f, true, 644.0f }, { 0.0f, false, 0.0f }, { -200.0f, false, 0.0f },
        { nan, false, 0.0f }, { inf, false, 0.0f },
    };
    for (const auto& c : cases)
    {
        float x = 0.0f;
        ASSERT_EQ(AnalyzerWindow::ContentComponent::f0LineX(c.f0, axis, 640, x), c.drawn) << c.f0;
        if (c.drawn)
        {
            EXPECT_NEAR(x, c.x, 0.01f) << c.f0;
        }
    }
    float x = 0.0f;
    EXPECT_FALSE(AnalyzerWindow::ContentComponent::f0LineX(100.0f, { 2.0f, 2.0f }, 640, x)) << "an empty axis";
}

TEST(AnalyzerWindowContent, DrawsTheF0LineBehindTheSpectrum)
{
    OrvendaleAudioProcessor processor;
    processor.setRateAndBufferSizeDetails(48000.0, 256);

    {
        // No engine yet: only the grid, over silence.
        AnalyzerWindow::ContentComponent content(processor);
        content.setBounds(0, 0, 640, 480);
        content.analyzer->stopTimer();
        content.analyzer->timerCallback();
        EXPECT_EQ(analyzertest::countBright(analyzertest::paintOver(content), 200), 0);
    }

    processor.prepareToPlay(48000.0, 256);
    AnalyzerWindow::ContentComponent content(processor);
    content.setBounds(0, 0, 640, 480);
    content.analyzer->stopTimer();
    const auto& a = *content.analyzer;
    EXPECT_EQ(a.windowSize, 2048);
    EXPECT_EQ(a.fftSize, 8192);
    EXPECT_EQ(a.ring.capacity, processor.getAnalyzerBuffer()->size) << "every push replaces the whole ring";
    EXPECT_EQ(a.decibelRange.min, -100.0f);
    EXPECT_EQ(a.decibelRange.max, 0.0f);

    processor.engine->f0 = 300.0f;
    const auto x = analyzertest::sine(1000.0, 48000.0, 2048, 0.01f);
    processor.analyzerRing->write(x.data(), x.size());
    analyzertest::paintOver(content); // the content's paint feeds the analyzer
    content.analyzer->timerCallback();
    const auto image = analyzertest::paintOver(content);

    const auto thumb = content.getLookAndFeel().findColour(juce::Slider::thumbColourId);
    const int lineX = static_cast<int>(640.0 * std::log10(6.0) / 2.0); // 300 Hz
    EXPECT_TRUE(analyzertest::near(image.getPixelAt(lineX, 260), thumb, 12)) << "no f0 line at x = " << lineX;
    EXPECT_FALSE(analyzertest::near(image.getPixelAt(lineX + 6, 260), thumb, 12));
    EXPECT_GT(analyzertest::countBright(image, 240), 100) << "no spectrum line";
    // Where the spectrum line crosses the f0 line the spectrum is on top:
    // the f0 line's own column holds near-white pixels, which neither the
    // f0 line nor the half-white grid over it could give.
    ASSERT_LT(thumb.getRed(), 150);
    int whiteInColumn = 0;
    for (int y = 0; y < image.getHeight(); ++y)
        if (image.getPixelAt(lineX, y).getRed() >= 220)
            ++whiteInColumn;
    EXPECT_GT(whiteInColumn, 0);
}

// Sines of the same level at these frequencies, as the audio thread writes them.
void feedPartials(OrvendaleAudioProcessor& processor, const std::vector<double>& frequencies)
{
    std::vector<float> x(2048, 0.0f);
    for (const double f : frequencies)
    {
        const auto partial = analyzertest::sine(f, 48000.0, 2048, 0.05f);
        for (size_t i = 0; i < x.size(); ++i)
            x[i] += partial[i];
    }
    processor.analyzerRing->write(x.data(), x.size());
}

// The content on a window, as the program shows it, ticked by hand.
struct ContentOnWindow
{
    explicit ContentOnWindow(OrvendaleAudioProcessor& processor) : content(processor)
    {
        content.setBounds(0, 0, 640, 480);
        content.analyzer->stopTimer();
        window.setContentNonOwned(&content, true);
    }
    ~ContentOnWindow() { window.clearContentComponent(); }

    juce::Image paint()
    {
        juce::Image image(juce::Image::ARGB, window.getWidth(), window.getHeight(), true);
        juce::Graphics g(image);
        window.paintEntireComponent(g, false);
        return image;
    }

    juce::ResizableWindow window { "Analyzer", juce::Colour(0xFF323E44u), false };
    AnalyzerWindow::ContentComponent content;
};

// On a window the view keeps its frame and redraws only where the line or
// the f0 line moved: after both moved it shows what a view drawn from
// scratch shows.
TEST(AnalyzerWindowContent, AKeptFrameShowsWhatAFreshFrameShows)
{
    OrvendaleAudioProcessor processor;
    processor.setRateAndBufferSizeDetails(48000.0, 256);
    processor.prepareToPlay(48000.0, 256);
    const auto feed = [&](double frequency, float f0) {
        processor.engine->f0 = f0;
        const auto x = analyzertest::sine(frequency, 48000.0, 2048, 0.1f);
        processor.analyzerRing->write(x.data(), x.size());
    };

    ContentOnWindow kept(processor);
    EXPECT_TRUE(kept.content.analyzer->isOpaque());
    for (const auto& [frequency, f0] : { std::pair { 300.0, 150.0f }, { 60.0, 0.0f }, { 3000.0, 90.0f } })
    {
        feed(frequency, f0);
        kept.content.analyzer->timerCallback();
        kept.paint();
    }
    feed(1000.0, 400.0f);
    kept.content.analyzer->timerCallback();
    const auto shown = kept.paint();

    ContentOnWindow fresh(processor);
    fresh.content.analyzer->timerCallback();
    const auto expected = fresh.paint();
    EXPECT_EQ(analyzertest::countDiffering(shown, expected), 0);
    EXPECT_GT(analyzertest::countBright(shown, 240), 100) << "no spectrum line";
}

// A new spectrum repaints the rows its line and the old line cover: every
// pixel that changes, and not the whole view.
TEST(AnalyzerWindowContent, ANewSpectrumRepaintsWhereTheLineWasAndIsOnly)
{
    OrvendaleAudioProcessor processor;
    processor.setRateAndBufferSizeDetails(48000.0, 256);
    processor.prepareToPlay(48000.0, 256);
    processor.engine->f0 = 0.0f;
    const auto feed = [&](const std::vector<double>& frequencies) { feedPartials(processor, frequencies); };
    const auto frameOf = [&](ContentOnWindow& view) {
        view.content.analyzer->timerCallback();
        return view.paint();
    };

    ContentOnWindow kept(processor);
    kept.window.setVisible(true);
    auto* recorder = new testsupport::RepaintRecorder(kept.window);
    kept.window.setCachedComponentImage(recorder); // owned by the window
    for (const double f : { 250.0, 280.0 }) // the first frames draw everything
    {
        feed({ f });
        frameOf(kept);
    }
    processor.engine->f0 = 300.0f;
    feed({ 300.0, 1200.0 });
    const auto before = frameOf(kept);
    recorder->asked.clear();
    // The f0 line moves meanwhile, by less than the columns it repaints.
    processor.engine->f0 = 306.0f;
    feed({ 320.0, 1150.0, 2500.0 });
    kept.content.analyzer->timerCallback();
    const auto repainted = recorder->asked;
    kept.window.setCachedComponentImage(nullptr);

    // Both images are of the window, as are the areas.
    ContentOnWindow fresh(processor);
    const auto after = frameOf(fresh);
    int changed = 0, missed = 0;
    for (int y = 0; y < before.getHeight(); ++y)
        for (int x = 0; x < before.getWidth(); ++x)
            if (before.getPixelAt(x, y) != after.getPixelAt(x, y))
            {
                ++changed;
                missed += repainted.containsPoint(x, y) ? 0 : 1;
            }
    ASSERT_GT(changed, 1000) << "the spectra look alike";
    EXPECT_EQ(missed, 0) << "changed pixels outside what was repainted";
    long area = 0;
    for (const auto& r : repainted)
        area += static_cast<long>(r.getWidth()) * r.getHeight();
    EXPECT_LT(2 * area, static_cast<long>(before.getWidth()) * before.getHeight())
        << "repainted " << area << " pixels for " << changed << " that changed";
}

// What a window's peer does with the areas asked for since the last frame:
// an image of their bounds, painted under a clip of just those through the
// renderer the program's look makes (or the plain one), and shown.
struct PeerLike
{
    PeerLike(juce::Component& w, juce::Image::PixelFormat f, bool pixelTarget_)
        : window(w), format(f), pixelTarget(pixelTarget_), recorder(new testsupport::RepaintRecorder(w)),
          screen(juce::Image::ARGB, w.getWidth(), w.getHeight(), true)
    {
        window.setCachedComponentImage(recorder); // owned by the window
        recorder->invalidateAll();
    }
    ~PeerLike() { window.setCachedComponentImage(nullptr); }

    void paintDirty()
    {
        auto& dirty = recorder->asked;
        const auto bounds = dirty.getBounds();
        if (bounds.isEmpty())
            return;
        juce::Image image(format, bounds.getWidth(), bounds.getHeight(), true);
        {
            auto clip = dirty;
            clip.offsetAll(-bounds.getPosition());
            std::unique_ptr<juce::LowLevelGraphicsSoftwareRenderer> context;
            if (pixelTarget)
                context = std::make_unique<PixelTargetRenderer>(image, -bounds.getPosition(), clip);
            else
                context = std::make_unique<juce::LowLevelGraphicsSoftwareRenderer>(image, -bounds.getPosition(), clip);
            juce::Graphics g(*context);
            window.paintEntireComponent(g, true);
        }
        juce::Graphics sg(screen);
        for (const auto& r : dirty)
            sg.drawImageAt(image.getClippedImage(r - bounds.getPosition()), r.getX(), r.getY());
        dirty.clear();
    }

    juce::Component& window;
    juce::Image::PixelFormat format;
    bool pixelTarget;
    testsupport::RepaintRecorder* recorder;
    juce::Image screen;
};

// Where the window's renderer lets the view write its pixels itself, the
// frames look as those made in its kept frame, in an ARGB window and in an
// RGB one; a paint that cannot (into an image) then shows the current frame.
TEST(AnalyzerWindowContent, FramesMadeInTheWindowsPixelsLookAsKeptFramesDo)
{
    OrvendaleAudioProcessor processor;
    processor.setRateAndBufferSizeDetails(48000.0, 256);
    processor.prepareToPlay(48000.0, 256);
    const auto feed = [&](const std::vector<double>& frequencies, float f0) {
        processor.engine->f0 = f0;
        feedPartials(processor, frequencies);
    };
    for (const auto format : { juce::Image::ARGB, juce::Image::RGB })
    {
        SCOPED_TRACE(format == juce::Image::ARGB ? "ARGB" : "RGB");
        ContentOnWindow direct(processor), kept(processor);
        direct.window.setVisible(true);
        kept.window.setVisible(true);
        PeerLike directPeer(direct.window, format, true), keptPeer(kept.window, format, false);
        const std::vector<std::pair<std::vector<double>, float>> frames {
            { { 250.0 }, 0.0f }, { { 300.0, 1200.0 }, 300.0f }, { { 320.0, 1150.0, 2500.0 }, 306.0f },
            { { 90.0, 4000.0 }, 120.0f }, { { 1000.0 }, 121.0f },
        };
        for (const auto& [frequencies, f0] : frames)
        {
            feed(frequencies, f0);
            direct.content.analyzer->timerCallback();
            kept.content.analyzer->timerCallback();
            ASSERT_EQ(directPeer.recorder->asked.getBounds(), keptPeer.recorder->asked.getBounds());
            directPeer.paintDirty();
            keptPeer.paintDirty();
            EXPECT_EQ(analyzertest::countDiffering(directPeer.screen, keptPeer.screen), 0) << f0;
        }
        EXPECT_GT(analyzertest::countBright(directPeer.screen, 240), 100) << "no spectrum line";
        EXPECT_EQ(analyzertest::countDiffering(direct.paint(), kept.paint()), 0);
    }
}

// The f0 line at the left edge, where its columns are cut to the view:
// moved by one column, it shows the grid as a fresh frame does.
TEST(AnalyzerWindowContent, AKeptFrameShowsTheF0LineAtTheEdgeAsAFreshFrameDoes)
{
    OrvendaleAudioProcessor processor;
    processor.setRateAndBufferSizeDetails(48000.0, 256);
    processor.prepareToPlay(48000.0, 256);
    const auto x = analyzertest::sine(1000.0, 48000.0, 2048, 0.1f);
    processor.analyzerRing->write(x.data(), x.size());
    const auto f0At = [](float lineX) { return 50.0f * std::pow(10.0f, 2.0f * lineX / 640.0f); };

    ContentOnWindow kept(processor);
    for (const float lineX : { 1.5f, 2.5f })
    {
        processor.engine->f0 = f0At(lineX);
        kept.content.analyzer->timerCallback();
        kept.paint();
    }
    const auto shown = kept.paint();
    ContentOnWindow fresh(processor);
    fresh.content.analyzer->timerCallback();
    EXPECT_EQ(analyzertest::countDiffering(shown, fresh.paint()), 0);
}

struct AnalyzerWindowOnScreen : testing::Test
{
    void SetUp() override
    {
        WINDOW_REQUIRE_DISPLAY();
        processor.setRateAndBufferSizeDetails(48000.0, 256);
        processor.prepareToPlay(48000.0, 256);
    }
    OrvendaleAudioProcessor processor;
};

TEST_F(AnalyzerWindowOnScreen, ShowsA640By480ContentAndClosesOnlyThroughItsAction)
{
    {
        AnalyzerWindow window(processor, nullptr);
        EXPECT_EQ(window.getName(), "Analyzer");
        EXPECT_TRUE(window.isOnDesktop());
        EXPECT_TRUE(window.isVisible());
        EXPECT_FALSE(window.isResizable());
        EXPECT_EQ(window.getContentComponent(), window.content.get());
        EXPECT_EQ(window.content->getWidth(), 640);
        EXPECT_EQ(window.content->getHeight(), 480);
        EXPECT_GT(window.getHeight(), 480) << "the title bar comes on top of the content";
        ASSERT_NE(window.getCloseButton(), nullptr);
        EXPECT_EQ(window.getMinimiseButton(), nullptr);
        EXPECT_EQ(window.getMaximiseButton(), nullptr);

        // Without an action the close button leaves the window open.
        windowtest::clickThroughPeer(*window.getCloseButton());
        EXPECT_TRUE(window.isOnDesktop());
    }

    // The action deletes the window from inside the close button's click.
    std::unique_ptr<AnalyzerWindow> window;
    int closes = 0;
    window = std::make_unique<AnalyzerWindow>(processor, [&] {
        ++closes;
        window.reset();
    });
    windowtest::pump();
    windowtest::clickThroughPeer(*window->getCloseButton());
    EXPECT_EQ(window, nullptr);
    EXPECT_EQ(closes, 1);
    windowtest::pump(); // anything queued for the deleted window runs harmlessly
}
} // namespace
