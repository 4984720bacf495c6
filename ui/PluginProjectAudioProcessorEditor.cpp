#include "ui/PluginProjectAudioProcessorEditor.h"
#include "processor/PluginProcessor.h"
#include "widgets/QvoDialogWindow.h"

PluginProjectAudioProcessorEditor::PluginProjectAudioProcessorEditor (PluginProjectAudioProcessor& p)
    : juce::AudioProcessorEditor (p), owner (p)
{
    parameterView = std::make_unique<juce::GenericAudioProcessorEditor> (p);
    addAndMakeVisible (*parameterView);

    dialog = std::make_unique<QvoDialogWindow>();
    dialog->setTransform (juce::AffineTransform::scale (1.25f));
    dialog->setColour (juce::AlertWindow::backgroundColourId, juce::Colour (0xFA1A1010));
    addChildComponent (*dialog);

    setResizable (true, true);
    setSize (1024, 768);
}

PluginProjectAudioProcessorEditor::~PluginProjectAudioProcessorEditor()
{
    owner.removeActionListener (this);
}

void PluginProjectAudioProcessorEditor::actionListenerCallback (const juce::String& message)
{
    recentMessages.add (message);
    if (recentMessages.size() > 64)
        recentMessages.removeRange (0, recentMessages.size() - 64);

    if (message == "CloseDialog")
        dialog->hideDialog();
}

void PluginProjectAudioProcessorEditor::resized()
{
    parameterView->setBounds (getLocalBounds());
    dialog->setBounds (getLocalBounds().withSizeKeepingCentre (480, 240).translated (-96, -48));
}
