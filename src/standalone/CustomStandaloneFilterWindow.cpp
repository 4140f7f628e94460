/*
 * Builds the main window around a plug-in holder and a content component, and offers the holder's
 * dialogs through a menu in the title bar. The constructor creates the holder first, then the
 * content, which sizes the window, and last restores the stored position if the window could still
 * be closed and dragged there. The destructor and the reset to defaults both keep one order: stop
 * playing, delete the content, and then let go of the processor.
 */
#include "standalone/CustomStandaloneFilterWindow.h"

#include "standalone/MainContentComponent.h"

namespace
{
// A stored coordinate equal to this counts as missing, and the window is centred.
constexpr int unsetPosition = -100;
}

CustomStandaloneFilterWindow::CustomStandaloneFilterWindow(const juce::String& title, juce::Colour backgroundColour,
                                                           juce::PropertySet* settings)
    : juce::DocumentWindow(title, backgroundColour, juce::DocumentWindow::minimiseButton | juce::DocumentWindow::closeButton)
{
    // The false puts the buttons on the right, where isPlacedOnADisplay expects them when it works
    // out the grab area.
    setTitleBarButtonsRequired(juce::DocumentWindow::minimiseButton | juce::DocumentWindow::closeButton, false);

    // The button lives in the title bar, not in the content.
    juce::Component::addAndMakeVisible(optionsButton);
    optionsButton.addListener(this);
    optionsButton.setTriggeredOnMouseDown(true);

    pluginHolder = std::make_unique<CustomStandalonePluginHolder>(notification.getHandle(), settings);

    // The true sizes the window to its content, so getWidth and getHeight below already give the
    // final size.
    setContentOwned(new MainContentComponent(*this, notification), true);
    setResizable(false, false);

    if (auto* props = pluginHolder->settings)
    {
        const int x = props->getIntValue("windowX", unsetPosition);
        const int y = props->getIntValue("windowY", unsetPosition);
        // A position from another display layout would leave the window out of reach.
        if (x != unsetPosition && y != unsetPosition && isPlacedOnADisplay({ x, y }))
            setBoundsConstrained({ x, y, getWidth(), getHeight() });
        else
            centreWithSize(getWidth(), getHeight());
    }
    else
    {
        centreWithSize(getWidth(), getHeight());
    }
}

CustomStandaloneFilterWindow::~CustomStandaloneFilterWindow()
{
    // The position goes into the settings while the holder, through which they are reached, still
    // exists.
    if (auto* props = pluginHolder->settings)
    {
        props->setValue("windowX", getX());
        props->setValue("windowY", getY());
    }
    pluginHolder->stopPlaying();
    clearContentComponent();
    pluginHolder = nullptr;
}

bool CustomStandaloneFilterWindow::isPlacedOnADisplay(juce::Point<int> position)
{
    const auto titleBar = getTitleBarArea();
    // Stands in when there is no close button: a square at the right end of the title bar, so a
    // bar 400 wide and 26 high gives x from 374 to 400.
    auto closeArea = titleBar.withLeft(titleBar.getRight() - titleBar.getHeight());
    if (auto* close = getCloseButton())
        closeArea = close->getBounds();
    // Between the options button and the title-bar buttons on the right.
    int grabRight = closeArea.getX();
    if (auto* minimise = getMinimiseButton())
        grabRight = juce::jmin(grabRight, minimise->getX());
    const auto grabArea = titleBar.withLeft(juce::jmax(titleBar.getX(), optionsButton.getRight())).withRight(grabRight);

    juce::Array<juce::Rectangle<int>> areas;
    for (const auto& display : juce::Desktop::getInstance().getDisplays().displays)
        areas.add(display.userArea);
    return isPlacedOnOneOf(areas, position, closeArea, grabArea);
}

