// libFuzzer target: arbitrary bytes handed to the processor as a saved state.
// Besides crashes and sanitizer findings, it fails when a restore leaves the
// processor with a value the engine could not be built from, or when the
// state it then writes does not read back the same.

#include "params/ParameterTable.h"
#include "params/ValueTreeParameter.h"
#include "processor/OrvendaleAudioProcessor.h"
#include "support/StateFixtures.h"

#include <juce_gui_basics/juce_gui_basics.h>

#include <cmath>
#include <cstdio>
#include <cstdlib>

namespace
{
[[noreturn]] void fail(const char* what)
{
    std::fprintf(stderr, "state invariant broken: %s\n", what);
    std::abort();
}

void checkSetting(const juce::ValueTree& settings, const TreeParameterSpec<bool>& spec)
{
    if (getTreeParameterValue(settings, spec).isVoid())
        fail("setting missing");
}

template <typename T>
void checkSetting(const juce::ValueTree& settings, const TreeParameterSpec<T>& spec)
{
    const auto value = getTreeParameterValue(settings, spec);
    if (value.isVoid())
        fail("setting missing");
    const double asDouble = static_cast<double>(value);
    const int asInt = static_cast<int>(value);
    if (! std::isfinite(asDouble) || asDouble < spec.minimum || asDouble > spec.maximum)
        fail("setting out of range");
    if (asInt < spec.minimum || asInt > spec.maximum)
        fail("setting out of range as int");
}

void checkParameter(OrvendaleAudioProcessor& processor, const ParameterSpec<float>& spec)
{
    const float value = processor.parameters.getRawParameterValue(spec.id)->load();
    if (! std::isfinite(value) || value < spec.minimum || value > spec.maximum)
        fail("parameter out of range");
}

void checkProcessor(OrvendaleAudioProcessor& processor)
{
    const auto& settings = processor.invisibleValueTree;
    forEachEngineSetting([&settings](const auto&, const auto& spec) { checkSetting(settings, spec); });

    checkParameter(processor, gainSpec);
    checkParameter(processor, formantSpec);
    checkParameter(processor, pitchSpec);

    const auto nodes = statefixtures::curveRecords(*processor.waveShaper);
    if (nodes.size() < 2)
        fail("curve with fewer than two nodes");
    for (size_t i = 0; i < nodes.size(); ++i)
    {
        for (const float v : { nodes[i].x, nodes[i].y, nodes[i].cx, nodes[i].cy })
            if (! (v >= 0.0f && v <= 1.0f))
                fail("curve coordinate outside 0..1");
        if (i > 0 && nodes[i].x < nodes[i - 1].x)
            fail("curve nodes not sorted");
    }
}
} // namespace

extern "C" int LLVMFuzzerInitialize(int*, char***)
{
    // The parameter state's timer needs a message manager. Never destroyed:
    // at exit JUCE's own statics may already be gone.
    static auto* juce = new juce::ScopedJuceInitialiser_GUI();
    juce::ignoreUnused(juce);
    return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    OrvendaleAudioProcessor processor;
    processor.setStateInformation(data, static_cast<int>(std::min<size_t>(size, 1 << 24)));
    checkProcessor(processor);

    const auto saved = statefixtures::stateOf(processor);
    OrvendaleAudioProcessor reloaded;
    statefixtures::load(reloaded, saved);
    checkProcessor(reloaded);
    if (! statefixtures::sameRecords(statefixtures::curveRecords(*processor.waveShaper),
                                     statefixtures::curveRecords(*reloaded.waveShaper)))
        fail("curve changed on reload");
    if (processor.invisibleValueTree.toXmlString() != reloaded.invisibleValueTree.toXmlString())
        fail("settings changed on reload");
    return 0;
}
