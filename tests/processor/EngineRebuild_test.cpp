/*
 * Prepares a processor and rebuilds its engine, then checks what a listener, the detector and the
 * analyzer buffers see afterwards. Most tests go through prepare, which sets the play
 * configuration before calling prepareToPlay; two also call rebuildEngine directly on a processor
 * that already has an engine. A RecordingListener turns its callbacks into strings in a shared
 * log, so a single vector comparison covers call order, lock state and engine presence. The last
 * test feeds unusable sample rates and expects a working engine all the same.
 */
#include "processor/OrvendaleAudioProcessor.h"
#include "dsp/RingBuffer.h"
#include "dsp/VoiceEngine.h"
#include "params/ParameterTable.h"

#include <gtest/gtest.h>

#include <cmath>
#include <future>
#include <limits>
#include <string>
#include <vector>

namespace
{
struct RecordingListener : OrvendaleAudioProcessor::ProcessorListener
{
    RecordingListener(OrvendaleAudioProcessor& p, std::vector<std::string>& log, std::string name)
        : processor(p), events(log), label(std::move(name))
    {
        // Listeners join by a plain push_back, so the order the tests expect in the log is the
        // order of construction.
        processor.listeners.push_back(this);
    }

    ~RecordingListener() override
    {
        // The destructor reaches into the processor, so a listener must be destroyed before it.
        // The tests get this by declaring the processor first.
        auto& list = processor.listeners;
        list.erase(std::find(list.begin(), list.end(), this));
    }

    void beforeEngineRebuild() override { record("before"); }
    void afterEngineRebuild() override { record("after"); }

    void record(const char* what)
    {
        // No call holds engineMutex, so the audio path keeps running the
        // engine while a listener works. Probed from another thread, as the
        // audio thread would: try-locking a mutex this thread may own is
        // undefined.
        const bool free = std::async(std::launch::async, [this] {
                              // A successful try_lock has to be undone on the same thread before
                              // the task ends; otherwise the mutex would stay locked and the next
                              // engine access would hang.
                              const bool locked = processor.engineMutex.try_lock();
                              if (locked)
                                  processor.engineMutex.unlock();
                              return locked;
                          }).get();
        // A suffix appears only when its condition holds: "first before unlocked" means the mutex
        // was free and there was no engine yet, "first before unlocked engine" that an engine was
        // there.
        events.push_back(label + " " + what + (free ? " unlocked" : "") + (processor.engine ? " engine" : ""));
    }

