/*
 * Drives the curve editor with simulated mouse events and checks three results: the nodes of the
 * shared curve, the editor's held and highlight state, and the lookup table that a worker refills
 * after an edit. A press picks up or adds a point, drags move it within a box and a release ends
 * the edit; table comparisons wait for the queued jobs first. The painting tests render the editor
 * into an image and probe single pixels, also while another thread holds a lock the paint uses.
 */
#include "auxkit/EditorTestSupport.h"

#include <gtest/gtest.h>

#include <atomic>
#include <cmath>
#include <limits>
#include <memory>
#include <thread>
#include <vector>

using curvetest::MouseDriver;
using curvetest::node;
using curvetest::tableMismatches;
using curvetest::waitUntilIdle;

namespace
{
// Differs from node() in its first two flags. In the tests below such a node keeps its x during a
// drag and survives a right press.
CurveNodeData endNode(float x, float y, float cx = 0.5f, float cy = 0.5f)
{
    return { true, false, true, x, y, false, true, true, cx, cy };
}

std::vector<float> xsOf(const auxkit::WaveShaper<float>& curve)
{
    std::vector<float> xs;
    for (const auto& n : curve.getPImpl().nodes)
        xs.push_back(n->point.x);
    return xs;
}

// A 400 x 200 editor: one curve unit is 400 pixels across and 200 down.
class CurveEditing : public ::testing::Test
{
protected:
    explicit CurveEditing(std::vector<CurveNodeData> points = curvetest::defaultCurve()) : curve(std::move(points))
    {
        // No curve area was set, so this makes it the whole editor, and (0.25, 0.2) falls on pixel
        // (100, 40).
        editor.setSize(400, 200);
    }

    // The curve's first table job has to be over before a test compares or marks entries.
    void SetUp() override { ASSERT_TRUE(waitUntilIdle(table())); }

    void setCurve(const std::vector<CurveNodeData>& points)
    {
        curve.setPoints(points);
        ASSERT_TRUE(waitUntilIdle(table()));
    }

    // Waits for the table jobs the edit queued and compares the whole table
    // with a fresh computation of the edited curve.
    void expectTableMatchesCurve()
    {
        ASSERT_TRUE(waitUntilIdle(table()));
        EXPECT_EQ(tableMismatches(curve), "");
    }

    ShaperTable& table() { return curve.getPImpl().table; }
    auto& nodes() { return curve.getPImpl().nodes; }
    auxkit::WaveEditor<float>::PImpl& impl() { return *editor.pimpl; }
    bool editing() { return curve.anyListenerEditing(); }

