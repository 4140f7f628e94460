#include <juce_gui_basics/juce_gui_basics.h>
#include <gtest/gtest.h>

#include <cstdlib>

int main(int argc, char** argv)
{
    // Without a window manager the display lacks atoms that JUCE asks about;
    // a stand-alone program installs X error handlers that shrug that off, a
    // test executable only when it looks like one, set before JUCE opens the display.
    if (std::getenv("DISPLAY") != nullptr)
        juce::JUCEApplicationBase::createInstance = []() -> juce::JUCEApplicationBase* { return nullptr; };

    // The processor and value trees need JUCE's message manager and string pool.
    juce::ScopedJuceInitialiser_GUI juce;
    testing::InitGoogleTest(&argc, argv);
    return RUN_ALL_TESTS();
}
