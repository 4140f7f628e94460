#pragma once

#include <juce_gui_basics/juce_gui_basics.h>

// Keep one control and one property of one value-tree node equal in both
// directions. The node's listeners are called synchronously from inside a
// property write, so each attachment drops the echo of its own write with a
// flag that is set while it is writing or following the node. Message thread
// only.

// What both attachments share: the node and its property, the flag, and the
// node's listener, which hands changes of the bound property to followTree.
class ValueTreePropertyBinding : public juce::ValueTree::Listener
{
public:
    ~ValueTreePropertyBinding() override;

    void valueTreePropertyChanged(juce::ValueTree& changed, const juce::Identifier& changedProperty) final;

protected:
    ValueTreePropertyBinding(juce::ValueTree node, juce::Identifier propertyToFollow);

    // Moves the control to the stored value; runs with the flag held.
    virtual void followTree() = 0;

    // Starts hearing the node; the constructor of the attachment calls it once
    // the control shows the node's value (or the node the control's).
    void listenToTree();

    bool hasStoredValue() const;
    juce::var storedValue() const;
    void store(const juce::var& value);
    // store, unless the flag is held: the echo of the attachment's own write.
    void storeFromControl(const juce::var& value);

private:
    juce::ValueTree tree;
    juce::Identifier property;
    juce::UndoManager* undoManager = nullptr;
    bool guard = false;

    JUCE_DECLARE_NON_COPYABLE(ValueTreePropertyBinding)
};

class ValueTreeSliderAttachment : public juce::Slider::Listener,
                                  public ValueTreePropertyBinding
{
public:
    ValueTreeSliderAttachment(juce::ValueTree node, juce::Identifier propertyToFollow, juce::Slider* sliderToFollow);
    ~ValueTreeSliderAttachment() override;

    void sliderValueChanged(juce::Slider* changed) override;

private:
    void followTree() override;

    juce::Slider* slider;
};

class ValueTreeButtonAttachment : public juce::Button::Listener,
                                  public ValueTreePropertyBinding
{
public:
    ValueTreeButtonAttachment(juce::ValueTree node, juce::Identifier propertyToFollow, juce::Button* buttonToFollow);
    ~ValueTreeButtonAttachment() override;

    void buttonClicked(juce::Button* clicked) override;

private:
    void followTree() override;

    juce::Button* button;
};
