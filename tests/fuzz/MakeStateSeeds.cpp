// Writes the seed corpus of the state fuzzer: a few valid state blocks.
// Usage: tessivox-state-seeds DIR

#include "params/ParameterTable.h"
#include "processor/OrvendaleAudioProcessor.h"
#include "support/StateFixtures.h"

#include <juce_gui_basics/juce_gui_basics.h>

#include <iostream>

namespace
{
// Replaces the contents of an existing file of that name. A failed write is reported on stderr and
// the run goes on to the next seed.
void write(const juce::File& dir, const char* name, const juce::MemoryBlock& block)
{
    const auto file = dir.getChildFile(name);
    if (! file.replaceWithData(block.getData(), block.getSize()))
        std::cerr << "cannot write " << file.getFullPathName() << "\n";
}
} // namespace

int main(int argc, char** argv)
{
    if (argc != 2)
    {
        std::cerr << "usage: tessivox-state-seeds DIR\n";
        return 2;
    }
    // Must outlive the processors below, whose parameter state runs a timer that needs the message
    // manager.
    juce::ScopedJuceInitialiser_GUI juce;
    // A relative DIR is resolved against the working directory; an absolute one is taken as it is.
    const juce::File dir = juce::File::getCurrentWorkingDirectory().getChildFile(argv[1]);
    dir.createDirectory();

    {
        OrvendaleAudioProcessor processor;
        write(dir, "default.state", statefixtures::stateOf(processor));
    }
    {
        OrvendaleAudioProcessor processor;
        auto* pitch = processor.parameters.getParameter(pitchSpec.id);
        // The host-facing setter takes 0..1. Pitch already has that range, but gain runs from -6
        // to 30, so 9 is converted first: 15 / 36, about 0.417.
        pitch->setValueNotifyingHost(0.75f);
        auto* gain = processor.parameters.getParameter(gainSpec.id);
        gain->setValueNotifyingHost(gain->convertTo0to1(9.0f));
        auto& settings = processor.invisibleValueTree;
        // Engine settings are not host parameters: each is a child tree holding its value in one
        // property, written here without an undo manager.
        settings.getChildWithName(newQualityTreeSpec.id).setProperty(param, 3.0, nullptr);
        settings.getChildWithName(lowLatencyModeTreeSpec.id).setProperty(param, true, nullptr);
        settings.getChildWithName(detectionHzHighTreeSpec.id).setProperty(param, 1100.0, nullptr);
        // Four nodes in ascending x, with the inner ones flagged differently from the ends and one
        // control point off centre.
        processor.waveShaper->setPoints({
            { true, false, true, 0.0f, 0.3f, false, true, true, 0.5f, 0.5f },
            { false, true, true, 0.35f, 0.6f, false, true, true, 0.2f, 0.8f },
            { false, true, true, 0.7f, 0.4f, false, true, true, 0.5f, 0.5f },
            { true, false, true, 1.0f, 0.5f, false, true, true, 0.5f, 0.5f },
        });
        write(dir, "edited.state", statefixtures::stateOf(processor));
    }
    write(dir, "version512.state", statefixtures::makeBlock(statefixtures::version512Xml()));
    {
        // Nested far beyond what a state may be, in under the fuzzer's 4 KB.
        OrvendaleAudioProcessor processor;
        auto text = statefixtures::xmlTextOf(statefixtures::stateOf(processor));
        const int curve = text.indexOf("<wave_shaper");
        // Opens 400 elements just before the curve and closes them before the root's end tag, so
        // the XML stays well formed with the curve 400 levels deeper. The tags add 400 * 3 + 400 *
        // 4 = 2800 characters.
        text = text.substring(0, curve) + juce::String::repeatedString("<a>", 400)
               + text.substring(curve).replace("</Tessivox>", juce::String::repeatedString("</a>", 400) + "</Tessivox>");
        write(dir, "deep-nesting.state", statefixtures::makeBlock(text));
    }
    // As many curve nodes as fit in 4 KB.
    write(dir, "many-nodes.state", statefixtures::stateWithCurveNodes(14));
    return 0;
}
