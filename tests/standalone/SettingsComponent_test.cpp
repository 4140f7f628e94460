/*
 * Checks what the settings dialog shows and where it puts it, without opening it in a window. A
 * fake device type hands a four-channel device to the device manager, so the channel lists don't
 * depend on the machine's hardware. The tests then either walk the component tree for texts and
 * list boxes or compare the bounds and parents of the dialog's members. Where channel lists
 * matter, the fake device is opened before the dialog is built.
 */
#include "standalone/HolderTestSupport.h"
#include "standalone/SettingsComponent.h"

#include <gtest/gtest.h>

namespace
{
using namespace holdertest;

// A four-channel sound card, so that the selector lists its channels.
class FourChannelDevice : public FakeDevice
{
public:
    juce::StringArray getOutputChannelNames() override { return { "1", "2", "3", "4" }; }
    juce::StringArray getInputChannelNames() override { return { "1", "2", "3", "4" }; }
    juce::Array<double> getAvailableSampleRates() override { return { 44100.0, 48000.0 }; }
    juce::Array<int> getAvailableBufferSizes() override { return { 128, 256 }; }
};

// Offers a single device under one name for both directions, so index 0 is the answer for any real
// device and -1 for none.
class FakeDeviceType : public juce::AudioIODeviceType
{
public:
    FakeDeviceType() : juce::AudioIODeviceType("Fake") {}
    void scanForDevices() override {}
    juce::StringArray getDeviceNames(bool) const override { return { "Fake" }; }
    int getDefaultDeviceIndex(bool) const override { return 0; }
    int getIndexOfDevice(juce::AudioIODevice* device, bool) const override { return device != nullptr ? 0 : -1; }
    bool hasSeparateInputsAndOutputs() const override { return true; }
    juce::AudioIODevice* createDevice(const juce::String&, const juce::String&) override
    {
        // The caller owns the returned device and deletes it.
        return new FourChannelDevice();
    }
};

// Bus layouts other than stereo in and out.
class LayoutProcessor : public ProbeProcessor
{
public:
    explicit LayoutProcessor(bool withInput)
    {
        // removeBus asks canRemoveBus first and gives up on false. The override below already
        // applies here, because a constructor's body runs with its own class's virtual methods.
        if (!withInput)
            removeBus(true);
    }
    bool canRemoveBus(bool) const override { return true; }
};

// Makes the fake device current. The type has to be registered and selected before the setup names
// "Fake", since device names are looked up in the current type. Nothing is returned, so a test
// that depends on the device checks getCurrentAudioDevice itself.
void openFakeDevice(juce::AudioDeviceManager& manager)
{
    manager.addAudioDeviceType(std::make_unique<FakeDeviceType>());
    manager.setCurrentAudioDeviceType("Fake", true);
    auto setup = manager.getAudioDeviceSetup();
    setup.outputDeviceName = setup.inputDeviceName = "Fake";
    setup.useDefaultInputChannels = setup.useDefaultOutputChannels = true;
    manager.setAudioDeviceSetup(setup, true);
}

// Visits depth first, a parent before its own children. The visitor is handed down as an lvalue,
// so one object sees the whole tree and can collect results in what it captures.
template <typename Visit>
void forEachDescendant(juce::Component& parent, Visit&& visit)
{
    for (auto* child : parent.getChildren())
    {
        visit(*child);
        forEachDescendant(*child, visit);
    }
}

juce::StringArray visibleTexts(juce::Component& parent)
{
    juce::StringArray texts;
    forEachDescendant(parent,
                      [&texts](juce::Component& c)
                      {
                          // Tests the component's own flag, not isShowing, which would be false
                          // for everything here because the dialog is in no window. A visible
                          // child of a hidden parent is therefore still listed.
                          if (!c.isVisible())
                              return;
                          if (auto* label = dynamic_cast<juce::Label*>(&c))
                              texts.add(label->getText());
                          if (auto* button = dynamic_cast<juce::Button*>(&c))
                              texts.add(button->getButtonText());
                      });
    return texts;
}
} // namespace

