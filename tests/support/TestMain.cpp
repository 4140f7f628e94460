#include "support/WindowTestSupport.h"

#include <juce_gui_basics/juce_gui_basics.h>
#include <gtest/gtest.h>

#include <cstdlib>

#if JUCE_LINUX || JUCE_BSD
#include <dlfcn.h>
#endif

int main(int argc, char** argv)
{
    if (std::getenv("DISPLAY") != nullptr)
    {
        // Without a window manager the display lacks atoms that JUCE asks about;
        // a stand-alone program installs X error handlers that shrug that off, a
        // test executable only when it looks like one, set before JUCE opens the display.
        juce::JUCEApplicationBase::createInstance = []() -> juce::JUCEApplicationBase* { return nullptr; };
#if JUCE_LINUX || JUCE_BSD
        // JUCE unloads Xlib at shutdown; its caches (cursors, event queues)
        // would then be reachable from nowhere and look leaked to the leak
        // checker. Keep the library loaded until the process ends.
        static void* const xlib = dlopen("libX11.so.6", RTLD_LAZY | RTLD_NODELETE);
        (void) xlib;
        // JUCE looks WM_STATE up once, when it opens the display, and tests
        // minimise without a window manager by setting it: it must exist by then.
        windowtest::Xlib().makeWindowStateAtom();
#endif
    }

    // The processor and value trees need JUCE's message manager and string pool.
    juce::ScopedJuceInitialiser_GUI juce;
    testing::InitGoogleTest(&argc, argv);
    return RUN_ALL_TESTS();
}