    auxkit::WaveShaper<float> curve;
    // Declared after curve, so it is destroyed first, while the curve it listens to still exists.
    auxkit::WaveEditor<float> editor { curve };
    MouseDriver mouse { editor };
};

TEST_F(CurveEditing, CurveAreaFillsTheEditorUnlessTheOwnerSetOne)
{
    auxkit::WaveEditor<float> fresh(curve);
    EXPECT_TRUE(fresh.curveArea.isEmpty());
    fresh.setSize(400, 244);
    EXPECT_EQ(fresh.curveArea, juce::Rectangle<int>(0, 0, 400, 244));

    auxkit::WaveEditor<float> owned(curve);
    owned.curveArea = { 20, 10, 300, 200 };
    owned.setSize(400, 244);
    EXPECT_EQ(owned.curveArea, juce::Rectangle<int>(20, 10, 300, 200));
    // The default curve has one segment, and its control sits midway: 20 + 0.5 * 300 = 170 and 10
    // + 0.5 * 200 = 110.
    ASSERT_EQ(owned.pimpl->controlPositions.size(), 1u);
    EXPECT_EQ(owned.pimpl->controlPositions[0], juce::Point<float>(170.0f, 110.0f));

    // A change of the curve elsewhere reaches the positions.
    setCurve({ endNode(0.0f, 0.5f), node(0.5f, 0.25f), endNode(1.0f, 0.5f) });
    ASSERT_EQ(owned.pimpl->nodePositions.size(), 3u);
    // 10 + 0.25 * 200 = 60. Three nodes make two segments, hence two control positions.
    EXPECT_EQ(owned.pimpl->nodePositions[1], juce::Point<float>(170.0f, 60.0f));
    EXPECT_EQ(owned.pimpl->controlPositions.size(), 2u);
}

TEST_F(CurveEditing, SortMovesTheOneStrayNodeAndKeepsEqualXInOrder)
{
    struct Case
    {
        std::vector<float> before, after;
    };
    const std::vector<Case> cases = {
        { { 0.0f, 0.7f, 0.3f, 1.0f }, { 0.0f, 0.3f, 0.7f, 1.0f } },
        { { 0.0f, 0.9f, 0.3f, 0.5f, 1.0f }, { 0.0f, 0.3f, 0.5f, 0.9f, 1.0f } },
        { { 0.0f, 0.3f, 0.5f, 0.1f, 1.0f }, { 0.0f, 0.1f, 0.3f, 0.5f, 1.0f } },
        { { 0.0f, 0.5f, 0.5f, 1.0f }, { 0.0f, 0.5f, 0.5f, 1.0f } },
    };
    for (const auto& c : cases)
    {
        std::vector<CurveNodeData> points;
        for (size_t i = 0; i < c.before.size(); ++i)
            points.push_back(node(c.before[i], static_cast<float>(i) / 10.0f));
        setCurve(points);
        // In the last case this is the second node of the equal pair; comparing pointers catches a
        // swap that the x values cannot show.
        const auto* secondOfEqual = nodes()[2].get();
        impl().sortNodes();
        EXPECT_EQ(xsOf(curve), c.after);
        if (c.before == c.after) {
            EXPECT_EQ(nodes()[2].get(), secondOfEqual) << "equal x swapped";
        }
    }
}

TEST_F(CurveEditing, HoverCatchesWithinTheHitRadiusInCurveUnits)
{
    setCurve({ endNode(0.0f, 0.5f), node(0.5f, 0.5f), endNode(1.0f, 0.5f) });
    struct Case
    {
        float x, y;
        bool caught;
    };
    // 14 px across is 0.035, 18 px 0.045, 7 px down 0.035.
    for (const Case c : { Case { 214, 100, true }, Case { 218, 100, false }, Case { 200, 107, true } })
    {
        // The missed position comes between two hits, so it also shows that a move away clears the
        // hover flag.
        mouse.move(c.x, c.y);
        EXPECT_EQ(nodes()[1]->point.hovered != 0, c.caught) << c.x << ", " << c.y;
        // Nodes and controls are counted together, because a single point may be hovered at a
        // time.
        int hovered = 0;
        for (const auto& n : nodes())
            hovered += (n->point.hovered != 0) + (n->control->hovered != 0);
        EXPECT_EQ(hovered, c.caught ? 1 : 0);
    }
}

TEST_F(CurveEditing, LeftPressOnAnEmptySpotAddsAHeldNodeInOrder)
{
    EXPECT_FALSE(impl().isEditing());
    mouse.move(100, 40);
    mouse.press(100, 40, MouseDriver::left());
    // Pixel (100, 40) is 100 / 400 = 0.25 and 40 / 200 = 0.2, between the two end nodes, hence
    // index 1.
    EXPECT_EQ(xsOf(curve), (std::vector<float> { 0.0f, 0.25f, 1.0f }));
    EXPECT_FLOAT_EQ(nodes()[1]->point.y, 0.2f);
    EXPECT_TRUE(impl().isEditing());
    EXPECT_TRUE(editing()) << "the engine must leave the table alone during the edit";
    // held.item points straight into the curve's node, not at a copy.
    EXPECT_EQ(impl().held.item, &nodes()[1]->point);
    ASSERT_TRUE(impl().mouse.edited.has_value());
    EXPECT_TRUE(impl().mouse.edited->isNode);
    EXPECT_EQ(impl().mouse.edited->nodeIndex, 1);

    mouse.release(100, 40);
    EXPECT_FALSE(impl().isEditing());
    EXPECT_FALSE(editing());
    expectTableMatchesCurve();
    EXPECT_FLOAT_EQ(curve.evaluate(0.25f), 0.2f);

    // Next to that node Alt adds another instead of picking it up.
    mouse.move(104, 40);
    mouse.press(104, 40, MouseDriver::left(juce::ModifierKeys::altModifier));
    mouse.release(104, 40);
    EXPECT_EQ(xsOf(curve), (std::vector<float> { 0.0f, 0.25f, 0.26f, 1.0f }));
    // Without Alt the same press picks the nearest one up.
    mouse.move(104, 40);
    mouse.press(104, 40, MouseDriver::left());
    // The press lies on the node at 0.26 and 0.01 away from the one at 0.25, so the nearer one
    // wins.
    EXPECT_EQ(impl().held.item, &nodes()[2]->point);
    mouse.release(104, 40);
    EXPECT_EQ(nodes().size(), 4u);
    expectTableMatchesCurve();
}

TEST_F(CurveEditing, DragMovesANodeInsideItsBoxAndFlagsWhatCannotFollow)
{
    mouse.click(100, 40, MouseDriver::left());
    mouse.dragFromTo(100, 40, 300, 150);
    EXPECT_EQ(xsOf(curve), (std::vector<float> { 0.0f, 0.75f, 1.0f }));
    EXPECT_FLOAT_EQ(nodes()[1]->point.y, 0.75f);
    expectTableMatchesCurve();

    // Past the area's edge the node stops at the edge and both lines turn red.
    mouse.move(300, 150);
    mouse.press(300, 150, MouseDriver::left());
    // This asks for 450 / 400 = 1.125 and -20 / 200 = -0.1, beyond the box on both axes.
    mouse.drag(450, -20, MouseDriver::left());
    EXPECT_FLOAT_EQ(nodes()[1]->point.x, 1.0f);
    EXPECT_FLOAT_EQ(nodes()[1]->point.y, 0.0f);
    EXPECT_TRUE(impl().mouse.highlightX);
    EXPECT_TRUE(impl().mouse.highlightY);
    EXPECT_EQ(impl().mouse.pointer, juce::Point<float>(400.0f, 0.0f)) << "pointer clamped into the box";
    // Moving back starts at the edge, not 50 px outside.
    mouse.drag(350, -20, MouseDriver::left());
    // The pointer adds mouse steps to its clamped place: 400 - (450 - 350) = 300, and 300 / 400 =
    // 0.75.
    EXPECT_FLOAT_EQ(nodes()[1]->point.x, 0.75f);
    mouse.release(350, -20);
    EXPECT_FALSE(impl().mouse.highlightX);
    expectTableMatchesCurve();

    // An end node cannot move sideways: x stays, the vertical line is red.
    mouse.move(0, 100);
    mouse.press(0, 100, MouseDriver::left());
    mouse.drag(50, 60, MouseDriver::left());
    EXPECT_FLOAT_EQ(nodes()[0]->point.x, 0.0f);
    EXPECT_FLOAT_EQ(nodes()[0]->point.y, 0.3f);
    EXPECT_TRUE(impl().mouse.highlightX);
    EXPECT_FALSE(impl().mouse.highlightY);
    mouse.release(50, 60);
    expectTableMatchesCurve();
}

TEST_F(CurveEditing, ShiftDragMovesAFifthOfTheMouse)
{
    mouse.click(100, 40, MouseDriver::left());
    mouse.move(100, 40);
    mouse.press(100, 40, MouseDriver::left());
    const auto fine = MouseDriver::left(juce::ModifierKeys::shiftModifier);
    mouse.drag(110, 40, fine);
    // 10 pixels of mouse travel give 10 / 5 = 2 pixels of pointer.
    EXPECT_EQ(impl().mouse.pointer, juce::Point<float>(102.0f, 40.0f));
    mouse.drag(110, 50, fine);
    // Just the step since the last event is scaled, so x stays at 102 and y gains 2.
    EXPECT_EQ(impl().mouse.pointer, juce::Point<float>(102.0f, 42.0f));
    EXPECT_FLOAT_EQ(nodes()[1]->point.x, 102.0f / 400.0f);
    EXPECT_FLOAT_EQ(nodes()[1]->point.y, 42.0f / 200.0f);
    // Without Shift again, full moves from where the fine drag left off.
    mouse.drag(120, 50, MouseDriver::left());
    EXPECT_EQ(impl().mouse.pointer, juce::Point<float>(112.0f, 42.0f));
    mouse.release(120, 50);
    expectTableMatchesCurve();
}

TEST_F(CurveEditing, ControlPointMovesInsideItsSegmentBox)
{
    // Rising to the right: the box runs from (0, 160) up to (400, 40).
    setCurve({ node(0.0f, 0.8f), node(1.0f, 0.2f) });
    mouse.move(200, 100);
    mouse.press(200, 100, MouseDriver::left());
    ASSERT_EQ(impl().held.item, nodes()[0]->control.get());
    // The box has its corners at the segment's two nodes: 0.8 * 200 = 160 and 0.2 * 200 = 40.
    EXPECT_EQ(impl().held.boxStart, juce::Point<float>(0.0f, 160.0f));
    EXPECT_EQ(impl().held.boxEnd, juce::Point<float>(400.0f, 40.0f));
    mouse.drag(100, 70, MouseDriver::left());
    EXPECT_FLOAT_EQ(nodes()[0]->control->x, 0.25f);
    // A control's coordinates are fractions of the way from boxStart to boxEnd, so y grows upwards
    // on this rising segment: (70 - 160) / (40 - 160) = 0.75.
    EXPECT_FLOAT_EQ(nodes()[0]->control->y, 0.75f);
    ASSERT_EQ(impl().controlPositions.size(), 1u);
    EXPECT_EQ(impl().controlPositions[0], juce::Point<float>(100.0f, 70.0f)) << "the control sits under the pointer";
    mouse.release(100, 70);
    EXPECT_FALSE(impl().mouse.edited->isNode);
    expectTableMatchesCurve();
}

TEST_F(CurveEditing, RightPressRemovesFreeNodesAndStraightensSegments)
{
    // Fixed end nodes stay.
    mouse.click(0, 100, MouseDriver::right());
    EXPECT_EQ(nodes().size(), 2u);

    // The first control lies at 0.9 of the way from 0 to 0.5, which is 0.45, and at a tenth of the
    // way from 0.5 to 0.2, which is 0.47. Its segment is bent, so straightening it changes the
    // table.
    setCurve({ endNode(0.0f, 0.5f, 0.9f, 0.1f), node(0.5f, 0.2f, 0.2f, 0.7f), node(0.75f, 0.9f), endNode(1.0f, 0.5f) });
    // The first control sits at (0.45, 0.47), pixel (180, 94).
    mouse.click(180, 94, MouseDriver::right());
    EXPECT_FLOAT_EQ(nodes()[0]->control->x, 0.5f);
    EXPECT_FLOAT_EQ(nodes()[0]->control->y, 0.5f);
    EXPECT_FALSE(impl().isEditing()) << "a right press holds nothing";
    expectTableMatchesCurve();

    // The middle node goes, and with it its bent control.
    mouse.click(200, 40, MouseDriver::right());
    // Node 0.5 sat on pixel (200, 40). Its neighbours 0 and 0.75 now share one segment, and the
    // table between them has to be written again.
    EXPECT_EQ(xsOf(curve), (std::vector<float> { 0.0f, 0.75f, 1.0f }));
    expectTableMatchesCurve();

    // The last free node goes too: the range around it reaches the end.
    mouse.click(300, 180, MouseDriver::right());
    EXPECT_EQ(xsOf(curve), (std::vector<float> { 0.0f, 1.0f }));
    expectTableMatchesCurve();

    // A right press on nothing changes nothing.
    mouse.click(100, 20, MouseDriver::right());
    EXPECT_EQ(nodes().size(), 2u);
}

TEST_F(CurveEditing, NodeDraggedPastOthersRecomputesBothNeighbourhoods)
{
    const std::vector<CurveNodeData> points = { endNode(0.0f, 0.5f, 0.8f, 0.2f), node(0.25f, 0.1f, 0.3f, 0.6f),
                                                node(0.5f, 0.7f, 0.9f, 0.4f), node(0.75f, 0.3f, 0.1f, 0.8f),
                                                endNode(1.0f, 0.6f) };
    // From index 3 to index 1, then from index 1 to index 3.
    setCurve(points);
    // The node goes from 0.75 to 40 / 400 = 0.1 in four moves of 65 pixels. It passes 0.5 on the
    // second (0.425) and 0.25 on the fourth. The table needs new values around the place it left
    // as well as around the place it reached.
    mouse.dragFromTo(300, 60, 40, 120);
    EXPECT_EQ(xsOf(curve), (std::vector<float> { 0.0f, 0.1f, 0.25f, 0.5f, 1.0f }));
    expectTableMatchesCurve();

    setCurve(points);
    mouse.dragFromTo(100, 20, 360, 150);
    EXPECT_EQ(xsOf(curve), (std::vector<float> { 0.0f, 0.5f, 0.75f, 0.9f, 1.0f }));
    expectTableMatchesCurve();
}

TEST_F(CurveEditing, TableJobRunningThroughADragLeavesNoStaleStretch)
{
    setCurve({ endNode(0.0f, 0.5f), node(0.2f, 0.3f), node(0.4f, 0.6f), node(0.6f, 0.2f), node(0.8f, 0.7f),
               endNode(1.0f, 0.5f) });
    // A full recomputation that is still running when the press comes.
    std::atomic<bool> gateOpen { false };
    auto& shaperImpl = curve.getPImpl();
    // Holds the worker inside the job started by update() until the test opens the gate.
    shaperImpl.transform = [&gateOpen](float y, float, float) {
        while (! gateOpen.load())
            std::this_thread::yield();
        return y;
    };
    curve.update();

    // Node 0.2 goes over to 0.7 while the job writes the whole table, then back.
    mouse.move(80, 60);
    mouse.press(80, 60, MouseDriver::left());
    mouse.drag(280, 100, MouseDriver::left());
    // From here the job goes on with the node at 0.7, so what it writes there is out of date as
    // soon as the node moves back. The drag and the release have to get that stretch written
    // again, beyond the neighbours of the final place at 0.25.
    gateOpen = true;
    ASSERT_TRUE(waitUntilIdle(table()));
    mouse.drag(100, 60, MouseDriver::left());
    mouse.release(100, 60);
    EXPECT_EQ(xsOf(curve), (std::vector<float> { 0.0f, 0.25f, 0.4f, 0.6f, 0.8f, 1.0f }));
    expectTableMatchesCurve();
    // The lambda refers to the local gateOpen, while the curve lives on in the fixture, so it must
    // not stay installed.
    shaperImpl.transform = auxkit::identityTransform;
}

TEST_F(CurveEditing, TableUpdateRangeStaysInsideTheTable)
{
    const float nan = std::numeric_limits<float>::quiet_NaN();
    struct Case
    {
        const char* name;
        std::vector<CurveNodeData> points;
        int a, b;
        // First and last table entry expected to be written, both included.
        size_t lo, hi;
    };
    // The range reaches slightly past the nodes: 0.25 * 1023 = 255.75 starts at 254 and 0.5 * 1023
    // = 511.5 ends at 512, while 0.001 * 1023 = 1.023 starts at 1. An index before the first node
    // starts at 0, and a range up to the last node runs to 1023 even where that node sits at 0.6.
    // Positions outside 0 to 1 and NaN have to give indices inside the table.
    const std::vector<Case> cases = {
        { "whole curve", { node(0.0f, 0.5f), node(0.25f, 0.5f), node(1.0f, 0.5f) }, 0, 2, 0, 1023 },
        { "from an inner node", { node(0.0f, 0.5f), node(0.25f, 0.5f), node(1.0f, 0.5f) }, 1, 2, 254, 1023 },
        { "inner node near 0", { node(0.0f, 0.5f), node(0.001f, 0.5f), node(0.5f, 0.5f), node(1.0f, 0.5f) }, 1, 2, 1, 512 },
        { "before the first node", { node(0.0f, 0.5f), node(0.25f, 0.5f), node(1.0f, 0.5f) }, -1, 0, 0, 1 },
        { "past the last node", { node(0.0f, 0.5f), node(0.25f, 0.5f), node(1.0f, 0.5f) }, 2, 3, 1022, 1023 },
        { "far past the end", { node(0.0f, 0.5f), node(0.25f, 0.5f), node(1.0f, 0.5f) }, 7, 9, 1022, 1023 },
        { "first node off at 0.2", { node(0.2f, 0.5f), node(0.6f, 0.5f), node(0.8f, 0.5f) }, -1, 1, 0, 614 },
        { "last node off at 0.6", { node(0.2f, 0.5f), node(0.4f, 0.5f), node(0.6f, 0.5f) }, 1, 2, 408, 1023 },
        { "node beyond 1", { node(0.0f, 0.5f), node(0.5f, 0.5f), node(1.5f, 0.5f), node(2.0f, 0.5f) }, 1, 2, 510, 1023 },
        { "node below 0", { node(-0.5f, 0.5f), node(-0.25f, 0.5f), node(0.5f, 0.5f) }, 1, 1, 0, 1 },
        { "node not a number", { node(0.0f, 0.5f), node(nan, 0.5f), node(0.75f, 0.5f), node(1.0f, 0.5f) }, 1, 2, 0, 768 },
    };
    // Curve entries lie between 0 and 1, so this value marks an entry the job left alone.
    const float sentinel = -7.0f;
    for (const auto& c : cases)
    {
        setCurve(c.points);
        for (size_t i = 0; i < table().entries.size; ++i)
            table().writeEntry(i, sentinel);
        impl().mouseMethod->updateTableAround(c.a, c.b);
        ASSERT_TRUE(waitUntilIdle(table())) << c.name;
        // Starting values for the search: if nothing was written, lo stays at the table size and
        // matches no case.
        size_t lo = table().entries.size, hi = 0;
        for (size_t i = 0; i < table().entries.size; ++i)
        {
            if (table().readEntry(i) != sentinel)
            {
                lo = std::min(lo, i);
                hi = std::max(hi, i);
            }
        }
        EXPECT_EQ(lo, c.lo) << c.name;
        EXPECT_EQ(hi, c.hi) << c.name;
    }
}

TEST_F(CurveEditing, EditorDeletedMidDragStopsReportingAndWritesTheTable)
{
    auto doomed = std::make_unique<auxkit::WaveEditor<float>>(curve);
    doomed->setSize(400, 200);
    MouseDriver doomedMouse(*doomed);
    doomedMouse.move(100, 40);
    doomedMouse.press(100, 40, MouseDriver::left());
    doomedMouse.drag(200, 150, MouseDriver::left());
    ASSERT_TRUE(editing());
    ASSERT_EQ(nodes().size(), 3u);

    // No release ever comes, so the destructor has to end the edit and see that the table gets the
    // final curve. doomedMouse refers to the destroyed editor and must not be used from here on.
    doomed.reset();
    EXPECT_FALSE(editing()) << "a deleted editor must not keep the engine off the table";
    EXPECT_EQ(curve.getPImpl().listeners.size(), 1u) << "only the fixture's editor is left";
    expectTableMatchesCurve();
    EXPECT_FLOAT_EQ(curve.evaluate(0.5f), 0.75f);
}

TEST_F(CurveEditing, CurveReplacedUnderADragLetsGoOfTheFreedPoint)
{
    mouse.move(100, 40);
    mouse.press(100, 40, MouseDriver::left());
    mouse.drag(150, 60, MouseDriver::left());
    // A restored curve replaces every node, the held one too.
    setCurve({ endNode(0.0f, 0.2f), endNode(1.0f, 0.8f) });
    // The point held since the press belongs to a node that no longer exists, so this drag has to
    // end the edit and must change none of the new nodes.
    mouse.drag(200, 100, MouseDriver::left());
    EXPECT_FALSE(impl().isEditing());
    mouse.release(200, 100);
    EXPECT_EQ(xsOf(curve), (std::vector<float> { 0.0f, 1.0f }));
    EXPECT_FLOAT_EQ(nodes()[0]->point.y, 0.2f);
    expectTableMatchesCurve();
}

// Pixels. The editor paints no background: the curve area shows whatever
// its owner painted there, black here.
class CurvePainting : public CurveEditing
{
protected:
    CurvePainting()
    {
        // Straight segments through an inner node at pixel (200, 50); the
        // first control at (100, 75).
        setCurve({ endNode(0.0f, 0.5f), node(0.5f, 0.25f), endNode(1.0f, 0.5f) });
    }

