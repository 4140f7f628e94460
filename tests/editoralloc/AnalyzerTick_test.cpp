#include "editor/AnalyzerWindow.h"
#include "editor/MiniAnalyzer.h"
#include "processor/OrvendaleAudioProcessor.h"
#include "support/AllocationCounter.h"

#include <gtest/gtest.h>

#include <cmath>

namespace
{
// A timer tick of either view copies and transforms in place: after the
// first frame (the framework's lazily made state) nothing is allocated.
TEST(AnalyzerTickAllocation, TicksAndFeedsAllocateNothing)
{
    if (!testsupport::AllocationCounter::isInterposing())
        GTEST_SKIP() << "allocations cannot be counted here";

    OrvendaleAudioProcessor processor;
    processor.setRateAndBufferSizeDetails(48000.0, 256);
    processor.prepareToPlay(48000.0, 256);
    std::vector<float> x(2048);
    for (size_t i = 0; i < x.size(); ++i)
        x[i] = 0.1f * std::sin(0.05f * static_cast<float>(i));
    processor.analyzerRing->write(x.data(), x.size());

    juce::Component parent;
    parent.setBounds(0, 0, 640, 480);
    MiniAnalyzer mini(processor);
    mini.stopTimer();
    mini.setBounds(0, 0, 439, 181);
    AnalyzerWindow::ContentComponent content(processor);
    content.setBounds(0, 0, 640, 480);
    parent.addAndMakeVisible(mini);
    parent.addAndMakeVisible(content);

    auto frame = [&] {
        mini.timerCallback();          // the mini analyzer's feed
        mini.analyzer->timerCallback(); // its tick
        content.analyzer->timerCallback();
    };
    frame();

    testsupport::AllocationCounter counter;
    for (int i = 0; i < 5; ++i)
        frame();
    const auto counts = counter.counts();
    EXPECT_EQ(counts.allocations, 0);
    EXPECT_EQ(counts.frees, 0);
}
} // namespace
