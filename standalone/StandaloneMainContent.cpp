/*
 * Lays out the editor under an optional notification strip and keeps the window's size and resize
 * limits in step with both. It listens to the editor's resizes, to the holder's mute and
 * device-problem values, and to the strip's button. Each value change runs updateNotification,
 * which resizes the content to the editor plus the strip. The followingEditor flag tells resized
 * whether a size change came from the editor or from the window, so the two do not drive each
 * other.
 */
#include "standalone/StandaloneMainContent.h"

namespace QvoStandalone
{
StandaloneFilterWindow::MainContentComponent::MainContentComponent (StandaloneFilterWindow& ownerIn)
    : owner (ownerIn), notification (this)
{
    if (auto* processor = owner.getAudioProcessor())
    {
        // The content owns the editor and, on destruction, tells the processor before deleting it;
        // a processor with no editor gets the generic one.
        if (processor->hasEditor())
            editor.reset (processor->createEditorIfNeeded());
        else
            editor = std::make_unique<juce::GenericAudioProcessorEditor> (*processor);
    }

    if (editor != nullptr)
    {
        editor->addComponentListener (this);
        // Called directly so the content takes the editor's size; the window has no peer yet, so
        // keepOnScreen returns early.
        componentMovedOrResized (*editor, false, true);
        addAndMakeVisible (*editor);
    }

    addChildComponent (notification);

    // Without a possible feedback loop the value stays unset and reads false, and
    // updateNotification checks the same flag.
    if (owner.pluginHolder->getProcessorHasPotentialFeedbackLoop())
    {
        inputMutedValue.referTo (owner.pluginHolder->getMuteInputValue());
        inputMutedValue.addListener (this);
    }

    deviceProblemValue.referTo (owner.pluginHolder->getDeviceProblemValue());
    deviceProblemValue.addListener (this);

    // Sets the first size, strip state and resize limits.
    updateNotification();
}

StandaloneFilterWindow::MainContentComponent::~MainContentComponent()
{
    if (editor != nullptr)
    {
        editor->removeComponentListener (this);
        if (auto* processor = owner.getAudioProcessor())
            processor->editorBeingDeleted (editor.get());
        editor = nullptr;
    }
}

void StandaloneFilterWindow::MainContentComponent::resized()
{
    auto r = getLocalBounds();

    if (shouldShowNotification)
        notification.setBounds (r.removeFromTop (juce::jmin ((int) NotificationArea::height, r.getHeight())));

    if (editor == nullptr)
        return;

    // The editor may carry a scale transform: place it in its own coordinates. When the
    // window was resized, the editor's constrainer has the last word on its size, and the
    // content then follows the editor (componentMovedOrResized); when the editor itself
    // changed size, it is only put in place.
    const auto newPos = r.getTopLeft().toFloat().transformedBy (editor->getTransform().inverted());
    if (followingEditor)
        editor->setTopLeftPosition (newPos.roundToInt());
    else
        editor->setBoundsConstrained (editor->getLocalArea (this, r.toFloat()).withPosition (newPos).toNearestInt());
}

void StandaloneFilterWindow::MainContentComponent::valueChanged (juce::Value&)
{
    updateNotification();
}

void StandaloneFilterWindow::MainContentComponent::buttonClicked (juce::Button*)
{
    owner.pluginHolder->showAudioSettingsDialog();
}

void StandaloneFilterWindow::MainContentComponent::componentMovedOrResized (juce::Component&, bool, bool wasResized)
{
    if (! wasResized || editor == nullptr)
        return;

    // Restored to false on return; the setSize below runs resized, which must then only position
    // the editor rather than constrain it again.
    const juce::ScopedValueSetter<bool> following (followingEditor, true);
    const auto editorArea = editor->getBoundsInParent();
    // For example, a 600x400 editor with the strip shown gives a 600x430 content.
    setSize (editorArea.getWidth(), editorArea.getHeight() + notificationHeight());

    // A larger window size grows from the top-left corner: the window moves back onto
    // its screen rather than run off the edge.
    owner.keepOnScreen();
}

void StandaloneFilterWindow::MainContentComponent::updateNotification()
{
    const auto problem = deviceProblemValue.toString();
    const bool muted = owner.pluginHolder->getProcessorHasPotentialFeedbackLoop() && (bool) inputMutedValue.getValue();

    // A device problem wins over the muted text when both apply.
    notification.setText (problem.isNotEmpty() ? problem : juce::String (NotificationArea::mutedText));
    shouldShowNotification = problem.isNotEmpty() || muted;
    notification.setVisible (shouldShowNotification);

    if (editor == nullptr)
        return;

    if (auto* constrainer = editor->getConstrainer())
    {
        const auto border = owner.getContentComponentBorder();
        const int extraWidth = border.getLeftAndRight();
        const int extraHeight = border.getTopAndBottom() + notificationHeight();

        // The window's limits are the editor's plus the border and the strip: an editor minimum of
        // 300x200, a border of 8 across and 30 down, and the strip shown give 308x260; neither
        // minimum falls below 10.
        owner.setResizeLimits (juce::jmax (10, constrainer->getMinimumWidth() + extraWidth),
                               juce::jmax (10, constrainer->getMinimumHeight() + extraHeight),
                               constrainer->getMaximumWidth() + extraWidth,
                               constrainer->getMaximumHeight() + extraHeight);
    }

    const auto editorArea = editor->getBoundsInParent();
    setSize (editorArea.getWidth(), editorArea.getHeight() + notificationHeight());
    // setSize does not run resized when the size is unchanged, yet the strip's text or visibility
    // may have changed.
    resized();
}

//==============================================================================
StandaloneFilterWindow::MainContentComponent::NotificationArea::NotificationArea (juce::Button::Listener* settingsButtonListener)
    : notification ("notification", mutedText),
      settingsButton ("Settings...")
{
    // paint fills the whole strip.
    setOpaque (true);
    notification.setColour (juce::Label::textColourId, juce::Colours::black);
    settingsButton.addListener (settingsButtonListener);
    addAndMakeVisible (notification);
    addAndMakeVisible (settingsButton);
}

void StandaloneFilterWindow::MainContentComponent::NotificationArea::setText (const juce::String& text)
{
    notification.setText (text, juce::dontSendNotification);
}

void StandaloneFilterWindow::MainContentComponent::NotificationArea::paint (juce::Graphics& g)
{
    auto r = getLocalBounds();
    g.setColour (juce::Colours::darkgoldenrod);
    // A one-pixel darker line along the bottom, the rest filled lighter.
    g.fillRect (r.removeFromBottom (1));
    g.setColour (juce::Colours::lightgoldenrodyellow);
    g.fillRect (r);
}

void StandaloneFilterWindow::MainContentComponent::NotificationArea::resized()
{
    // A 800x30 strip leaves a 790x20 area: a 70x20 button at the right and a 720x20 label.
    auto r = getLocalBounds().reduced (5);
    settingsButton.setBounds (r.removeFromRight (70));
    notification.setBounds (r);
}
} // namespace QvoStandalone
