/*
 * Pins down the curve's observable behaviour at four levels: direct evaluation, stored nodes, the
 * lookup table derived from them, and the listeners told about changes. Expected values are worked
 * out by hand from straight lines and quadratic Beziers, so the tests do not depend on the code
 * they check. Internal state is reached through getPImpl(), with the curve's mutex held while
 * nodes are read. The table is filled asynchronously, so a test has to wait until it is idle
 * before reading an entry. The last test checks that the processor starts with the same flat
 * curve.
 */
#include "auxkit/CurveTestSupport.h"
#include "processor/OrvendaleAudioProcessor.h"

#include <gtest/gtest.h>

#include <atomic>
#include <cmath>
#include <limits>
#include <string>

using curvetest::node;

namespace
{
struct EvaluateCase
{
    const char* name;
    std::vector<CurveNodeData> nodes;
    float x;
    float expected;
};

TEST(CurveEvaluate, StraightAndBezierSegments)
{
    const float nan = std::numeric_limits<float>::quiet_NaN();
    // Besides ordinary points, the cases fix the edges: the last node's own x still belongs to the
    // curve, while beyond it, at NaN, or with fewer than two nodes the result is 0. Straight
    // example: 0.2 + 0.25 * (0.6 - 0.2) = 0.3. For the case with a = 0, control x 0.5 makes x(t) =
    // t, so t = 0.5 and y = 2 * 0.5 * 0.5 * 0.2 + 0.25 = 0.35.
    const std::vector<EvaluateCase> cases = {
        { "default at 0", curvetest::defaultCurve(), 0.0f, 0.5f },
        { "default at 0.37", curvetest::defaultCurve(), 0.37f, 0.5f },
        { "default at last node", curvetest::defaultCurve(), 1.0f, 0.5f },
        { "default beyond last node", curvetest::defaultCurve(), 1.5f, 0.0f },
        { "default NaN", curvetest::defaultCurve(), nan, 0.0f },
        { "straight when cx == cy", { node(0.0f, 0.2f, 0.3f, 0.3f), node(1.0f, 0.6f) }, 0.25f, 0.3f },
        { "bezier t = 0.5", { node(0.0f, 0.0f, 1.0f, 0.0f), node(1.0f, 1.0f) }, 0.75f, 0.25f },
        { "bezier with a = 0", { node(0.0f, 0.0f, 0.5f, 0.2f), node(1.0f, 1.0f) }, 0.5f, 0.35f },
        { "second segment", { node(0.0f, 0.0f), node(0.5f, 1.0f), node(1.0f, 0.0f) }, 0.75f, 0.5f },
        { "node x itself starts the next segment", { node(0.0f, 0.0f), node(0.5f, 1.0f), node(1.0f, 0.0f) }, 0.5f, 1.0f },
        { "single node", { node(0.4f, 0.3f) }, 0.4f, 0.0f },
        { "no nodes", {}, 0.5f, 0.0f },
    };

    for (const auto& c : cases)
    {
        auxkit::WaveShaper<float> curve(c.nodes);
        EXPECT_NEAR(curve.evaluate(c.x), c.expected, 1e-6f) << c.name;
    }
}

TEST(CurveEvaluate, BezierStaysOnItsCurveAcrossTheSegment)
{
    // Control (1, 0) on nodes (0,0)-(1,1): x(t) = 2t - t^2, y(t) = t^2.
    auxkit::WaveShaper<float> curve({ node(0.0f, 0.0f, 1.0f, 0.0f), node(1.0f, 1.0f) });
    for (float t = 0.0f; t < 1.0f; t += 0.05f)
    {
        // Picks t first and derives x from it, so evaluate has to solve x back to t. At t = 0.2 x
        // is 0.36 and the expected y is 0.04.
        const float x = 2.0f * t - t * t;
        EXPECT_NEAR(curve.evaluate(x), t * t, 1e-5f) << "t = " << t;
    }
}

TEST(CurveEvaluate, StaysFiniteBelowTheFirstNode)
{
    // The parabola never reaches x below the first node here, and the two
    // first nodes share x in the second curve.
    auxkit::WaveShaper<float> bezier({ node(0.5f, 0.0f, 0.0f, 1.0f), node(1.0f, 1.0f) });
    auxkit::WaveShaper<float> stacked({ node(0.5f, 0.2f), node(0.5f, 0.8f), node(1.0f, 0.5f) });
    // For the first curve x(t) = 1.5t^2 - t + 0.5, whose minimum is 1/3 at t = 1/3. So -1, 0 and
    // 0.2 have no real t, while 0.49 does. Only finiteness is required here, not a particular
    // value.
    for (float x : { -1.0f, 0.0f, 0.2f, 0.49f })
    {
        EXPECT_TRUE(std::isfinite(bezier.evaluate(x))) << x;
        EXPECT_TRUE(std::isfinite(stacked.evaluate(x))) << x;
    }
}

TEST(CurveModel, SetPointsStoresNodesAndForcesControlFlags)
{
    // The control flags, the second group of three, are deliberately different from what must be
    // stored: they go in as true, false, false and come out as false, true, true. The point flags
    // must survive unchanged.
    CurveNodeData record { true, false, true, 0.0f, 0.25f, true, false, false, 0.1f, 0.9f };
    CurveNodeData second { false, true, false, 1.0f, 0.75f, true, false, true, 0.5f, 0.5f };
    auxkit::WaveShaper<float> curve({ record, second });

    auto& impl = curve.getPImpl();
    // Held to the end of the test because n0 refers straight into the node list.
    std::lock_guard<std::mutex> lock(impl.mutex);
    ASSERT_EQ(impl.nodes.size(), 2u);
    const auto& n0 = *impl.nodes[0];
    EXPECT_EQ(n0.point.hovered, 0);
    EXPECT_TRUE(n0.point.d);
    EXPECT_FALSE(n0.point.h);
    EXPECT_TRUE(n0.point.v);
    EXPECT_EQ(n0.point.x, 0.0f);
    EXPECT_EQ(n0.point.y, 0.25f);
    ASSERT_NE(n0.control, nullptr);
    EXPECT_FALSE(n0.control->d);
    EXPECT_TRUE(n0.control->h);
    EXPECT_TRUE(n0.control->v);
    EXPECT_EQ(n0.control->x, 0.1f);
    EXPECT_EQ(n0.control->y, 0.9f);
    EXPECT_FALSE(impl.nodes[1]->point.d);
    EXPECT_TRUE(impl.nodes[1]->point.h);
    EXPECT_FALSE(impl.nodes[1]->point.v);
    ASSERT_NE(impl.nodes[1]->control, nullptr);
    EXPECT_FALSE(impl.nodes[1]->control->d);
}

TEST(CurveModel, GetPointAndDefaults)
{
    auxkit::WaveShaper<float> curve(curvetest::defaultCurve());
    EXPECT_EQ(curve.getPoint(1), juce::Point<float>(1.0f, 0.5f));
    // The curve has two nodes, so index 2 is the first one past the end; such indices give the
    // origin instead of reading outside the list.
    EXPECT_EQ(curve.getPoint(2), juce::Point<float>());
    EXPECT_EQ(curve.getPoint(5), juce::Point<float>());

    const auto& impl = curve.getPImpl();
    EXPECT_EQ(impl.transformLow, 0.0f);
    EXPECT_EQ(impl.transformHigh, 1.0f);
    EXPECT_EQ(impl.transform(0.3f, 0.0f, 1.0f), 0.3f);
    ASSERT_NE(impl.simdTransform, nullptr);
    EXPECT_EQ(impl.simdTransform->getType(), 1);
    EXPECT_EQ(impl.simdTransform->getBlockSize(), 1024);
}

TEST(CurveModel, FreshDefaultCurveFillsTheTableWithHalf)
{
    auxkit::WaveShaper<float> curve(curvetest::defaultCurve());
    const auto& table = curve.getPImpl().table;
    // Entries may still be being written until the table is idle, so this wait must come before
    // the first read.
    ASSERT_TRUE(curvetest::waitUntilIdle(table));
    ASSERT_EQ(table.entries.size, 1024u);
    for (size_t i = 0; i < table.entries.size; ++i)
        ASSERT_EQ(table.entries.data[i], 0.5f) << i;
    EXPECT_FALSE(table.cancel.load());
}

// Writes each callback into a shared log, lower case for a change and upper case for an edit, so
// one string shows who was called, how and in what order. The tag must be a lower-case letter: 'b'
// - 'a' + 'A' gives 'B'.
class RecordingListener : public auxkit::WaveShaper<float>::Listener
{
public:
    RecordingListener(std::string& target, char name) : log(target), tag(name) {}
    void curveChanged() override { log += tag; }
    void curveEdited() override { log += static_cast<char>(tag - 'a' + 'A'); }
    bool isEditing() override { return editing.load(std::memory_order_relaxed); }