    OrvendaleAudioProcessor& processor;
    std::vector<std::string>& events;
    std::string label;
};

void prepare(OrvendaleAudioProcessor& processor, double rate, int block)
{
    // prepareToPlay does not store the channel counts, rate and block size in the JUCE base class,
    // so they are set here first, as a host wrapper would.
    processor.setPlayConfigDetails(2, 2, rate, block);
    processor.prepareToPlay(rate, block);
}

TEST(EngineRebuild, ListenersLetGoBeforeAndRebuildAfterWhileTheAudioPathRuns)
{
    OrvendaleAudioProcessor processor;
    std::vector<std::string> events;
    RecordingListener first(processor, events, "first");
    RecordingListener second(processor, events, "second");

    prepare(processor, 48000.0, 512);
    // No engine exists before the first prepare, so the "before" entries lack "engine". Both
    // "before" calls come ahead of the first "after" call.
    const std::vector<std::string> expectedFirst = {
        "first before unlocked", "second before unlocked", "first after unlocked engine",
        "second after unlocked engine",
    };
    EXPECT_EQ(events, expectedFirst);

    events.clear();
    // The old address is kept for comparison only and is not dereferenced once the rebuild has
    // replaced the engine.
    const VoiceEngine* previous = processor.engine.get();
    processor.rebuildEngine();
    // This time the "before" calls still find the old engine, which is what lets a listener drop
    // its references in time.
    const std::vector<std::string> expectedAgain = {
        "first before unlocked engine", "second before unlocked engine", "first after unlocked engine",
        "second after unlocked engine",
    };
    EXPECT_EQ(events, expectedAgain);
    EXPECT_NE(processor.engine.get(), previous);
}

TEST(EngineRebuild, BuffersAndCurveTableFollowTheSampleRateOctave)
{
    // Columns are rate, buffer capacity and table size. 96000 is one octave above 48000, so 2048
    // and 4096 double to 4096 and 8192. At 384000, three octaves up, the capacity is 2048 * 8 =
    // 16384, while the table stops at 16384 instead of reaching 32768.
    const std::tuple<double, size_t, int> cases[] = {
        { 44100.0, 2048, 4096 }, { 48000.0, 2048, 4096 }, { 96000.0, 4096, 8192 },
        { 192000.0, 8192, 16384 }, { 384000.0, 16384, 16384 },
    };
    // One processor passes through the whole list, so a later prepare must replace the sizes left
    // by the one before.
    OrvendaleAudioProcessor processor;
    for (const auto& [rate, capacity, tableSize] : cases)
    {
        SCOPED_TRACE(rate);
        prepare(processor, rate, 512);
        ASSERT_NE(processor.engine, nullptr);
        ASSERT_NE(processor.analyzerBuffer, nullptr);
        ASSERT_NE(processor.analyzerRing, nullptr);
        EXPECT_EQ(processor.analyzerBuffer->size, capacity);
        EXPECT_EQ(processor.analyzerRing->capacity, capacity);
        EXPECT_EQ(processor.engine->tableSize, tableSize);
        ASSERT_NE(processor.waveShaper, nullptr);
        EXPECT_EQ(processor.waveShaper->getPImpl().table.entries.size, static_cast<size_t>(tableSize));
        EXPECT_EQ(processor.waveShaper->getPImpl().simdTransform->getType(), 2);
    }
}

TEST(EngineRebuild, TakesGainAndDetectorThresholdsFromTheCurrentValues)
{
    OrvendaleAudioProcessor processor;
    auto* gain = processor.parameters.getParameter("gain");
    // setValueNotifyingHost takes a normalised 0..1 value, hence the conversion from decibels.
    gain->setValueNotifyingHost(gain->convertTo0to1(12.0f));
    auto& settings = processor.invisibleValueTree;
    // The threshold is given as text, the form a restored state holds, and must still arrive as
    // the number 25.
    settings.getChildWithName(zerocrossThresholdTreeSpec.id).setProperty(param, "25", nullptr);
    settings.getChildWithName(noisegateThresholdTreeSpec.id).setProperty(param, -45.0, nullptr);

    prepare(processor, 48000.0, 256);
    ASSERT_NE(processor.engine, nullptr);
    EXPECT_FLOAT_EQ(processor.gainDecibels.load(), 12.0f);
    EXPECT_EQ(processor.engine->detector.peakCountLimit, 25);
    EXPECT_FLOAT_EQ(processor.engine->detector.gateDecibels, -45.0f);
    EXPECT_EQ(processor.engine->hopSize, 256);

    // Out-of-range thresholds from a hand-edited state are clamped.
    settings.getChildWithName(zerocrossThresholdTreeSpec.id).setProperty(param, 100000, nullptr);
    // Text that is no number is not clamped but gives the default, -30 dB; the 100000 above is a
    // number and is cut to the upper limit of 100.
    settings.getChildWithName(noisegateThresholdTreeSpec.id).setProperty(param, "oops", nullptr);
    processor.rebuildEngine();
    EXPECT_EQ(processor.engine->detector.peakCountLimit, 100);
    EXPECT_FLOAT_EQ(processor.engine->detector.gateDecibels, -30.0f);
}

TEST(EngineRebuild, WithoutAUsableSampleRateTheEngineRunsAtACommonRate)
{
    const double nan = std::numeric_limits<double>::quiet_NaN();
    const double inf = std::numeric_limits<double>::infinity();
    // The last two lie so far above any device that the engine's
    // oversampled rate would overflow.
    for (const double rate : { 0.0, 0.5, -44100.0, nan, inf, 3.0e9, 67108865.0 })
    {
        SCOPED_TRACE(rate);
        // A new processor for each rate keeps an engine from an earlier round from satisfying the
        // checks.
        OrvendaleAudioProcessor processor;
        std::vector<std::string> events;
        RecordingListener listener(processor, events, "panel");
        prepare(processor, rate, 512);

        // The listeners rebuild from an engine, whatever the host said.
        EXPECT_EQ(events, (std::vector<std::string> { "panel before unlocked", "panel after unlocked engine" }));
        ASSERT_NE(processor.engine, nullptr);
        // The fallback rate is 48000, and the hop of 256 and ring of 2048 checked below are the
        // values that belong to it.
        EXPECT_FLOAT_EQ(processor.engine->sampleRate, 48000.0f);
        EXPECT_EQ(processor.engine->hopSize, 256);
        ASSERT_NE(processor.analyzerRing, nullptr);
        EXPECT_EQ(processor.analyzerRing->capacity, 2048u);

        juce::AudioBuffer<float> buffer(2, 512);
        for (int i = 0; i < 512; ++i)
            buffer.setSample(0, i, 0.25f * std::sin(0.05f * static_cast<float>(i)));
        juce::MidiBuffer midi;
        processor.processBlock(buffer, midi);
        for (int i = 0; i < 512; ++i)
        {
            ASSERT_TRUE(std::isfinite(buffer.getSample(0, i))) << i;
            // Only channel 0 was given a signal, so equality here shows that the output of channel
            // 0 was copied over channel 1.
            ASSERT_EQ(buffer.getSample(1, i), buffer.getSample(0, i)) << i;
        }

        // The real rate arrives with the next prepare.
        prepare(processor, 96000.0, 512);
        ASSERT_NE(processor.engine, nullptr);
        EXPECT_FLOAT_EQ(processor.engine->sampleRate, 96000.0f);
    }
}
} // namespace
