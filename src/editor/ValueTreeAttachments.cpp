#include "editor/ValueTreeAttachments.h"

#include <cmath>

namespace
{
// Holds the flag for one callback; a callback that finds it held does nothing.
class GuardScope
{
public:
    explicit GuardScope(bool& flagToHold) : flag(flagToHold), taken(! flagToHold)
    {
        if (taken)
            flag = true;
    }
    ~GuardScope()
    {
        if (taken)
            flag = false;
    }
    bool wasTaken() const { return taken; }

private:
    bool& flag;
    const bool taken;
};
} // namespace

ValueTreePropertyBinding::ValueTreePropertyBinding(juce::ValueTree node, juce::Identifier propertyToFollow)
    : tree(std::move(node)), property(std::move(propertyToFollow))
{
}

ValueTreePropertyBinding::~ValueTreePropertyBinding() { tree.removeListener(this); }

void ValueTreePropertyBinding::valueTreePropertyChanged(juce::ValueTree& changed,
                                                        const juce::Identifier& changedProperty)
{
    const GuardScope scope(guard);
    if (scope.wasTaken() && changed == tree && changedProperty == property)
        followTree();
}

void ValueTreePropertyBinding::listenToTree() { tree.addListener(this); }

bool ValueTreePropertyBinding::hasStoredValue() const { return tree.hasProperty(property); }

juce::var ValueTreePropertyBinding::storedValue() const { return tree.getProperty(property); }

void ValueTreePropertyBinding::store(const juce::var& value) { tree.setProperty(property, value, undoManager); }

void ValueTreePropertyBinding::storeFromControl(const juce::var& value)
{
    const GuardScope scope(guard);
    if (scope.wasTaken())
        store(value);
}

ValueTreeSliderAttachment::ValueTreeSliderAttachment(juce::ValueTree node, juce::Identifier propertyToFollow,
                                                     juce::Slider* sliderToFollow)
    : ValueTreePropertyBinding(std::move(node), std::move(propertyToFollow)), slider(sliderToFollow)
{
    if (hasStoredValue())
        followTree();
    else
        store(slider->getValue());

    listenToTree();
    slider->addListener(this);
}

ValueTreeSliderAttachment::~ValueTreeSliderAttachment() { slider->removeListener(this); }

void ValueTreeSliderAttachment::sliderValueChanged(juce::Slider* changed)
{
    if (changed == slider)
        storeFromControl(slider->getValue());
}

void ValueTreeSliderAttachment::followTree()
{
    // The slider tells its listeners (this one among them) later, from the
    // message loop, and its value is then written back as a double. A value
    // that is no number at all (NaN would pass the slider's range snapping)
    // is replaced by the slider's.
    const auto value = static_cast<double>(storedValue());
    if (std::isfinite(value))
        slider->setValue(value, juce::sendNotificationAsync);
    else
        store(slider->getValue());
}

ValueTreeButtonAttachment::ValueTreeButtonAttachment(juce::ValueTree node, juce::Identifier propertyToFollow,
                                                     juce::Button* buttonToFollow)
    : ValueTreePropertyBinding(std::move(node), std::move(propertyToFollow)), button(buttonToFollow)
{
    if (hasStoredValue())
        button->setToggleState(static_cast<bool>(storedValue()), juce::dontSendNotification);
    else
        store(button->getToggleState());

    listenToTree();
    button->addListener(this);
}

ValueTreeButtonAttachment::~ValueTreeButtonAttachment() { button->removeListener(this); }

void ValueTreeButtonAttachment::buttonClicked(juce::Button* clicked)
{
    if (clicked == button)
        storeFromControl(button->getToggleState());
}

void ValueTreeButtonAttachment::followTree()
{
    // The button delivers its click at once, while the flag is still held,
    // so the stored value keeps its kind.
    button->setToggleState(static_cast<bool>(storedValue()), juce::sendNotificationSync);
}