TEST(SettingsDialog, SelectorShowsStereoPairsAndAdvancedOptionsButNoMidi)
{
    TestHolder holder(nullptr);
    openFakeDevice(holder.deviceManager);
    ASSERT_NE(holder.deviceManager.getCurrentAudioDevice(), nullptr);

    SettingsComponent dialog(holder, holder.deviceManager, 2, 2, 2, 2);
    dialog.setSize(500, 550);
    const auto texts = visibleTexts(dialog);

    EXPECT_TRUE(texts.contains("Sample rate:")) << texts.joinIntoString("|");
    EXPECT_TRUE(texts.contains("Audio buffer size:"));
    EXPECT_FALSE(texts.contains("Show advanced settings..."));
    for (const auto& text : texts)
        EXPECT_FALSE(text.containsIgnoreCase("MIDI")) << text;

    // Four channels listed as two stereo pairs, for input and for output.
    int channelLists = 0;
    // Each visible list with a model counts once. Four channels in pairs give 4 / 2 = 2 rows, and
    // one list per direction makes the two lists expected below.
    forEachDescendant(dialog.deviceSelector,
                      [&channelLists](juce::Component& c)
                      {
                          if (auto* list = dynamic_cast<juce::ListBox*>(&c))
                              if (list->isVisible() && list->getModel() != nullptr)
                              {
                                  ++channelLists;
                                  EXPECT_EQ(list->getModel()->getNumRows(), 2);
                              }
                      });
    EXPECT_EQ(channelLists, 2);
}

TEST(SettingsDialog, MuteToggleOnlyWhereTheProcessorCanFeedBack)
{
    for (const bool withInput : { true, false })
    {
        CustomStandalonePluginHolder holder({}, nullptr,
                                            [withInput] { return std::make_unique<LayoutProcessor>(withInput); });
        // The checks need just the processor's bus layout, so no device is left running behind
        // them.
        holder.deviceManager.closeAudioDevice();
        ASSERT_EQ(holder.processorHasPotentialFeedbackLoop, withInput);

        SettingsComponent dialog(holder, holder.deviceManager, withInput ? 2 : 0, withInput ? 2 : 0, 2, 2);
        dialog.setSize(500, 550);
        // Without an input the toggle and its label still exist as members but are not children of
        // the dialog, hence the comparison of parents instead of a test for null.
        EXPECT_EQ(dialog.muteButton.getParentComponent() == &dialog, withInput);
        EXPECT_EQ(dialog.muteLabel.getParentComponent() == &dialog, withInput);
        if (withInput)
        {
            EXPECT_EQ(dialog.muteLabel.getText(), "Feedback Loop:");
            EXPECT_EQ(dialog.muteLabel.getName(), "Feedback Loop:");
            EXPECT_TRUE(dialog.muteLabel.isVisible());
            EXPECT_EQ(dialog.muteLabel.getAttachedComponent(), &dialog.muteButton);
            EXPECT_TRUE(dialog.muteLabel.isAttachedOnLeft());
            EXPECT_EQ(dialog.muteLabel.getRight(), dialog.muteButton.getX()) << "on the toggle's left";
            EXPECT_EQ(dialog.muteLabel.getY(), dialog.muteButton.getY());
            EXPECT_GT(dialog.deviceSelector.getY(), 0);
        }
        else
        {
            EXPECT_EQ(dialog.deviceSelector.getPosition(), juce::Point<int>(0, 0)) << "the selector fills the dialog";
        }
    }
}

// Too short for the toggle's rows: the selector starts at the dialog's bottom
// edge with no room (it then sizes itself to its rows), never above or below it.
TEST(SettingsDialog, TinyHeightsPutTheSelectorAtTheBottomEdge)
{
    TestHolder holder(nullptr);
    SettingsComponent dialog(holder, holder.deviceManager, 2, 2, 2, 2);
    const int itemHeight = dialog.deviceSelector.getItemHeight();
    // Above 2, the four heights below are all different and half an item is at least one pixel.
    ASSERT_GT(itemHeight, 2);
    // The toggle takes one and a half items. With an item height of 24 that is 24 + 12 = 36, so
    // heights 0, 1, 23 and 24 all fall short and the selector starts at the height itself. The
    // toggle's bounds stay the same at each height.
    for (const int h : { 0, 1, itemHeight - 1, itemHeight })
    {
        dialog.setSize(500, h);
        EXPECT_EQ(dialog.deviceSelector.getY(), h) << h;
        EXPECT_EQ(dialog.muteButton.getBounds(), juce::Rectangle<int>(175, itemHeight / 2, 300, itemHeight));
    }
    // One pixel more than the toggle's rows: in the example a height of 37 leaves the selector at
    // 36, no longer at the bottom edge.
    dialog.setSize(500, itemHeight + itemHeight / 2 + 1);
    EXPECT_EQ(dialog.deviceSelector.getY(), itemHeight + itemHeight / 2);
}
