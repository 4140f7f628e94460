#include "standalone/QuitSignalWatcher.h"

#include <gtest/gtest.h>

#include <csignal>

namespace
{
// Pumps the message loop until the count reaches the target or a second passes.
bool pumpUntil(const int& count, int target)
{
    for (int i = 0; i < 100 && count < target; ++i)
        juce::MessageManager::getInstance()->runDispatchLoopUntil(10);
    return count >= target;
}
} // namespace

// Each termination signal becomes one call on the message thread.
TEST(QuitSignalWatcher, TerminationSignalsReachTheMessageThreadOnce)
{
    int signals[] = {
        SIGTERM,
        SIGINT,
#ifdef SIGHUP
        SIGHUP,
#endif
    };
    for (const int sig : signals)
    {
        int calls = 0;
        bool onMessageThread = false;
        {
            QuitSignalWatcher watcher([&]
                                      {
                                          ++calls;
                                          onMessageThread = juce::MessageManager::getInstance()->isThisTheMessageThread();
                                      });
            ASSERT_EQ(std::raise(sig), 0);
            EXPECT_TRUE(pumpUntil(calls, 1)) << "signal " << sig;
            EXPECT_TRUE(onMessageThread);
            // Nothing more arrives until another signal does.
            juce::MessageManager::getInstance()->runDispatchLoopUntil(3 * QuitSignalWatcher::pollIntervalMs);
            EXPECT_EQ(calls, 1);
        }
    }
}
