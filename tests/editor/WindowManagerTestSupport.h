#pragma once

// The window buttons on a real window, clicked through the window system's
// entry, with the engine rebuilds counted from then on.

#include "editor/WindowManager.h"
#include "processor/OrvendaleAudioProcessor.h"
#include "support/ProcessorTestSupport.h"
#include "support/WindowTestSupport.h"

#include <gtest/gtest.h>

#include <memory>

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
