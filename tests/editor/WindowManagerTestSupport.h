#pragma once

// The window buttons on real windows: on their own, with the engine rebuilds
// counted, or in the processor's editor.

#include "editor/OrvendaleAudioProcessorEditor.h"
#include "editor/WindowManager.h"
#include "processor/OrvendaleAudioProcessor.h"
#include "support/ProcessorTestSupport.h"
#include "support/WindowTestSupport.h"

#include <gtest/gtest.h>

#include <memory>

// The buttons on a window, clicked through the window system's entry, with
// the engine rebuilds counted from then on.
struct WindowManagerOnScreen : testing::Test
{
    void SetUp() override
    {
        WINDOW_REQUIRE_DISPLAY();
        processor.setRateAndBufferSizeDetails(48000.0, 256);
        processor.prepareToPlay(48000.0, 256);
        manager = std::make_unique<WindowManager>(processor);
        manager->setBounds(30, 412, 120, 52);
        manager->addToDesktop(0);
        manager->setVisible(true);
        windowtest::pump();
        counter = std::make_unique<processortest::RebuildCounter>(processor);
    }

    void TearDown() override
    {
        counter.reset();
        manager.reset();
        EXPECT_TRUE(processor.listeners.empty()) << "a listener stayed registered for a deleted object";
    }

    OrvendaleAudioProcessor processor;
    std::unique_ptr<WindowManager> manager;
    std::unique_ptr<processortest::RebuildCounter> counter;
};

// The processor's own editor, made as the host makes it, on a window of its
// own; null when the processor makes another editor.
inline std::unique_ptr<OrvendaleAudioProcessorEditor> showEditor(OrvendaleAudioProcessor& processor)
{
    std::unique_ptr<juce::AudioProcessorEditor> made(processor.createEditor());
    std::unique_ptr<OrvendaleAudioProcessorEditor> editor(dynamic_cast<OrvendaleAudioProcessorEditor*>(made.get()));
    if (editor == nullptr)
        return nullptr;
    made.release();
    editor->addToDesktop(0);
    editor->setVisible(true);
    windowtest::pump();
    return editor;
}
