#include "processor/OrvendaleAudioProcessor.h"

void OrvendaleAudioProcessor::rebuildEngine() {}
