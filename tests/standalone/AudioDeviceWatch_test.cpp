/*
 * Drives the device watch through a real JUCE device manager and a fake device whose state the
 * tests change directly, as a driver would. The fixture stops the watch's timer and runs its ticks
 * by hand, with a chosen number of audio callbacks before each. The watch answers through two
 * functions, one giving the reason for a loss and one saying that sound is back, and the fixture
 * records both. The tests separate losses that must be reported once from stops and closures that
 * must stay quiet.
 */
#include "standalone/AudioDeviceWatch.h"

#include <gtest/gtest.h>

#include <thread>

namespace
{
// A device whose life the test decides: open, calling back or not, closed
// under the program with or without an error text.
struct DeviceLife
{
    bool open = false;
    bool playing = false;
    juce::String error;
};

// Keeps its state in a DeviceLife owned by the fixture, so a test can alter it while the manager
// owns the device. It never calls the audio callback itself; the fixture counts callbacks on the
// watch instead.
class ScriptedDevice : public juce::AudioIODevice
{
public:
    ScriptedDevice(const juce::String& deviceType, DeviceLife& l) : juce::AudioIODevice("Scripted", deviceType), life(l) {}
    juce::StringArray getOutputChannelNames() override { return { "L", "R" }; }
    juce::StringArray getInputChannelNames() override { return {}; }
    juce::Array<double> getAvailableSampleRates() override { return { 48000.0 }; }
    juce::Array<int> getAvailableBufferSizes() override { return { 256 }; }
    int getDefaultBufferSize() override { return 256; }
    juce::String open(const juce::BigInteger&, const juce::BigInteger&, double, int) override
    {
        life.open = true;
        return {};
    }
    void close() override { life.open = life.playing = false; }
    bool isOpen() override { return life.open; }
    void start(juce::AudioIODeviceCallback* callback) override
    {
        // A null callback leaves the device open but not playing.
        if (callback != nullptr)
            callback->audioDeviceAboutToStart(this);
        life.playing = callback != nullptr;
    }
    void stop() override { life.playing = false; }
    bool isPlaying() override { return life.playing; }
    juce::String getLastError() override { return life.error; }
    int getCurrentBufferSizeSamples() override { return 256; }
    double getCurrentSampleRate() override { return 48000.0; }
    int getCurrentBitDepth() override { return 32; }
    // Bits 0 and 1 set: the two outputs L and R.
    juce::BigInteger getActiveOutputChannels() const override { return 3; }
    juce::BigInteger getActiveInputChannels() const override { return 0; }
    int getOutputLatencyInSamples() override { return 0; }
    int getInputLatencyInSamples() override { return 0; }

private:
    DeviceLife& life;
};

class ScriptedType : public juce::AudioIODeviceType
{
public:
    ScriptedType(const juce::String& name, DeviceLife& l) : juce::AudioIODeviceType(name), life(l) {}
    void scanForDevices() override {}
    juce::StringArray getDeviceNames(bool) const override { return { "Scripted" }; }
    int getDefaultDeviceIndex(bool) const override { return 0; }
    int getIndexOfDevice(juce::AudioIODevice* d, bool) const override { return d != nullptr ? 0 : -1; }
    bool hasSeparateInputsAndOutputs() const override { return false; }
    juce::AudioIODevice* createDevice(const juce::String&, const juce::String&) override
    {
        // The device carries the type's name, which is how a test makes it pass for JACK or ALSA.
        // The caller takes ownership of the raw pointer.
        return new ScriptedDevice(getTypeName(), life);
    }

private:
    DeviceLife& life;
};

struct Silence : juce::AudioIODeviceCallback
{
    void audioDeviceIOCallbackWithContext(const float* const*, int, float* const*, int, int,
                                          const juce::AudioIODeviceCallbackContext&) override {}
    void audioDeviceAboutToStart(juce::AudioIODevice*) override {}
    void audioDeviceStopped() override {}
};

// A manager on one scripted device and a watch whose ticks the test runs.
struct Watched
{
    explicit Watched(const juce::String& typeName)
    {
        // The type must be registered before it can be selected by name, and selected before
        // initialise opens its device with no inputs and two outputs.
        manager.addAudioDeviceType(std::make_unique<ScriptedType>(typeName, life));
        manager.setCurrentAudioDeviceType(typeName, false);
        manager.addAudioCallback(&silence);
        EXPECT_TRUE(manager.initialise(0, 2, nullptr, true).isEmpty());
        EXPECT_TRUE(life.playing);
        // From here on ticks come only from tick(), so timing depends on the test and not on a
        // message loop.
        watch.stopTimer();
    }

    ~Watched() { manager.removeAudioCallback(&silence); }

    // A tick of the watch, after `callbacks` callbacks since the last one.
    void tick(int callbacks = 1)
    {
        // Callbacks are counted before the tick looks at them; tick(0) stands for an interval in
        // which the device stayed silent.
        for (int i = 0; i < callbacks; ++i)
            watch.countCallback();
        watch.timerCallback();
    }