    // Calls paint directly, without a window; the black fill stands for the owner's background.
    juce::Image paint()
    {
        juce::Image image(juce::Image::ARGB, 400, 200, true);
        juce::Graphics g(image);
        g.fillAll(juce::Colours::black);
        editor.paint(g);
        return image;
    }

    static bool isBlack(juce::Colour c) { return c.getRed() < 8 && c.getGreen() < 8 && c.getBlue() < 8; }
    static bool isWhite(juce::Colour c) { return c.getRed() > 200 && c.getGreen() > 200 && c.getBlue() > 200; }
    // A 0x64 white over black.
    static bool isFaintWhite(juce::Colour c)
    {
        return std::abs(c.getRed() - 100) < 20 && c.getGreen() == c.getRed() && c.getBlue() == c.getRed();
    }
    static bool isFaintRed(juce::Colour c) { return std::abs(c.getRed() - 100) < 20 && c.getGreen() < 8 && c.getBlue() < 8; }
};

TEST_F(CurvePainting, DrawsCurveNodesAndControlsOverTheOwnersBackground)
{
    const auto image = paint();
    EXPECT_TRUE(isBlack(image.getPixelAt(200, 150))) << "the curve area's background is left alone";
    EXPECT_TRUE(isBlack(image.getPixelAt(20, 20)));
    EXPECT_TRUE(isWhite(image.getPixelAt(100, 75))) << "the curve";
    EXPECT_TRUE(isWhite(image.getPixelAt(300, 75))) << "the curve";
    // Three pixels below the node's centre at (200, 50), clear of the white curve.
    EXPECT_TRUE(isFaintWhite(image.getPixelAt(200, 53))) << "the node's dot";
    // The control's centre is (100, 75): (95, 72) is on the outline's left side, (100, 72) inside
    // it and above the curve.
    EXPECT_TRUE(isWhite(image.getPixelAt(95, 72))) << "the control's square";
    EXPECT_TRUE(isBlack(image.getPixelAt(100, 72))) << "the square is an outline";
    EXPECT_FALSE(isWhite(image.getPixelAt(200, 150))) << "no crosshair while the mouse is outside";

    // Hovered: the dot turns red, and the crosshair follows the mouse.
    mouse.enter(200, 50);
    mouse.move(200, 50);
    const auto hovered = paint();
    EXPECT_EQ(hovered.getPixelAt(200, 53), juce::Colour(0xffff0000u));
    EXPECT_TRUE(isFaintWhite(hovered.getPixelAt(200, 150))) << "vertical crosshair line";
    EXPECT_TRUE(isFaintWhite(hovered.getPixelAt(350, 50))) << "horizontal crosshair line";
    mouse.exit(200, 50);
    EXPECT_FALSE(isFaintWhite(paint().getPixelAt(200, 150)));
}

TEST_F(CurvePainting, CrosshairLineTurnsRedWhereTheHeldPointCannotFollow)
{
    mouse.enter(0, 100);
    mouse.move(0, 100);
    mouse.press(0, 100, MouseDriver::left());
    // The crosshair follows the pointer to (60, 140) although the node stays at x = 0, so the two
    // lines are probed at x = 60 and y = 140.
    mouse.drag(60, 140, MouseDriver::left());
    const auto image = paint();
    EXPECT_TRUE(isFaintRed(image.getPixelAt(60, 180))) << "the end node cannot move sideways";
    EXPECT_TRUE(isFaintWhite(image.getPixelAt(350, 140))) << "but it moves up and down";
    mouse.release(60, 140);
}

// Paints while another thread holds `lock`.
template <typename Paint>
juce::Image paintWhileHeld(std::mutex& lock, Paint&& paint)
{
    std::atomic<bool> locked { false }, done { false };
    // The lock is taken on a second thread because trying a std::mutex its own thread already
    // holds is undefined.
    std::thread holder([&] {
        std::lock_guard<std::mutex> guard(lock);
        locked = true;
        while (! done)
            std::this_thread::yield();
    });
    while (! locked)
        std::this_thread::yield();
    // paint has to return without waiting for the lock: the holder lets go after done is set,
    // which happens below.
    auto image = paint();
    done = true;
    holder.join();
    return image;
}

TEST_F(CurvePainting, BusyCurveSkipsThePointsButNotTheCurve)
{
    const auto image = paintWhileHeld(curve.getPImpl().mutex, [this] { return paint(); });
    EXPECT_TRUE(isWhite(image.getPixelAt(100, 75))) << "the curve is drawn";
    EXPECT_TRUE(isBlack(image.getPixelAt(200, 53))) << "no node dot";
    EXPECT_TRUE(isBlack(image.getPixelAt(95, 72))) << "no control square";
}

TEST_F(CurvePainting, BusyPaintLockSkipsTheWholeFrame)
{
    const auto image = paintWhileHeld(editor.paintLock, [this] { return paint(); });
    // Not even the curve is drawn; what remains is the owner's black fill.
    EXPECT_TRUE(isBlack(image.getPixelAt(100, 75)));
    EXPECT_TRUE(isBlack(image.getPixelAt(200, 53)));
}
} // namespace
