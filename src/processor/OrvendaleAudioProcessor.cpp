/*
 * Runs the host's audio through the engine on channel 0 and copies the result to the other
 * outputs. prepareToPlay stores the block size and hands the current settings to replaceEngine. In
 * processBlock the gain comes first; then, if engineMutex is free and an engine exists, the block
 * goes to the analyzer ring and through runEngine. Otherwise it passes with the gain alone.
 */
#include "processor/OrvendaleAudioProcessor.h"

#include "dsp/RingBuffer.h"
#include "dsp/VoiceEngine.h"
#include "params/ParameterTable.h"
#include "params/ValueTreeParameter.h"
#include "processor/EngineRebuildParts.h"

#include <cmath>

namespace
{
juce::AudioProcessorValueTreeState::ParameterLayout createParameterLayout()
{
    juce::AudioProcessorValueTreeState::ParameterLayout layout;
    layout.add(gainSpec.createParameter(), formantSpec.createParameter(), pitchSpec.createParameter());
    return layout;
}

// A flat line at half height: the formant follows the pitch unchanged.
std::vector<CurveNodeData> defaultCurve()
{
    return {
        { true, false, true, 0.0f, 0.5f, false, true, true, 0.5f, 0.5f },
        { true, false, true, 1.0f, 0.5f, false, true, true, 0.5f, 0.5f },
    };
}
} // namespace

OrvendaleAudioProcessor::OrvendaleAudioProcessor()
    : juce::AudioProcessor(BusesProperties()
                               .withInput("Input", juce::AudioChannelSet::stereo(), true)
                               .withOutput("Output", juce::AudioChannelSet::stereo(), true)),
      parameters(*this, nullptr, TessivoxValueTreeID, createParameterLayout()),
      invisibleValueTree(createSettingsTree()),
      waveShaper(std::make_unique<auxkit::WaveShaper<float>>(defaultCurve())),
      stateVersion(std::make_unique<StateVersion>(StateVersion { juce::Identifier(productName), 513 }))
{
}

// Defined here because the unique_ptr members need the complete types of the engine, the ring and
// the rebuild helpers, which the header only declares.
OrvendaleAudioProcessor::~OrvendaleAudioProcessor() = default;

const juce::String OrvendaleAudioProcessor::getName() const { return productName; }

void OrvendaleAudioProcessor::prepareToPlay(double, int samplesPerBlock)
{
    blockSize = samplesPerBlock;
    // The false asks for a plain replacement, without a fade from the running engine.
    replaceEngine(currentSettings(), false);
}

void OrvendaleAudioProcessor::releaseResources() {}

void OrvendaleAudioProcessor::processBlock(juce::AudioBuffer<float>& buffer, juce::MidiBuffer&)
{
    juce::ScopedNoDenormals noDenormals;

    const int numSamples = buffer.getNumSamples();
    const int numInputs = getTotalNumInputChannels();
    const int numOutputs = std::min(getTotalNumOutputChannels(), buffer.getNumChannels());
    for (int channel = numInputs; channel < numOutputs; ++channel)
        buffer.clear(channel, 0, numSamples);

    // Channel 0 must exist before its pointer is taken below.
    if (buffer.getNumChannels() == 0 || numSamples <= 0)
        return;

    float* x = buffer.getWritePointer(0);
    const float g = gainDecibels.load(std::memory_order_relaxed);
    // At -100 dB or less the factor is exactly zero, so the input is silenced; above that, -20 dB
    // gives 0.1 and 20 dB gives 10.
    const float factor = g > -100.0f ? std::pow(10.0f, 0.05f * g) : 0.0f;
    juce::FloatVectorOperations::multiply(x, factor, numSamples);

    // The audio thread must not wait for a rebuild, so a taken lock costs this block its engine
    // pass rather than a dropout.
    if (engineMutex.try_lock())
    {
        if (engine != nullptr && analyzerRing != nullptr)
        {
            // Written before runEngine works on x, so the analyzer sees the input after gain, not
            // the engine's output.
            analyzerRing->write(x, static_cast<size_t>(numSamples));
            runEngine(x, numSamples);
        }
        engineMutex.unlock();
    }

    // Input on the other channels is not mixed in: a stereo signal leaves as its first channel on
    // both sides.
    for (int channel = 1; channel < numOutputs; ++channel)
        buffer.copyFrom(channel, 0, x, numSamples);
}

double OrvendaleAudioProcessor::getTailLengthSeconds() const { return 0.0; }
bool OrvendaleAudioProcessor::acceptsMidi() const { return false; }
bool OrvendaleAudioProcessor::producesMidi() const { return false; }
bool OrvendaleAudioProcessor::isMidiEffect() const { return false; }

bool OrvendaleAudioProcessor::hasEditor() const { return true; }
// Hosts expect at least one program, so a single unnamed one is reported and changes to it are
// ignored.
int OrvendaleAudioProcessor::getNumPrograms() { return 1; }
int OrvendaleAudioProcessor::getCurrentProgram() { return 0; }
void OrvendaleAudioProcessor::setCurrentProgram(int) {}
const juce::String OrvendaleAudioProcessor::getProgramName(int) { return {}; }
void OrvendaleAudioProcessor::changeProgramName(int, const juce::String&) {}

bool OrvendaleAudioProcessor::isBusesLayoutSupported(const BusesLayout& layouts) const
{
    const auto output = layouts.getMainOutputChannelSet();
    if (output != juce::AudioChannelSet::mono() && output != juce::AudioChannelSet::stereo())
        return false;
    // Input and output must match, so mono in with stereo out is refused.
    return layouts.getMainInputChannelSet() == output;
}

const std::unique_ptr<AlignedBuffer<float>>& OrvendaleAudioProcessor::getAnalyzerBuffer()
{
    // Each call refills the same buffer, so earlier contents last only until the next one.
    if (analyzerRing != nullptr && analyzerBuffer != nullptr)
        analyzerRing->read(analyzerBuffer->data, analyzerBuffer->size);
    return analyzerBuffer;
}
