/*
 * Installs one handler for the watched signals, and a timer polls the flag it raises, so the
 * callback runs outside signal context. The flag and the saved actions are shared by the whole
 * process; the destructor puts those actions back.
 */
#include "standalone/QuitSignalWatcher.h"

#include <atomic>
#include <csignal>

#if JUCE_LINUX || JUCE_MAC || JUCE_BSD
#include <signal.h>
#define TESSIVOX_POSIX_SIGNALS 1
#else
#define TESSIVOX_POSIX_SIGNALS 0
#endif

namespace
{
// Lock-free, so the handler may set it.
std::atomic<bool> quitSignalled { false };
static_assert(std::atomic<bool>::is_always_lock_free);

extern "C" void onQuitSignal(int) { quitSignalled.store(true, std::memory_order_relaxed); }

constexpr int watchedSignals[] = {
    SIGTERM,
    SIGINT,
#ifdef SIGHUP
    SIGHUP,
#endif
};
constexpr int numWatched = static_cast<int>(sizeof(watchedSignals) / sizeof(watchedSignals[0]));

#if TESSIVOX_POSIX_SIGNALS
struct sigaction previousActions[numWatched];
#else
void (*previousHandlers[numWatched])(int);
#endif
} // namespace

QuitSignalWatcher::QuitSignalWatcher(std::function<void()> onQuitRequested) : onQuit(std::move(onQuitRequested))
{
    // Cleared before the handlers go in: a flag left by an earlier watcher must not fire, and a
    // signal arriving during installation must not be lost.
    quitSignalled.store(false, std::memory_order_relaxed);
    for (int i = 0; i < numWatched; ++i)
    {
#if TESSIVOX_POSIX_SIGNALS
        struct sigaction action {};
        action.sa_handler = onQuitSignal;
        sigemptyset(&action.sa_mask);
        // The kernel restores the default on delivery: a second signal ends the program.
        action.sa_flags = static_cast<int>(SA_RESTART | SA_RESETHAND);
        sigaction(watchedSignals[i], &action, &previousActions[i]);
#else
        // std::signal restores the default on delivery as well.
        previousHandlers[i] = std::signal(watchedSignals[i], onQuitSignal);
#endif
    }
    startTimer(pollIntervalMs);
}

QuitSignalWatcher::~QuitSignalWatcher()
{
    stopTimer();
    for (int i = 0; i < numWatched; ++i)
    {
#if TESSIVOX_POSIX_SIGNALS
        sigaction(watchedSignals[i], &previousActions[i], nullptr);
#else
        // SIG_ERR means installing failed and is no handler to put back, so the default is used.
        std::signal(watchedSignals[i], previousHandlers[i] == SIG_ERR ? SIG_DFL : previousHandlers[i]);
#endif
    }
}

void QuitSignalWatcher::timerCallback()
{
    // Reads and clears in one step, so a signal arriving meanwhile is kept for the next poll;
    // several signals before one poll make one call.
    if (!quitSignalled.exchange(false, std::memory_order_relaxed))
        return;
    if (onQuit)
        onQuit();
}
