#include "processor/OrvendaleAudioProcessor.h"

void OrvendaleAudioProcessor::getStateInformation(juce::MemoryBlock&) {}

void OrvendaleAudioProcessor::setStateInformation(const void*, int) {}
