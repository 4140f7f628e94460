/*
 * Exercises the window buttons alone and inside the processor's editor, following the manager's
 * analyzerWindow pointer, the number of top-level windows and the processor's listener list. The
 * on-screen cases click through the peer and pump messages between steps, while a counter records
 * engine rebuilds. A manager that goes away must take its window and its listener registration
 * with it. A rebuild with the window open must end with a window open again, built on the new
 * engine.
 */
#include "editor/OrvendaleAudioProcessorEditor.h"
#include "editor/WindowManager.h"
#include "AnalyzerTestSupport.h"
#include "processor/OrvendaleAudioProcessor.h"
#include "WindowManagerTestSupport.h"

#include <gtest/gtest.h>

namespace
{
TEST(WindowManagerLayout, TwoWhiteTextButtonsTopAndBottom)
{
    OrvendaleAudioProcessor processor;
    {
        // The inner scope ends the manager before the processor, so the listener list can be
        // checked after the manager's destructor has run.
        WindowManager manager(processor);
        manager.setBounds(30, 412, 120, 52);
        EXPECT_EQ(manager.analyzerButton.getButtonText(), "Analyzer");
        EXPECT_EQ(manager.configButton.getButtonText(), "Config");
        EXPECT_EQ(manager.analyzerButton.getBounds(), juce::Rectangle<int>(0, 0, 120, 20));
        // Child bounds are relative to the manager, so its 30, 412 position does not show. Two 20
        // pixel buttons in a height of 52 leave a gap of 12, which puts the lower one at 20 + 12 =
        // 32.
        EXPECT_EQ(manager.configButton.getBounds(), juce::Rectangle<int>(0, 32, 120, 20));
        for (auto* b : { &manager.analyzerButton, &manager.configButton })
        {
            EXPECT_EQ(b->findColour(juce::TextButton::textColourOnId), juce::Colours::white);
            EXPECT_EQ(b->findColour(juce::TextButton::textColourOffId), juce::Colours::white);
            EXPECT_TRUE(b->isVisible());
        }
        // Construction alone registers the manager, once, and nothing else listens yet.
        EXPECT_EQ(processor.listeners, std::vector<OrvendaleAudioProcessor::ProcessorListener*> { &manager });
    }
    EXPECT_TRUE(processor.listeners.empty());
}

TEST_F(WindowManagerOnScreen, OpensOneAnalyzerWindowAndClosesItThroughItsCloseButton)
{
    windowtest::clickThroughPeer(manager->analyzerButton);
    ASSERT_NE(manager->analyzerWindow, nullptr);
    // Kept to compare identity: a second click must leave this very window in place, not swap in
    // an equal one.
    auto* first = manager->analyzerWindow.get();
    EXPECT_TRUE(first->isOnDesktop());

    windowtest::clickThroughPeer(manager->analyzerButton); // already open: nothing
    EXPECT_EQ(manager->analyzerWindow.get(), first);
    EXPECT_EQ(juce::TopLevelWindow::getNumTopLevelWindows(), 1);

    windowtest::pump();
    windowtest::clickThroughPeer(*first->getCloseButton());
    EXPECT_EQ(manager->analyzerWindow, nullptr);
    EXPECT_EQ(juce::TopLevelWindow::getNumTopLevelWindows(), 0);
    // The counter started in SetUp, after the engine was prepared, so zero covers both the opening
    // and the closing.
    EXPECT_EQ(counter->rebuilds, 0) << "closing the Analyzer window rebuilt the engine";
    windowtest::pump();

    // A second round shows that closing cleared the pointer; a stale one would make this click
    // count as already open.
    windowtest::clickThroughPeer(manager->analyzerButton);
    ASSERT_NE(manager->analyzerWindow, nullptr);
    windowtest::pump();
    windowtest::clickThroughPeer(*manager->analyzerWindow->getCloseButton());
    EXPECT_EQ(manager->analyzerWindow, nullptr);
    windowtest::pump();
}

TEST_F(WindowManagerOnScreen, RebuildReopensTheWindowAtTheSameBoundsOnTheNewEngine)
{
    manager->openAnalyzerWindow();
    const juce::Rectangle<int> placed(120, 90, manager->analyzerWindow->getWidth(),
                                      manager->analyzerWindow->getHeight());
    // Moves the window to a position chosen here, at its own size, so the later comparison covers
    // more than the default placement.
    manager->analyzerWindow->setBounds(placed);
    windowtest::pump();
    // Read back after pumping, because the window system may adjust the bounds that were asked
    // for.
    const auto before = manager->analyzerWindow->getBounds();

    processor.setRateAndBufferSizeDetails(96000.0, 256);
    processor.prepareToPlay(96000.0, 256);
    ASSERT_NE(manager->analyzerWindow, nullptr);
    EXPECT_EQ(manager->analyzerWindow->getBounds(), before);
    // The first window's analyzer was made at 48000, so 96000 here shows that the window was built
    // again after the rate change.
    EXPECT_EQ(manager->analyzerWindow->content->analyzer->sampleRate, 96000) << "not a fresh window";
    EXPECT_EQ(manager->analyzerWindow->content->analyzer->windowSize, 4096);
    // The note that a window has to be reopened is used up by the reopening, so it cannot carry
    // over to the next rebuild.
    EXPECT_FALSE(manager->analyzerWasOpen);
    EXPECT_EQ(juce::TopLevelWindow::getNumTopLevelWindows(), 1);
    EXPECT_EQ(counter->rebuilds, 1);

    // A rebuild with the window closed opens nothing.
    windowtest::clickThroughPeer(*manager->analyzerWindow->getCloseButton());
    processor.rebuildEngine();
    EXPECT_EQ(manager->analyzerWindow, nullptr);
    // The manager and the rebuild counter are still registered, each once, after two rebuilds.
    EXPECT_EQ(processor.listeners.size(), 2u);
}

TEST_F(WindowManagerOnScreen, GoingAwayWithTheWindowOpenDeletesItQuietly)
{
    windowtest::clickThroughPeer(manager->analyzerButton);
    ASSERT_NE(manager->analyzerWindow, nullptr);
    windowtest::pump();
    // Destroys the manager while it still owns an open window.
    manager.reset();
    EXPECT_EQ(juce::TopLevelWindow::getNumTopLevelWindows(), 0);
    EXPECT_EQ(counter->rebuilds, 0);
    windowtest::pump();
    processor.rebuildEngine(); // no call reaches the deleted manager
    // The counter is still listening, so a count of one proves that the rebuild did notify its
    // listeners.
    EXPECT_EQ(counter->rebuilds, 1);
}
// The editor on a window, as the program shows it: the Analyzer window opened
// and closed with the mouse, then the editor closed with the window open.
TEST(EditorWithWindows, ClosingTheEditorWithTheAnalyzerWindowOpenLeavesNothingBehind)
{
    WINDOW_REQUIRE_DISPLAY();
    OrvendaleAudioProcessor processor;
    processor.setRateAndBufferSizeDetails(48000.0, 256);
    processor.prepareToPlay(48000.0, 256);
    {
        // Scoped so that the editor, its manager and the open Analyzer window are gone before the
        // final checks, while the processor lives on.
        const auto editor = showEditor(processor);
        ASSERT_NE(editor, nullptr);
        // Taken with the Analyzer window closed; the same three must remain after the reopening
        // below.
        EXPECT_EQ(processor.listeners.size(), 3u);

        windowtest::clickThroughPeer(editor->windowManager.analyzerButton);
        ASSERT_NE(editor->windowManager.analyzerWindow, nullptr);
        windowtest::pump(100); // the window paints and its analyzer ticks
        windowtest::clickThroughPeer(*editor->windowManager.analyzerWindow->getCloseButton());
        EXPECT_EQ(editor->windowManager.analyzerWindow, nullptr);
        windowtest::pump();

        windowtest::clickThroughPeer(editor->windowManager.analyzerButton);
        ASSERT_NE(editor->windowManager.analyzerWindow, nullptr);
        processor.rebuildEngine(); // reopened: listeners unchanged
        ASSERT_NE(editor->windowManager.analyzerWindow, nullptr);
        EXPECT_EQ(processor.listeners.size(), 3u);
        windowtest::pump(100);
    }
    EXPECT_EQ(juce::TopLevelWindow::getNumTopLevelWindows(), 0);
    EXPECT_TRUE(processor.listeners.empty());
    windowtest::pump();
    // With the editor deleted, a listener left behind would be called here on a dead object.
    processor.rebuildEngine();
}
} // namespace
