#pragma once

#include <juce_gui_basics/juce_gui_basics.h>

// Keep one control and one property of one value-tree node equal in both
// directions. The node's listeners are called synchronously from inside a
// property write, so each attachment drops the echo of its own write with a
// flag that is set while it is writing or following the node. Message thread
// only.

class ValueTreeSliderAttachment : public juce::Slider::Listener,
                                  public juce::ValueTree::Listener
{
public:
    ValueTreeSliderAttachment(juce::ValueTree node, juce::Identifier propertyToFollow, juce::Slider* sliderToFollow);
    ~ValueTreeSliderAttachment() override;

    void sliderValueChanged(juce::Slider* changed) override;
    void valueTreePropertyChanged(juce::ValueTree& changed, const juce::Identifier& changedProperty) override;

private:
    void followTree();

    juce::ValueTree tree;
    juce::Slider* slider;
    juce::Identifier property;
    juce::UndoManager* undoManager = nullptr;
    bool guard = false;

    JUCE_DECLARE_NON_COPYABLE(ValueTreeSliderAttachment)
};

class ValueTreeButtonAttachment : public juce::Button::Listener,
                                  public juce::ValueTree::Listener
{
public:
    ValueTreeButtonAttachment(juce::ValueTree node, juce::Identifier propertyToFollow, juce::Button* buttonToFollow);
    ~ValueTreeButtonAttachment() override;

    void buttonClicked(juce::Button* clicked) override;
    void valueTreePropertyChanged(juce::ValueTree& changed, const juce::Identifier& changedProperty) override;

private:
    juce::ValueTree tree;
    juce::Button* button;
    juce::Identifier property;
    juce::UndoManager* undoManager = nullptr;
    bool guard = false;

    JUCE_DECLARE_NON_COPYABLE(ValueTreeButtonAttachment)
};
