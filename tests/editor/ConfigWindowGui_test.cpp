/*
 * Opens the Config window directly over a processor, with no window manager between them, and
 * clicks its real close button. A slider move is stored at once but reaches the engine at the next
 * rebuild, which here the close action starts. The fixture builds the first engine, then counts
 * later rebuilds through a listener.
 */
#include "dsp/VoiceEngine.h"
#include "editor/ConfigTestSupport.h"
#include "editor/ConfigWindow.h"
#include "params/ParameterTable.h"
#include "processor/OrvendaleAudioProcessor.h"

#include <gtest/gtest.h>

namespace
{
struct RebuildCounter : OrvendaleAudioProcessor::ProcessorListener
{
    // Counting in one of the two callbacks makes a rebuild count once.
    void beforeEngineRebuild() override { ++rebuilds; }
    void afterEngineRebuild() override {}
    int rebuilds = 0;
};

struct ConfigWindowOnScreen : testing::Test
{
    OrvendaleAudioProcessor processor;
    RebuildCounter counter;

    void SetUp() override
    {
        if (! haveDisplay())
            GTEST_SKIP() << "no display";
        // The first engine is built before the counter is registered, so the tests start from zero
        // rebuilds.
        processor.rebuildEngine();
        processor.listeners.push_back(&counter);
    }
    // The list holds a raw pointer to counter, which is destroyed before processor, so it is
    // emptied first.
    void TearDown() override { processor.listeners.clear(); }
};

TEST_F(ConfigWindowOnScreen, HasTitleCloseButtonAndAFixedContentArea)
{
    ConfigWindow window(processor, nullptr);
    pumpMessages();
    EXPECT_EQ(window.getName(), "Config");
    EXPECT_TRUE(window.isOnDesktop());
    EXPECT_TRUE(window.isVisible());
    EXPECT_NE(window.getCloseButton(), nullptr);
    EXPECT_EQ(window.getMinimiseButton(), nullptr);
    EXPECT_EQ(window.getMaximiseButton(), nullptr);
    EXPECT_FALSE(window.isResizable());
    ASSERT_EQ(window.getContentComponent(), window.content.get());
    EXPECT_EQ(window.getContentComponent()->getWidth(), 500);
    EXPECT_EQ(window.getContentComponent()->getHeight(), 200);

    // Without a close action the close button does nothing.
    clickThroughPeer(window, *window.getCloseButton());
    pumpMessages();
    EXPECT_TRUE(window.isOnDesktop());
    EXPECT_EQ(counter.rebuilds, 0);
}

// The opener's action deletes the window from inside its close button and
// rebuilds the engine from what the window wrote.
TEST_F(ConfigWindowOnScreen, ClosingThroughTheCloseButtonRunsTheActionOnce)
{
    std::unique_ptr<ConfigWindow> window;
    int actions = 0;
    window = std::make_unique<ConfigWindow>(processor, [&] {
        ++actions;
        window.reset();
        processor.rebuildEngine();
    });
    pumpMessages();
    window->content->qualityLine.control->setValue(3.0, juce::sendNotificationSync);
    pumpMessages();
    // The slider already stands at 3, yet the engine keeps 0 stages until the close action
    // rebuilds it.
    EXPECT_EQ(processor.engine->upsamplingStages, 0);

    clickThroughPeer(*window, *window->getCloseButton());
    pumpMessages();
    EXPECT_EQ(window, nullptr);
    EXPECT_EQ(actions, 1);
    EXPECT_EQ(counter.rebuilds, 1);
    EXPECT_EQ(processor.engine->upsamplingStages, 3);
}
} // namespace
