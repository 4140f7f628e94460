#pragma once

// The per-hop voice engine; built by the processor's engine rebuild.
class VoiceEngine
{
public:
    void process(const float* input, float* output, int numSamples);
};
