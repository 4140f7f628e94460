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

ValueTreeSliderAttachment::ValueTreeSliderAttachment(juce::ValueTree node, juce::Identifier propertyToFollow,
                                                     juce::Slider* sliderToFollow)
    : tree(std::move(node)), slider(sliderToFollow), property(std::move(propertyToFollow))
{
    if (tree.hasProperty(property))
        followTree();
    else
        tree.setProperty(property, slider->getValue(), undoManager);

    tree.addListener(this);
    slider->addListener(this);
}

ValueTreeSliderAttachment::~ValueTreeSliderAttachment()
{
    tree.removeListener(this);
    slider->removeListener(this);
}

void ValueTreeSliderAttachment::sliderValueChanged(juce::Slider* changed)
{
    const GuardScope scope(guard);
    if (scope.wasTaken() && changed == slider)
        tree.setProperty(property, slider->getValue(), undoManager);
}

void ValueTreeSliderAttachment::valueTreePropertyChanged(juce::ValueTree& changed,
                                                         const juce::Identifier& changedProperty)
{
    const GuardScope scope(guard);
    if (scope.wasTaken() && changed == tree && changedProperty == property)
        followTree();
}

void ValueTreeSliderAttachment::followTree()
{
    // The slider tells its listeners (this one among them) later, from the
    // message loop, and its value is then written back as a double. A value
    // that is no number at all (NaN would pass the slider's range snapping)
    // is replaced by the slider's.
    const auto value = static_cast<double>(tree.getProperty(property));
    if (std::isfinite(value))
        slider->setValue(value, juce::sendNotificationAsync);
    else
        tree.setProperty(property, slider->getValue(), undoManager);
}

ValueTreeButtonAttachment::ValueTreeButtonAttachment(juce::ValueTree node, juce::Identifier propertyToFollow,
                                                     juce::Button* buttonToFollow)
    : tree(std::move(node)), button(buttonToFollow), property(std::move(propertyToFollow))
{
    if (tree.hasProperty(property))
        button->setToggleState(static_cast<bool>(tree.getProperty(property)), juce::dontSendNotification);
    else
        tree.setProperty(property, button->getToggleState(), undoManager);

    tree.addListener(this);
    button->addListener(this);
}

ValueTreeButtonAttachment::~ValueTreeButtonAttachment()
{
    tree.removeListener(this);
    button->removeListener(this);
}

void ValueTreeButtonAttachment::buttonClicked(juce::Button* clicked)
{
    const GuardScope scope(guard);
    if (scope.wasTaken() && clicked == button)
        tree.setProperty(property, button->getToggleState(), undoManager);
}

void ValueTreeButtonAttachment::valueTreePropertyChanged(juce::ValueTree& changed,
                                                         const juce::Identifier& changedProperty)
{
    const GuardScope scope(guard);
    // The button delivers its click at once, while the flag is still held,
    // so the stored value keeps its kind.
    if (scope.wasTaken() && changed == tree && changedProperty == property)
        button->setToggleState(static_cast<bool>(tree.getProperty(property)), juce::sendNotificationSync);
}
