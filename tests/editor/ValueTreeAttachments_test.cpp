/*
 * Checks the attachments that tie a ValueTree property to a slider or a toggle button, in both
 * directions. A table of named functions supplies most cases, and one parameterised test runs each
 * on a fresh Bound. A property change reaches the slider at once, while replacing a stored value
 * by the slider's own waits for the message loop. Many cases therefore look once before
 * windowtest::pump() and again after it. The change counters show that a change is not echoed back
 * as a second one.
 */
#include "editor/ConfigTestSupport.h"
#include "editor/ValueTreeAttachments.h"

#include <gtest/gtest.h>

#include <functional>
#include <limits>

namespace
{
const juce::Identifier param("param");

struct Bound
{
    juce::ValueTree settings { "settings" };
    // ValueTree is a handle to shared data, so an attachment given this node and a test writing
    // through it work on the same properties. The parent lets cases change the tree around the
    // node or take the node out.
    juce::ValueTree node { "setting" };
    juce::Slider slider;
    juce::ToggleButton toggle;

    Bound(double minimum, double maximum)
    {
        settings.appendChild(node, nullptr);
        slider.setRange(minimum, maximum, 1.0);
    }
};

struct AttachmentCase
{
    const char* name;
    std::function<void(Bound&)> run;
};

// GoogleTest finds this overload by the argument's type and prints the name with a failing case,
// in place of the object's raw bytes.
void PrintTo(const AttachmentCase& c, std::ostream* os) { *os << c.name; }

class ValueTreeAttachmentCases : public testing::TestWithParam<AttachmentCase>
{
};

TEST_P(ValueTreeAttachmentCases, KeepControlAndPropertyEqual)
{
    Bound bound(0.0, 100.0);
    GetParam().run(bound);
}

const AttachmentCase attachmentCases[] = {
    { "stored int is taken over and written back as a double",
      [](Bound& b) {
          // An int on purpose: 10 and 10.0 compare equal, so only the stored type reveals whether
          // the slider has written back.
          b.node.setProperty(param, 10, nullptr);
          ValueTreeSliderAttachment attachment(b.node, param, &b.slider);
          EXPECT_EQ(b.slider.getValue(), 10.0);
          EXPECT_TRUE(b.node[param].isInt()); // written back only from the message loop
          windowtest::pump();
          EXPECT_TRUE(b.node[param].isDouble());
          EXPECT_EQ(static_cast<double>(b.node[param]), 10.0);
      } },
    { "stored value equal to the slider's changes nothing",
      [](Bound& b) {
          b.node.setProperty(param, 0, nullptr);
          // Both counters listen before the attachment exists, so they would also catch a change
          // made by its constructor.
          SliderChangeCounter sliderChanges(b.slider);
          PropertyChangeCounter propertyChanges(b.node);
          ValueTreeSliderAttachment attachment(b.node, param, &b.slider);
          windowtest::pump();
          EXPECT_EQ(b.slider.getValue(), 0.0);
          EXPECT_EQ(sliderChanges.count, 0);
          EXPECT_EQ(propertyChanges.count, 0);
          EXPECT_TRUE(b.node[param].isInt());
      } },
    { "missing property is created from the controls",
      [](Bound& b) {
          // Without a stored value the control is the source. There is no pump in this case: the
          // property must exist as soon as the constructor returns.
          b.slider.setValue(37.0, juce::dontSendNotification);
          ValueTreeSliderAttachment sliderAttachment(b.node, param, &b.slider);
          EXPECT_TRUE(b.node[param].isDouble());
          EXPECT_EQ(static_cast<double>(b.node[param]), 37.0);

          juce::ValueTree flag("flag");
          b.toggle.setToggleState(true, juce::dontSendNotification);
          ValueTreeButtonAttachment buttonAttachment(flag, param, &b.toggle);
          EXPECT_TRUE(flag[param].isBool());
          EXPECT_TRUE(static_cast<bool>(flag[param]));
      } },
    { "a slider move writes the property exactly once",
      [](Bound& b) {
          b.node.setProperty(param, 5.0, nullptr);
          ValueTreeSliderAttachment attachment(b.node, param, &b.slider);
          // Lets anything left over from attaching run first, so that the counter sees only what
          // the move causes.
          windowtest::pump();
          PropertyChangeCounter propertyChanges(b.node);
          b.slider.setValue(42.0, juce::sendNotificationSync);
          windowtest::pump();
          EXPECT_EQ(propertyChanges.count, 1);
          EXPECT_EQ(static_cast<double>(b.node[param]), 42.0);
          EXPECT_EQ(b.slider.getValue(), 42.0);
      } },
    { "a toggle click writes the bool exactly once",
      [](Bound& b) {
          b.node.setProperty(param, false, nullptr);
          b.toggle.setClickingTogglesState(true);
          ValueTreeButtonAttachment attachment(b.node, param, &b.toggle);
          PropertyChangeCounter propertyChanges(b.node);
          // triggerClick only posts the click, so the toggle changes state inside the pump below.
          b.toggle.triggerClick();
          windowtest::pump();
          EXPECT_EQ(propertyChanges.count, 1);
          EXPECT_TRUE(b.node[param].isBool());
          EXPECT_TRUE(static_cast<bool>(b.node[param]));
      } },
    { "a property set elsewhere moves the slider, clamped into its range",
      [](Bound& b) {
          b.slider.setRange(400.0, 2000.0, 1.0);
          b.node.setProperty(param, 800.0, nullptr);
          ValueTreeSliderAttachment attachment(b.node, param, &b.slider);
          windowtest::pump();

          b.node.setProperty(param, 1500, nullptr);
          EXPECT_EQ(b.slider.getValue(), 1500.0);
          windowtest::pump();
          EXPECT_TRUE(b.node[param].isDouble());
          EXPECT_EQ(static_cast<double>(b.node[param]), 1500.0);

          // Out of range, the two sides differ for a while: the slider stops at 2000 at once, the
          // tree holds 3000 until the message loop runs, and then takes 2000.
          b.node.setProperty(param, 3000.0, nullptr);
          EXPECT_EQ(b.slider.getValue(), 2000.0);
          EXPECT_EQ(static_cast<double>(b.node[param]), 3000.0);
          windowtest::pump();
          EXPECT_EQ(static_cast<double>(b.node[param]), 2000.0);
      } },
    { "text from a restored state is followed and replaced by a double",
      [](Bound& b) {
          // A string converts to a number when read, so "64" moves the slider to 64.0 before the
          // property itself becomes a double.
          b.node.setProperty(param, "64", nullptr);
          ValueTreeSliderAttachment attachment(b.node, param, &b.slider);
          EXPECT_EQ(b.slider.getValue(), 64.0);
          windowtest::pump();
          EXPECT_TRUE(b.node[param].isDouble());
          EXPECT_EQ(static_cast<double>(b.node[param]), 64.0);
      } },
    { "a stored NaN leaves the slider and takes its value",
      [](Bound& b) {
          // This 20 gives way to the stored 30 on attaching, so 30 is the value that must survive
          // the NaN and replace it in the tree.
          b.slider.setValue(20.0, juce::dontSendNotification);
          b.node.setProperty(param, 30.0, nullptr);
          ValueTreeSliderAttachment attachment(b.node, param, &b.slider);
          windowtest::pump();
          b.node.setProperty(param, std::numeric_limits<double>::quiet_NaN(), nullptr);
          windowtest::pump();
          EXPECT_EQ(b.slider.getValue(), 30.0);
          EXPECT_EQ(static_cast<double>(b.node[param]), 30.0);
      } },
    { "a bool set elsewhere turns the toggle on without a write back",
      [](Bound& b) {
          b.node.setProperty(param, false, nullptr);
          ValueTreeButtonAttachment attachment(b.node, param, &b.toggle);
          PropertyChangeCounter propertyChanges(b.node);
          b.node.setProperty(param, 1, nullptr); // an int: a write back would make it a bool
          windowtest::pump();
          EXPECT_TRUE(b.toggle.getToggleState());
          // The one change counted is the test's own write. Unlike the slider cases, the int
          // stays, since the toggle does not rewrite it as a bool.
          EXPECT_EQ(propertyChanges.count, 1);
          EXPECT_TRUE(b.node[param].isInt());
      } },
    { "other nodes and other properties are ignored",
      [](Bound& b) {
          b.node.setProperty(param, 10.0, nullptr);
          ValueTreeSliderAttachment attachment(b.node, param, &b.slider);
          windowtest::pump();
          // Three near misses: another property of the same node, the same property on an
          // unrelated node of the same type, and the same property on the parent. Each has its own
          // value, so a wrong move of the slider would tell which one leaked through.
          b.node.setProperty("other", 90.0, nullptr);
          juce::ValueTree("setting").setProperty(param, 80.0, nullptr);
          b.settings.setProperty(param, 70.0, nullptr);
          windowtest::pump();
          EXPECT_EQ(b.slider.getValue(), 10.0);
      } },
    { "a replaced node no longer reaches the tree",
      [](Bound& b) {
          b.node.setProperty(param, 10.0, nullptr);
          ValueTreeSliderAttachment attachment(b.node, param, &b.slider);
          windowtest::pump();
          // The attachment stays with the node it was given, not with the node's place in the
          // tree. The removed node lives on through its handles and takes the 55, while its
          // successor, now child 0, keeps 10.
          b.settings.removeChild(b.node, nullptr);
          b.settings.appendChild(juce::ValueTree("setting", { { param, 10.0 } }), nullptr);
          b.slider.setValue(55.0, juce::sendNotificationSync);
          EXPECT_EQ(static_cast<double>(b.settings.getChild(0)[param]), 10.0);
          EXPECT_EQ(static_cast<double>(b.node[param]), 55.0);
      } },
};

// ValuesIn takes the whole array, so a new entry in the table runs without a change here.
INSTANTIATE_TEST_SUITE_P(Cases, ValueTreeAttachmentCases, testing::ValuesIn(attachmentCases));

TEST(ValueTreeAttachments, DeletedAttachmentsFollowNothing)
{
    juce::ValueTree node("setting", { { param, 10.0 } });
    juce::Slider slider;
    slider.setRange(0.0, 100.0, 1.0);
    {
        ValueTreeSliderAttachment attachment(node, param, &slider);
        slider.setValue(20.0, juce::sendNotificationAsync); // its notification arrives after the attachment is gone
    }
    // Delivers the notification still pending from the slider, now that the attachment is
    // destroyed. The write of 30 then tests the other direction: the slider must stay at 20 and
    // the property at 30.
    windowtest::pump();
    node.setProperty(param, 30.0, nullptr);
    windowtest::pump();
    EXPECT_EQ(slider.getValue(), 20.0);
    EXPECT_EQ(static_cast<double>(node[param]), 30.0);
}
} // namespace
