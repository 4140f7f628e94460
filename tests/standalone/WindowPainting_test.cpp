#include "editor/AnalyzerWindow.h"
#include "editor/OrvendaleAudioProcessorEditor.h"
#include "editor/PitchLine.h"
#include "auxkit/PixelTarget.h"
#include "dsp/VoiceEngine.h"
#include "processor/OrvendaleAudioProcessor.h"
#include "standalone/EmbeddedFont.h"
#include "standalone/Notification.h"
#include "support/WindowTestSupport.h"

#include <gtest/gtest.h>

#include <cmath>
#include <set>
#include <utility>
#include <vector>

namespace
{
// Lies over everything else of a window and takes no clicks: every repaint of
// the window paints it too, over the area repainted.
struct PaintProbe : juce::Component
{
    PaintProbe() { setInterceptsMouseClicks(false, false); }

    void paint(juce::Graphics& g) override
    {
        ++paints;
        // The repainted columns and rows, from the clip region itself (its
        // bounds would join two distant columns).
        for (int x = 0; x < getWidth(); ++x)
            if (g.clipRegionIntersects({ x, 0, 1, getHeight() }))
                columns.insert(x);
        for (int y = 0; y < getHeight(); ++y)
            if (g.clipRegionIntersects({ 0, y, getWidth(), 1 }))
                rows.insert(y);
    }

    void reset()
    {
        paints = 0;
        columns.clear();
        rows.clear();
    }

    int paints = 0;
    std::set<int> columns, rows;
};

// The main window's content as the stand-alone program lays it out: the
// editor with the notification strip over its top 38 pixels.
struct MainContent : juce::Component
{
    explicit MainContent(OrvendaleAudioProcessor& p) : editor(p)
    {
        addAndMakeVisible(editor);
        addAndMakeVisible(notification);
        addAndMakeVisible(probe);
        setSize(640, 480);
        notification.setBounds(0, 0, 640, 38);
        notification.setMargin(8);
        probe.setBounds(getLocalBounds());
    }

    OrvendaleAudioProcessorEditor editor;
    Notification notification;
    PaintProbe probe;
};

struct AnalyzerContent : juce::Component
{
    explicit AnalyzerContent(OrvendaleAudioProcessor& p) : content(p)
    {
        addAndMakeVisible(content);
        addAndMakeVisible(probe);
        setSize(640, 480);
        content.setBounds(getLocalBounds());
        probe.setBounds(getLocalBounds());
    }

    AnalyzerWindow::ContentComponent content;
    PaintProbe probe;
};

class WindowPainting : public testing::Test
{
protected:
    void SetUp() override
    {
        WINDOW_REQUIRE_DISPLAY();
        // The program's look, whose windows paint through its renderer.
        juce::LookAndFeel::setDefaultLookAndFeel(&look);
        installEmbeddedFont();
        processor.setRateAndBufferSizeDetails(48000.0, 256);
        processor.prepareToPlay(48000.0, 256);
        main = std::make_unique<MainContent>(processor);
        analyzer = std::make_unique<AnalyzerContent>(processor);
        for (auto* window : { static_cast<juce::Component*>(main.get()), static_cast<juce::Component*>(analyzer.get()) })
        {
            window->addToDesktop(juce::ComponentPeer::windowAppearsOnTaskbar);
            window->setVisible(true);
        }
        main->setTopLeftPosition(0, 0);
        analyzer->setTopLeftPosition(0, 500);
        windowtest::pump(300);
    }

    void TearDown() override
    {
        analyzer.reset();
        main.reset();
        juce::LookAndFeel::setDefaultLookAndFeel(nullptr);
    }

    // New input for the analyzers, as the audio thread would write it.
    void feedVoice()
    {
        std::vector<float> x(2048);
        for (size_t i = 0; i < x.size(); ++i)
            x[i] = 0.1f * std::sin(0.05f * static_cast<float>(i + phase));
        phase += 256;
        processor.analyzerRing->write(x.data(), x.size());
    }

    // Pumps the message loop for a time, with new input every 16 ms.
    void pumpWithVoice(int milliseconds)
    {
        for (int t = 0; t < milliseconds; t += 16)
        {
            feedVoice();
            windowtest::pump(16);
        }
    }

    // Pumps until a tenth of a second passes without any paint (the first
    // frames, a busy machine), at most three seconds.
    void settle()
    {
        for (int i = 0; i < 30; ++i)
        {
            main->probe.reset();
            analyzer->probe.reset();
            windowtest::pump(100);
            if (main->probe.paints == 0 && analyzer->probe.paints == 0)
                return;
        }
    }

