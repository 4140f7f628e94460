#include "auxkit/EditorTestSupport.h"

#include <gtest/gtest.h>

#include <atomic>
#include <memory>
#include <random>
#include <thread>

using curvetest::MouseDriver;
using curvetest::waitUntilIdle;

namespace
{
// What the voice engine does per hop: the table while it is usable, else the
// curve itself under its mutex.
struct AudioReader
{
    explicit AudioReader(auxkit::WaveShaper<float>& c) : curve(c) {}

    void run()
    {
        auto& impl = curve.getPImpl();
        float x = 0.0f;
        while (! stop.load(std::memory_order_relaxed))
        {
            x += 0.0137f;
            if (x > 1.0f)
                x -= 1.0f;
            float v = 0.0f;
            if (impl.table.idle.load(std::memory_order_acquire) && ! curve.anyListenerEditing())
            {
                v = impl.table.lookup(x);
                tableReads.fetch_add(1, std::memory_order_relaxed);
            }
            else
            {
                v = 1.0f - impl.transform(curve.evaluate(x), impl.transformLow, impl.transformHigh);
                directReads.fetch_add(1, std::memory_order_relaxed);
            }
            // Nodes and controls stay in the unit square, so does the curve.
            if (! (v >= -1e-4f && v <= 1.0001f))
                outOfRange.fetch_add(1, std::memory_order_relaxed);
        }
    }

    auxkit::WaveShaper<float>& curve;
    std::atomic<bool> stop { false };
    std::atomic<long> tableReads { 0 }, directReads { 0 }, outOfRange { 0 };
};

// The listeners' own answers. anyListenerEditing also says true while the
// audio thread holds the list, so it cannot tell here.
bool someListenerEditing(auxkit::WaveShaper<float>& curve)
{
    auto& impl = curve.getPImpl();
    std::lock_guard<std::mutex> lock(impl.listenersMutex);
    for (auto* listener : impl.listeners)
        if (listener->isEditing())
            return true;
    return false;
}

std::unique_ptr<auxkit::WaveEditor<float>> makeEditor(auxkit::WaveShaper<float>& curve)
{
    auto editor = std::make_unique<auxkit::WaveEditor<float>>(curve);
    editor->setSize(400, 200);
    return editor;
}

TEST(CurveEditorThreads, MouseEditsWhileTheAudioThreadReadsTheCurve)
{
    auxkit::WaveShaper<float> curve(curvetest::defaultCurve());
    ASSERT_TRUE(waitUntilIdle(curve.getPImpl().table));
    auto editor = makeEditor(curve);
    auto mouse = std::make_unique<MouseDriver>(*editor);

    AudioReader audio(curve);
    std::thread audioThread([&audio] { audio.run(); });

    std::mt19937 random(20261227u);
    std::uniform_real_distribution<float> across(5.0f, 395.0f), down(5.0f, 195.0f);
    const auto fine = MouseDriver::left(juce::ModifierKeys::shiftModifier);
    juce::Image image(juce::Image::ARGB, 400, 200, true);

    for (int round = 0; round < 200; ++round)
    {
        // Add or pick up, then drag around, part of it fine.
        const float x = across(random), y = down(random);
        mouse->enter(x, y);
        mouse->move(x, y);
        mouse->press(x, y, MouseDriver::left(round % 3 == 0 ? juce::ModifierKeys::altModifier : 0));
        EXPECT_TRUE(someListenerEditing(curve));
        for (int step = 0; step < 6; ++step)
            mouse->drag(across(random), down(random), step % 2 == 0 ? fine : MouseDriver::left());

        if (round % 9 == 4)
        {
            // The editor goes away in the middle of the drag.
            mouse.reset();
            editor = makeEditor(curve);
            mouse = std::make_unique<MouseDriver>(*editor);
            EXPECT_FALSE(someListenerEditing(curve));
            continue;
        }
        mouse->release(across(random), down(random));
        EXPECT_FALSE(someListenerEditing(curve));

        {
            juce::Graphics g(image);
            editor->paint(g);
        }

        // Straighten a segment, and remove a node once there are many.
        auto& impl = *editor->pimpl;
        if (! impl.controlPositions.empty())
        {
            const auto c = impl.controlPositions[random() % impl.controlPositions.size()];
            mouse->click(c.x, c.y, MouseDriver::right());
        }
        if (impl.nodePositions.size() > 6)
        {
            const auto p = impl.nodePositions[1 + random() % (impl.nodePositions.size() - 2)];
            mouse->click(p.x, p.y, MouseDriver::right());
        }
        mouse->exit(0, 0);
    }

    // Let the table catch up while the audio thread still reads it.
    ASSERT_TRUE(waitUntilIdle(curve.getPImpl().table));
    const long before = audio.tableReads.load();
    while (audio.tableReads.load() < before + 1000)
        std::this_thread::yield();
    audio.stop = true;
    audioThread.join();

    EXPECT_EQ(audio.outOfRange.load(), 0);
    EXPECT_GT(audio.directReads.load(), 0);
    EXPECT_EQ(curvetest::tableMismatches(curve), "");
}
} // namespace