    // Declaration order matters, since members are destroyed in reverse. The watch goes first
    // because it uses the manager, lost and runningAgain; life and silence outlast the manager,
    // whose device and callback list refer to them.
    DeviceLife life;
    Silence silence;
    juce::AudioDeviceManager manager;
    juce::StringArray lost;
    int runningAgain = 0;
    // The last argument is the silence limit in milliseconds, which the 150 ms sleeps below
    // exceed.
    AudioDeviceWatch watch { manager, [this](const juce::String& reason) { lost.add(reason); },
                             [this] { ++runningAgain; }, 100 };
};

TEST(AudioDeviceWatch, ADeviceClosedUnderTheProgramIsReportedOnceWithItsReason)
{
    // Each row holds the device type, the driver's error text and the expected reason. In the last
    // row the line break in the driver's text has to become a space.
    const std::tuple<const char*, const char*, const char*> cases[] = {
        { "JACK", "", "JACK server shut down" },
        { "ALSA", "", "closed by its driver" },
        { "ALSA", "Device removed\nby the user", "Device removed by the user" },
    };
    for (const auto& [type, error, reason] : cases)
    {
        SCOPED_TRACE(type + juce::String(" ") + error);
        Watched w(type);
        w.tick();
        w.tick();
        EXPECT_TRUE(w.lost.isEmpty()) << "a running device was reported";

        w.life.error = error;
        // The flags are changed behind the manager's back, so it still holds the device. Closing
        // through the manager would count as the user's own action and go unreported.
        w.life.open = w.life.playing = false; // as the driver closes it, on its own thread
        w.tick(0);
        // The second tick sees the same closed device and must not add another report.
        w.tick(0);
        ASSERT_EQ(w.lost.size(), 1);
        EXPECT_EQ(w.lost[0], juce::String(reason));
    }
}

TEST(AudioDeviceWatch, ADeviceStoppedButStillOpenIsLeftToItsDriverUntilClosedOrSilentTooLong)
{
    // A driver's own thread stops the device, and closes it a moment later.
    Watched w("JACK");
    w.tick();
    w.life.playing = false;
    w.tick(0);
    w.tick(0);
    EXPECT_TRUE(w.lost.isEmpty()) << "the device was torn down while its driver was still closing it";
    // The manager still holding its device shows that the watch has not closed it.
    EXPECT_NE(w.manager.getCurrentAudioDevice(), nullptr);
    // Once the device is closed as well, the next tick reports it without waiting for the silence
    // limit.
    w.life.open = false;
    w.tick(0);
    ASSERT_EQ(w.lost.size(), 1);
    EXPECT_EQ(w.lost[0], juce::String("JACK server shut down"));

    // One that stays open and stopped is said once the silence limit has passed.
    Watched stuck("ALSA");
    stuck.tick();
    stuck.life.playing = false;
    std::this_thread::sleep_for(std::chrono::milliseconds(150));
    stuck.tick(0);
    ASSERT_EQ(stuck.lost.size(), 1);
    EXPECT_TRUE(stuck.lost[0].startsWith("no sound from it for 0.1 s"));
}

TEST(AudioDeviceWatch, ADeviceThatStopsCallingBackIsReportedAndItsReturnIsSaid)
{
    Watched w("ALSA");
    w.tick();
    // Still open and playing, but silent past the limit.
    std::this_thread::sleep_for(std::chrono::milliseconds(150));
    // Both flags are still true here, so the missing callbacks are the only sign of trouble.
    w.tick(0);
    ASSERT_EQ(w.lost.size(), 1);
    EXPECT_TRUE(w.lost[0].startsWith("no sound from it for 0.1 s"));
    w.tick(0);
    EXPECT_EQ(w.lost.size(), 1);

    // Opened again and calling back: said once.
    w.manager.closeAudioDevice();
    // This tick sees a manager without a device, which must neither add a report nor count as a
    // return.
    w.tick(0);
    w.manager.restartLastAudioDevice();
    ASSERT_NE(w.manager.getCurrentAudioDevice(), nullptr);
    // The first tick with callbacks after the restart may announce the return; the second must not
    // repeat it.
    w.tick();
    w.tick();
    EXPECT_EQ(w.runningAgain, 1);
    EXPECT_EQ(w.lost.size(), 1);
}

TEST(AudioDeviceWatch, ADeviceTheUserClosesOrChangesIsNotReported)
{
    Watched w("ALSA");
    w.tick();
    // Closing through the manager leaves it with no current device, unlike a driver's closure,
    // where the device object remains but is no longer open.
    w.manager.closeAudioDevice();
    w.tick(0);
    w.tick(0);
    EXPECT_TRUE(w.lost.isEmpty());

    // A device that never ran (it failed to open) is reported elsewhere.
    Watched never("ALSA");
    // The flags drop before the first tick, so the watch has never seen this device run and has
    // neither a loss nor a return to announce.
    never.life.open = never.life.playing = false;
    never.tick(0);
    EXPECT_TRUE(never.lost.isEmpty());
    EXPECT_EQ(never.runningAgain, 0);
}
} // namespace
