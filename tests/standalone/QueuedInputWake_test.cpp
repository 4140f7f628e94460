#include "standalone/QueuedClick.h"
#include "standalone/QueuedInputWake.h"
#include "support/WindowTestSupport.h"

#include <gtest/gtest.h>

TEST(QueuedInputWake, AClickLeftInTheLibrarysQueueIsHandled)
{
#if JUCE_LINUX || JUCE_BSD
    if (! windowtest::haveDisplay())
        GTEST_SKIP() << "no display";

    juce::Component window;
    juce::TextButton button("Press");
    int clicks = 0;
    button.onClick = [&] { ++clicks; };
    window.setSize(200, 100);
    button.setBounds(0, 0, 200, 100);
    window.addAndMakeVisible(button);
    window.addToDesktop(juce::ComponentPeer::windowHasTitleBar);
    window.setVisible(true);
    windowtest::pump(300);

    // Without the wake the click waits for the next event of the connection.
    ASSERT_TRUE(queueClickAt(window, { 100, 50 }));
    windowtest::pump(200);
    ASSERT_EQ(clicks, 0) << "the click was read without help: nothing left to test";

    QueuedInputWake wake(window);
    windowtest::pump(200);
    EXPECT_EQ(clicks, 1);

    // With nothing queued it sends nothing.
    EXPECT_FALSE(wake.wakeIfInputWaits());
#else
    GTEST_SKIP() << "only the X11 peer leaves input in a queue";
#endif
}