bool CustomStandaloneFilterWindow::isPlacedOnOneOf(const juce::Array<juce::Rectangle<int>>& areas,
                                                   juce::Point<int> position, juce::Rectangle<int> closeButtonArea,
                                                   juce::Rectangle<int> grabArea)
{
    // Far beyond any desktop; also keeps the rectangle arithmetic below from overflowing.
    constexpr int reach = 1 << 20;
    if (position.x < -reach || position.x > reach || position.y < -reach || position.y > reach)
        return false;
    const auto close = closeButtonArea + position;
    const auto grab = grabArea + position;
    // A grab area narrower than the minimum must be shown in full: with 30 pixels of width, 30 are
    // required instead of 40.
    const int grabWidth = juce::jmin(minimumGrabWidth, grab.getWidth());

    // Displays do not overlap: the button is shown when their parts of it add up to all of it.
    juce::int64 closeShown = 0;
    bool grabShown = false;
    for (const auto& area : areas)
    {
        const auto closePart = area.getIntersection(close);
        // A 20 by 20 button across two displays, 12 pixels on one and 8 on the other, adds up to
        // 240 + 160 = 400 and counts as fully shown.
        closeShown += juce::int64 { closePart.getWidth() } * closePart.getHeight();
        const auto grabPart = area.getIntersection(grab);
        // Unlike the button, the grab area is not added up: one display must show its full height
        // and enough width, so 25 pixels on each of two displays do not reach 40.
        grabShown = grabShown || (grabPart.getHeight() == grab.getHeight() && grabPart.getWidth() >= grabWidth);
    }
    // The empty checks are needed because an empty button would compare 0 with 0 and pass as
    // shown.
    return !close.isEmpty() && !grab.isEmpty() && grabShown
           && closeShown == juce::int64 { close.getWidth() } * close.getHeight();
}

void CustomStandaloneFilterWindow::resized()
{
    juce::DocumentWindow::resized();
    // The right edge, 8 + 60 = 68, is where isPlacedOnADisplay lets the grab area begin.
    optionsButton.setBounds(8, 6, 60, getTitleBarHeight() - 8);
}

void CustomStandaloneFilterWindow::closeButtonPressed()
{
    // The plug-in state is stored here, while the processor is sure to exist; the position and the
    // audio set-up follow in the destructors.
    pluginHolder->savePluginState();
    juce::JUCEApplicationBase::quit();
}

CustomStandalonePluginHolder* CustomStandaloneFilterWindow::getPluginHolder() { return pluginHolder.get(); }

void CustomStandaloneFilterWindow::buttonClicked(juce::Button*)
{
    juce::PopupMenu menu;
    menu.addItem(1, "Audio Settings...");
    menu.addSeparator();
    menu.addItem(2, "Save current state...");
    menu.addItem(3, "Load a saved state...");
    menu.addSeparator();
    menu.addItem(4, "Reset to default state");
    // Below the button, not under the pointer: the button fires on mouse-down,
    // and the release would otherwise pick the item it lands on.
    menu.showMenuAsync(juce::PopupMenu::Options().withTargetComponent(&optionsButton),
                       juce::ModalCallbackFunction::forComponent(menuCallback, this));
}

void CustomStandaloneFilterWindow::menuCallback(int result, CustomStandaloneFilterWindow* window)
{
    // The window is null if it was deleted while the menu was open, and 0 means the menu was
    // dismissed, which is why the item numbers start at 1.
    if (window != nullptr && result != 0)
        window->handleMenuResult(result);
}

void CustomStandaloneFilterWindow::handleMenuResult(int result)
{
    switch (result)
    {
        case 1: pluginHolder->showAudioSettingsDialog(); break;
        case 2: pluginHolder->askUserToSaveState({}); break;
        case 3: pluginHolder->askUserToLoadState({}); break;
        case 4: resetToDefaultState(); break;
        default: break;
    }
}

void CustomStandaloneFilterWindow::resetToDefaultState()
{
    // The old content goes before the processor and the new content comes after the new one, so no
    // content exists without a processor. The stored state is removed too, or the next start could
    // bring the old one back.
    pluginHolder->stopPlaying();
    clearContentComponent();
    pluginHolder->deletePlugin();
    if (auto* props = pluginHolder->settings)
        props->removeValue("filterState");
    pluginHolder->createPlugin();
    setContentOwned(new MainContentComponent(*this, notification), true);
    pluginHolder->startPlaying();
}
