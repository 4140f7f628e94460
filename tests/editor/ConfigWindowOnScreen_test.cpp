/*
 * Follows a setting from a click or slider move in the Config window into the processor's
 * invisibleValueTree, and from there into the engine when the window closes. The tests open the
 * window through the window manager's button and tell a rebuild from none by the rebuild count and
 * the engine's address. They also check what a rebuild does to open windows: the Analyzer and
 * Config windows are replaced by new ones at the same bounds, while a close without a net change
 * leaves the engine and Analyzer alone. The last test destroys the editor with the Config window
 * still open.
 */
#include "dsp/VoiceEngine.h"
#include "editor/ConfigTestSupport.h"
#include "editor/ConfigWindow.h"
#include "editor/OrvendaleAudioProcessorEditor.h"
#include "editor/WindowManager.h"
#include "params/ParameterTable.h"
#include "processor/OrvendaleAudioProcessor.h"
#include "support/ProcessorTestSupport.h"
#include "WindowManagerTestSupport.h"

#include <gtest/gtest.h>

#include <algorithm>

namespace
{
using processortest::RebuildCounter;

// Reads the stored value straight from the tree, bypassing the window. With no child of that name
// JUCE hands back an invalid tree and so a void var, which converts to 0 or false; a test
// expecting a default value would not notice the missing child.
juce::var setting(OrvendaleAudioProcessor& p, const juce::Identifier& id)
{
    return p.invisibleValueTree.getChildWithName(id)[param];
}

TEST(ConfigWindowOnScreen, HasItsTitleACloseButtonAndAFixedContentArea)
{
    WINDOW_REQUIRE_DISPLAY();
    OrvendaleAudioProcessor processor;
    processor.rebuildEngine();
    // Created after the first rebuildEngine, so that build stays out of the count.
    RebuildCounter count(processor);
    ConfigWindow window(processor, nullptr);
    windowtest::pump();
    EXPECT_EQ(window.getName(), "Config");
    EXPECT_TRUE(window.isOnDesktop());
    EXPECT_TRUE(window.isVisible());
    EXPECT_NE(window.getCloseButton(), nullptr);
    EXPECT_EQ(window.getMinimiseButton(), nullptr);
    EXPECT_EQ(window.getMaximiseButton(), nullptr);
    EXPECT_FALSE(window.isResizable());
    ASSERT_EQ(window.getContentComponent(), window.content.get());
    EXPECT_EQ(window.content->getWidth(), 500);
    EXPECT_EQ(window.content->getHeight(), 200);

    // Without a close action its close button does nothing.
    windowtest::clickThroughPeer(*window.getCloseButton());
    windowtest::pump();
    EXPECT_TRUE(window.isOnDesktop());
    EXPECT_EQ(count.rebuilds, 0);
}

// The Config window opened through the window buttons.
struct ConfigThroughWindowManager : WindowManagerOnScreen
{
    // The base's teardown runs first; a top-level window that outlives it fails the test here
    // instead of disturbing the next one's window counts.
    void TearDown() override
    {
        WindowManagerOnScreen::TearDown();
        EXPECT_EQ(juce::TopLevelWindow::getNumTopLevelWindows(), 0);
    }

    // The manager owns the returned window. The pointer is null if the click opened nothing, and
    // it dangles once the window closes or a rebuild replaces it, so callers go back to
    // manager->configWindow after either.
    ConfigWindow* openConfig()
    {
        windowtest::clickThroughPeer(manager->configButton);
        windowtest::pump();
        return manager->configWindow.get();
    }

