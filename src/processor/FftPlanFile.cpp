#include "processor/FftPlanFile.h"

#include "sig/Fft.h"

namespace
{
// A few kilobytes in practice; anything far larger is not ours.
constexpr juce::int64 largestPlanFile = 4 * 1024 * 1024;
} // namespace

bool loadFftPlans(const juce::File& file)
{
    if (!file.existsAsFile() || file.getSize() > largestPlanFile)
        return false;
    juce::MemoryBlock data;
    if (!file.loadFileAsData(data))
        return false;
    return sig::importPlans(std::string(static_cast<const char*>(data.getData()), data.getSize()));
}

bool saveFftPlans(const juce::File& file)
{
    const auto text = sig::exportPlans();
    if (text.empty() || !file.getParentDirectory().createDirectory())
        return false;
    // A file cut short (a crash, a full disk) fails its checksum at the next
    // start, and the plans are measured again.
    return file.replaceWithData(text.data(), text.size());
}