    // The pitch line's x for an f0 at a share of its axis.
    void setF0(float share)
    {
        auto& engine = *processor.engine;
        engine.f0 = std::pow(10.0f, engine.logMinF0 + share * (engine.logMaxF0 - engine.logMinF0));
    }

    PixelTargetLookAndFeel look; // outlives the windows
    OrvendaleAudioProcessor processor;
    std::unique_ptr<MainContent> main;
    std::unique_ptr<AnalyzerContent> analyzer;
    size_t phase = 0;
};

TEST_F(WindowPainting, NothingChangedRepaintsNothingAndAPitchChangeOnlyTheLinesColumns)
{
    setF0(0.25f);
    settle();
    main->probe.reset();
    analyzer->probe.reset();
    windowtest::pump(500);
    EXPECT_EQ(main->probe.paints, 0) << "a frame with nothing changed repainted the editor";
    EXPECT_EQ(analyzer->probe.paints, 0) << "a frame with nothing changed repainted the Analyzer window";

    // x = round(309 / 4) = 77, then round(309 * 0.75) = 232 (rounding half up)
    // in the pitch line, which starts at 246, 41 in the editor.
    main->probe.reset();
    setF0(0.75f);
    windowtest::pump(200);
    EXPECT_GT(main->probe.paints, 0);
    std::set<int> expected;
    for (const int x : { 77, 232 })
        for (int c = x - 2; c < x + 2; ++c)
            expected.insert(246 + c);
    EXPECT_EQ(main->probe.columns, expected);
    ASSERT_FALSE(main->probe.rows.empty());
    EXPECT_EQ(*main->probe.rows.begin(), 41);
    EXPECT_EQ(*main->probe.rows.rbegin(), 459);
}

TEST_F(WindowPainting, MinimisedWindowsPaintNothingAndANoticePostedMeanwhileShowsAfterwards)
{
    auto& strip = main->notification.getPImpl().controller;

    // The main window minimised: its editor, mini analyzer, pitch line and
    // strip paint nothing while the voice and the pitch change and a notice
    // is posted; the Analyzer window, still shown, goes on.
    windowtest::setMinimised(*main, true);
    ASSERT_TRUE(main->getPeer()->isMinimised());
    main->probe.reset();
    analyzer->probe.reset();
    main->notification.getHandle().add("test notice", 0, {}, false);
    for (const float share : { 0.2f, 0.8f })
    {
        setF0(share);
        pumpWithVoice(250);
    }
    EXPECT_EQ(main->probe.paints, 0) << "the minimised main window was painted";
    EXPECT_GT(analyzer->probe.paints, 0) << "the Analyzer window follows its own visibility";
    // Not even their frame timers tick meanwhile.
    auto& mini = main->editor.miniAnalyzer;
    const std::vector<std::pair<const char*, juce::Timer*>> frameTimers {
        { "editor", &main->editor }, { "mini analyzer", &mini }, { "mini analyzer view", mini.analyzer.get() },
        { "strip", &main->notification } };
    for (const auto& [name, timer] : frameTimers)
        EXPECT_FALSE(timer->isTimerRunning()) << "the " << name << "'s timer ran while minimised";
    EXPECT_TRUE(analyzer->content.analyzer->isTimerRunning());
    EXPECT_EQ(strip.stateManager.state, PanelState::show);
    EXPECT_EQ(strip.transitionTimer.tick, 0u) << "the strip's animation ran while nothing showed it";

    // Restored: the notice slides in and stays.
    windowtest::setMinimised(*main, false);
    pumpWithVoice(1200);
    EXPECT_GT(main->probe.paints, 0);
    EXPECT_EQ(strip.stateManager.state, PanelState::shown);
    EXPECT_EQ(strip.label.getX(), 0);
    EXPECT_EQ(strip.label.label.getText(), "test notice");
    for (const auto& [name, timer] : frameTimers)
        EXPECT_EQ(timer->getTimerInterval(), 16) << "the " << name << "'s timer did not come back";

    // The Analyzer window minimised by itself paints nothing either.
    windowtest::setMinimised(*analyzer, true);
    analyzer->probe.reset();
    pumpWithVoice(500);
    EXPECT_EQ(analyzer->probe.paints, 0) << "the minimised Analyzer window was painted";
    EXPECT_FALSE(analyzer->content.analyzer->isTimerRunning());
    EXPECT_TRUE(main->editor.isTimerRunning());
}
} // namespace