    std::string& log;
    char tag;
    // Atomic because the question can come from another thread than the one that sets it.
    std::atomic<bool> editing { false };
};

TEST(CurveListeners, RegistrationAndNotificationOrder)
{
    auxkit::WaveShaper<float> curve(curvetest::defaultCurve());
    std::string log;
    RecordingListener a(log, 'a'), b(log, 'b'), absent(log, 'z');

    curve.addListener(&a);
    curve.addListener(&b);
    // A second registration, a null pointer and the removal of a listener that was never added
    // must all leave the list as it was, hence the size of 2 below.
    curve.addListener(&a);
    curve.addListener(nullptr);
    curve.removeListener(&absent);
    EXPECT_EQ(curve.getPImpl().listeners.size(), 2u);

    curve.update();
    curve.notifyCurveEdited();
    EXPECT_EQ(log, "abAB");

    EXPECT_FALSE(curve.anyListenerEditing());
    b.editing = true;
    EXPECT_TRUE(curve.anyListenerEditing());

    // b still reports that it is editing, so the answer can only turn false if removed listeners
    // are no longer asked.
    curve.removeListener(&b);
    EXPECT_FALSE(curve.anyListenerEditing());
    log.clear();
    curve.update();
    EXPECT_EQ(log, "a");
    curve.removeListener(&a);
    EXPECT_TRUE(curve.getPImpl().listeners.empty());
}

// A callback that changes the list must not make the walk skip or repeat
// anyone: every listener there at the start and not removed before its turn
// is called exactly once.
TEST(CurveListeners, ListenersMayChangeTheListWhileNotified)
{
    using Curve = auxkit::WaveShaper<float>;
    struct Changing : Curve::Listener
    {
        Changing(Curve& c, std::string& target, char name) : curve(c), log(target), tag(name) {}
        void curveChanged() override { act(tag); }
        void curveEdited() override { act(static_cast<char>(tag - 'a' + 'A')); }
        bool isEditing() override { return false; }
        void act(char entry)
        {
            // Logged before the list is touched, so the entry proves the call took place even when
            // the listener then removes itself.
            log += entry;
            if (removeSelf)
                curve.removeListener(this);
            if (toRemove != nullptr)
                curve.removeListener(toRemove);
            if (toAdd != nullptr)
                curve.addListener(toAdd);
        }
        Curve& curve;
        std::string& log;
        char tag;
        bool removeSelf = false;
        Curve::Listener* toRemove = nullptr;
        Curve::Listener* toAdd = nullptr;
    };

    // Both notification paths must obey the same rule, so the whole scenario runs once for each on
    // a fresh curve.
    for (const bool edited : { false, true })
    {
        SCOPED_TRACE(edited ? "notifyCurveEdited" : "update");
        auto notify = [edited](Curve& curve) { edited ? curve.notifyCurveEdited() : curve.update(); };
        auto expected = [edited](std::string text) {
            if (edited)
                for (auto& c : text)
                    c = static_cast<char>(c - 'a' + 'A');
            return text;
        };

        Curve curve(curvetest::defaultCurve());
        std::string log;
        Changing a(curve, log, 'a'), b(curve, log, 'b'), c(curve, log, 'c'), d(curve, log, 'd');
        a.removeSelf = true;
        b.toRemove = &c;
        b.toAdd = &d;
        curve.addListener(&a);
        curve.addListener(&b);
        curve.addListener(&c);

        // a leaves, b drops c before its turn and brings in d for next time.
        notify(curve);
        EXPECT_EQ(log, expected("ab"));
        EXPECT_EQ(curve.getPImpl().listeners, (std::vector<Curve::Listener*> { &b, &d }));

        log.clear();
        // b again removes c, which is already gone, and adds d, which is already there. Both do
        // nothing, so d is called once.
        notify(curve);
        EXPECT_EQ(log, expected("bd"));
        curve.removeListener(&b);
        curve.removeListener(&d);
    }
}

TEST(CurveOwner, ProcessorStartsWithTheFlatDefaultCurve)
{
    OrvendaleAudioProcessor processor;
    ASSERT_NE(processor.waveShaper, nullptr);
    auto& impl = processor.waveShaper->getPImpl();
    {
        // Released at the end of this block, before the wait below: evaluating the curve takes
        // this mutex too, and holding it could stall the work being waited for.
        std::lock_guard<std::mutex> lock(impl.mutex);
        ASSERT_EQ(impl.nodes.size(), 2u);
        for (size_t i = 0; i < 2; ++i)
        {
            const auto& n = *impl.nodes[i];
            EXPECT_TRUE(n.point.d);
            EXPECT_FALSE(n.point.h);
            EXPECT_TRUE(n.point.v);
            EXPECT_EQ(n.point.x, static_cast<float>(i));
            EXPECT_EQ(n.point.y, 0.5f);
            EXPECT_EQ(n.control->x, 0.5f);
            EXPECT_EQ(n.control->y, 0.5f);
        }
    }
    ASSERT_TRUE(curvetest::waitUntilIdle(impl.table));
    EXPECT_EQ(impl.table.lookup(0.8f), 0.5f);
}
} // namespace