    // Out of the way of the window buttons, which the clicks must reach.
    void openAnalyzerAside()
    {
        manager->openAnalyzerWindow();
        manager->analyzerWindow->setTopLeftPosition(500, 80);
        windowtest::pump();
    }
};

TEST_F(ConfigThroughWindowManager, ClosingTheWindowRebuildsTheEngineOnceWithItsSettings)
{
    auto* first = openConfig();
    ASSERT_NE(first, nullptr);
    auto& window = *first;
    windowtest::clickThroughPeer(manager->configButton); // already open: nothing
    EXPECT_EQ(manager->configWindow.get(), first);

    // Used for comparing addresses, never dereferenced. The rebuild count is checked as well,
    // since a new engine could in principle land at the same address.
    const auto* engine = processor.engine.get();
    auto& content = *window.content;
    content.qualityLine.control->setValue(3.0, juce::sendNotificationSync);
    content.minF0Line.control->setValue(80.0, juce::sendNotificationSync);
    windowtest::clickThroughPeer(*content.lowLatencyLine.control);
    windowtest::pump();
    EXPECT_TRUE(static_cast<bool>(setting(processor, lowLatencyModeTreeSpec.id)));
    EXPECT_EQ(processor.engine.get(), engine) << "a change in the window rebuilt the engine";
    EXPECT_EQ(counter->rebuilds, 0);

    // This click destroys the window, so window, content and first dangle from here on and the
    // checks go through the manager.
    windowtest::clickThroughPeer(*window.getCloseButton());
    EXPECT_EQ(manager->configWindow, nullptr);
    EXPECT_EQ(juce::TopLevelWindow::getNumTopLevelWindows(), 0);
    EXPECT_EQ(counter->rebuilds, 1);
    EXPECT_EQ(processor.engine->upsamplingStages, 3);
    EXPECT_EQ(processor.engine->minF0, 80.0f);
    EXPECT_TRUE(processor.engine->lowLatency);
    // Dispatches the messages still queued from the close before the button is clicked again.
    windowtest::pump();

    // A new window shows what is stored.
    auto* again = openConfig();
    ASSERT_NE(again, nullptr);
    EXPECT_EQ(again->content->qualityLine.control->getValue(), 3.0);
    EXPECT_TRUE(again->content->lowLatencyLine.control->getToggleState());
}

TEST_F(ConfigThroughWindowManager, ClosingItReopensAnOpenAnalyzerWindowWhereItWas)
{
    openAnalyzerAside();
    const auto analyzerBounds = manager->analyzerWindow->getBounds();
    // A SafePointer turns null when its component is deleted, which tells a reopened window from
    // the old one left in place; equal bounds alone could not.
    juce::Component::SafePointer<juce::Component> analyzer(manager->analyzerWindow.get());

    auto* window = openConfig();
    ASSERT_NE(window, nullptr);
    // The quality starts at 0, so 2 is a real change and the close has a reason to rebuild.
    window->content->qualityLine.control->setValue(2.0, juce::sendNotificationSync);
    windowtest::clickThroughPeer(*window->getCloseButton());
    EXPECT_EQ(counter->rebuilds, 1);
    EXPECT_EQ(manager->configWindow, nullptr);
    ASSERT_NE(manager->analyzerWindow, nullptr);
    EXPECT_EQ(analyzer, nullptr) << "the former window is still there";
    EXPECT_EQ(manager->analyzerWindow->getBounds(), analyzerBounds);
    // The one window left is the reopened Analyzer; Config stays closed because the user closed
    // it.
    EXPECT_EQ(juce::TopLevelWindow::getNumTopLevelWindows(), 1);
    windowtest::pump();
}

TEST_F(ConfigThroughWindowManager, ClosingItWithNothingChangedKeepsTheEngine)
{
    openAnalyzerAside();
    juce::Component::SafePointer<juce::Component> analyzer(manager->analyzerWindow.get());
    const auto* engine = processor.engine.get();

    // A setting moved and moved back is no change either.
    auto* window = openConfig();
    ASSERT_NE(window, nullptr);
    window->content->qualityLine.control->setValue(4.0, juce::sendNotificationSync);
    // Going from 0 to 4 and back to 0 writes the setting twice but leaves it as it was. The
    // decision to rebuild must therefore rest on the values, not on whether a slider was touched.
    window->content->qualityLine.control->setValue(0.0, juce::sendNotificationSync);
    windowtest::clickThroughPeer(*window->getCloseButton());
    EXPECT_EQ(manager->configWindow, nullptr);
    EXPECT_EQ(counter->rebuilds, 0);
    EXPECT_EQ(processor.engine.get(), engine);
    // Still non-null means the very same Analyzer window survived.
    EXPECT_NE(analyzer, nullptr) << "the Analyzer window was reopened";
    windowtest::pump();
}

TEST_F(ConfigThroughWindowManager, AnotherRebuildReopensBothWindowsAtTheirBounds)
{
    openAnalyzerAside();
    auto* window = openConfig();
    ASSERT_NE(window, nullptr);
    // Moved to a chosen place, so that matching bounds later show a restored position and not just
    // the default one.
    window->setTopLeftPosition(300, 200);
    window->content->maxF0Line.control->setValue(1234.0, juce::sendNotificationSync);
    windowtest::pump();
    const auto configBounds = window->getBounds();
    juce::Component::SafePointer<juce::Component> former(window);
    const auto analyzerBounds = manager->analyzerWindow->getBounds();

    // The new sample rate makes prepareToPlay rebuild the engine while both windows are open. That
    // one rebuild also picks up the pending 1234 Hz, hence a count of 1. Afterwards window
    // dangles, and former shows that it was deleted.
    processor.setRateAndBufferSizeDetails(96000.0, 256);
    processor.prepareToPlay(96000.0, 256);
    EXPECT_EQ(counter->rebuilds, 1);
    ASSERT_NE(manager->configWindow, nullptr);
    ASSERT_NE(manager->analyzerWindow, nullptr);
    EXPECT_EQ(former, nullptr) << "the former window is still there";
    EXPECT_EQ(manager->configWindow->getBounds(), configBounds);
    EXPECT_EQ(manager->analyzerWindow->getBounds(), analyzerBounds);
    EXPECT_EQ(manager->configWindow->content->maxF0Line.control->getValue(), 1234.0);
    EXPECT_EQ(processor.engine->maxF0, 1234.0f);
    // The flag has been cleared again by the time the window is back.
    EXPECT_FALSE(manager->configWasOpen);
    EXPECT_EQ(juce::TopLevelWindow::getNumTopLevelWindows(), 2);
    windowtest::pump();
}

// The editor goes (the program's window closes) with the Config window open:
// the window goes with it and nothing is rebuilt; the settings it wrote reach
// the engine at the next rebuild.
TEST(ConfigWithTheEditor, ClosingTheEditorWithTheWindowOpenRebuildsNothing)
{
    WINDOW_REQUIRE_DISPLAY();
    OrvendaleAudioProcessor processor;
    processor.setRateAndBufferSizeDetails(48000.0, 256);
    processor.prepareToPlay(48000.0, 256);
    RebuildCounter count(processor);
    {
        // The inner block sets the editor's lifetime: leaving it destroys the editor, and its
        // window manager with it, while the processor lives on for the checks below.
        const auto editor = showEditor(processor);
        ASSERT_NE(editor, nullptr);

        windowtest::clickThroughPeer(editor->windowManager.configButton);
        ASSERT_NE(editor->windowManager.configWindow, nullptr);
        editor->windowManager.configWindow->content->qualityLine.control->setValue(2.0, juce::sendNotificationSync);
        windowtest::pump(50);
    }
    EXPECT_EQ(juce::TopLevelWindow::getNumTopLevelWindows(), 0);
    EXPECT_EQ(count.rebuilds, 0);
    // Tree and engine differ on purpose here: 2 is stored while the engine still runs with 0
    // stages, until the explicit rebuild below brings them together.
    EXPECT_EQ(processor.engine->upsamplingStages, 0);
    EXPECT_EQ(static_cast<double>(setting(processor, newQualityTreeSpec.id)), 2.0);
    windowtest::pump();

    processor.rebuildEngine();
    EXPECT_EQ(processor.engine->upsamplingStages, 2);
}
} // namespace
