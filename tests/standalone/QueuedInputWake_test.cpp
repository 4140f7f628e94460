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
    // A late event of the window's own start (mapping, exposure) wakes the
    // connection too: then the click is read and another one is queued.
    int queued = 0;
    for (int attempt = 0; attempt < 5 && clicks == queued; ++attempt)
    {
        ASSERT_TRUE(queueClickAt(window, { 100, 50 }));
        ++queued;
        windowtest::pump(300);
    }
    if (clicks == queued)
        GTEST_SKIP() << "every click was read without help: the connection keeps waking";
    ASSERT_EQ(clicks, queued - 1);

    QueuedInputWake wake(window);
    windowtest::pump(300);
    EXPECT_EQ(clicks, queued);

    // With nothing queued it sends nothing.
    EXPECT_FALSE(wake.wakeIfInputWaits());
#else
    GTEST_SKIP() << "only the X11 peer leaves input in a queue";
#endif
}
