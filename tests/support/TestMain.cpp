#include <juce_gui_basics/juce_gui_basics.h>
#include <gtest/gtest.h>

int main(int argc, char** argv)
{
    // The processor and value trees need JUCE's message manager and string pool.
    juce::ScopedJuceInitialiser_GUI juce;
    testing::InitGoogleTest(&argc, argv);
    return RUN_ALL_TESTS();
}
