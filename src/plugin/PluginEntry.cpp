// The entry points that join the layers: the framework's factories of the
// processor and the application, the processor's editor, and what the shell
// asks of the processor.

#include "editor/OrvendaleAudioProcessorEditor.h"
#include "processor/FftPlanFile.h"
#include "processor/OrvendaleAudioProcessor.h"
#include "standalone/CustomStandaloneFilterApp.h"
#include "standalone/PluginHooks.h"

juce::AudioProcessor* JUCE_CALLTYPE createPluginFilter()
{
    return new OrvendaleAudioProcessor();
}

juce::JUCEApplicationBase* juce_CreateApplication() { return new CustomStandaloneFilterApp(); }

juce::AudioProcessorEditor* OrvendaleAudioProcessor::createEditor()
{
    return new OrvendaleAudioProcessorEditor(*this);
}

void loadPluginFftPlans(const juce::File& planFile) { loadFftPlans(planFile); }

void givePluginFftPlanFile(juce::AudioProcessor& processor, const juce::File& planFile)
{
    if (auto* voiceChanger = dynamic_cast<OrvendaleAudioProcessor*>(&processor))
        voiceChanger->planFile = planFile;
}

StateLoadResult restorePluginState(juce::AudioProcessor& processor, const void* data, int sizeInBytes)
{
    if (auto* own = dynamic_cast<OrvendaleAudioProcessor*>(&processor))
        return own->restoreState(data, sizeInBytes);
    // Another processor decides alone what to make of the bytes.
    processor.setStateInformation(data, sizeInBytes);
    return StateLoadResult::restored;
}
