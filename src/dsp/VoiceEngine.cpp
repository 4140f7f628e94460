#include "dsp/VoiceEngine.h"

void VoiceEngine::process(const float*, float*, int) {}
