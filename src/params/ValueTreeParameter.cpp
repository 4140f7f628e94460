#include "params/ValueTreeParameter.h"

juce::ValueTree createSettingsTree()
{
    return juce::ValueTree(TessivoxInvisibleValueTreeID, {},
                           { ValueTreeParameter<bool>(lowLatencyModeTreeSpec).toValueTree(),
                             ValueTreeParameter<int>(newQualityTreeSpec).toValueTree(),
                             ValueTreeParameter<float>(detectionHzLowTreeSpec).toValueTree(),
                             ValueTreeParameter<float>(detectionHzHighTreeSpec).toValueTree(),
                             ValueTreeParameter<float>(noisegateThresholdTreeSpec).toValueTree(),
                             ValueTreeParameter<int>(zerocrossThresholdTreeSpec).toValueTree() });
}
