#pragma once

#include <juce_data_structures/juce_data_structures.h>

// {type, version} of the saved processor state.
struct StateVersion
{
    juce::Identifier type;
    int version;
};
