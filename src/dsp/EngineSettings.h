#pragma once

// Everything a VoiceEngine is built from: a plain record, so that the engine
// knows nothing of where the values come from (the processor derives them
// from its settings tree, host parameters, block size and sample rate).
struct EngineSettings
{
    bool lowLatency = false;
    int blockSize = 512;
    int hopSize = 256;
    int upsamplingStages = 0;
    int fftOrder = 10;
    int fftOrderExtra = 2;
    float minF0 = 50.0f;
    float maxF0 = 800.0f;
    float pitchRange[2] = { 0.5f, 2.0f };
    float formantRange[2] = { 0.5f, 2.0f };
    float sampleRate = 48000.0f;
    float pitchFactor = 1.0f;
    float formantFactor = 1.0f;
};
