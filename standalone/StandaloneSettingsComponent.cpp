/*
 * Builds the audio and MIDI settings panel from the holder's state: the selector offers MIDI
 * inputs and outputs only when the processor takes or makes MIDI. The mute toggle and its label
 * are shown only when the holder reports a possible feedback loop. The toggle is bound to the
 * holder's mute value, and resized lays it above the selector.
 */
#include "standalone/StandalonePluginHolder.h"

namespace QvoStandalone
{
namespace
{
constexpr int rowHeight = 24;
}

StandalonePluginHolder::SettingsComponent::SettingsComponent (StandalonePluginHolder& ownerIn,
                                                              juce::AudioDeviceManager& deviceManager,
                                                              int maxAudioInputChannels,
                                                              int maxAudioOutputChannels)
    : owner (ownerIn),
      deviceSelector (deviceManager,
                      0, maxAudioInputChannels,
                      0, maxAudioOutputChannels,
                      ownerIn.getProcessor() != nullptr && ownerIn.getProcessor()->acceptsMidi(),
                      ownerIn.getProcessor() != nullptr && ownerIn.getProcessor()->producesMidi(),
                      true,      // channels as stereo pairs
                      false),    // advanced settings shown directly
      shouldMuteLabel ("Feedback Loop:", "Feedback Loop:"),
      shouldMuteButton ("Mute audio input")
{
    deviceSelector.setItemHeight (rowHeight);
    shouldMuteButton.setClickingTogglesState (true);

    setOpaque (true);
    const juce::Colour black (0xff000000);
    lookAndFeel.setColour (juce::ResizableWindow::backgroundColourId, black);
    lookAndFeel.setColour (juce::ComboBox::backgroundColourId, black);
    lookAndFeel.setColour (juce::PopupMenu::backgroundColourId, black);
    lookAndFeel.setColour (juce::ListBox::backgroundColourId, black);
    lookAndFeel.setColour (juce::TextButton::buttonColourId, black);
    lookAndFeel.setColour (juce::ScrollBar::thumbColourId, juce::Colour (0xff808080));
    setLookAndFeel (&lookAndFeel);

    // The toggle now shares the holder's shouldMuteInput value, so a click changes that value and
    // a change made elsewhere shows here.
    shouldMuteButton.getToggleStateValue().referTo (owner.getMuteInputValue());

    addAndMakeVisible (deviceSelector);

    // Without a possible feedback loop neither control is added, and resized then gives the
    // selector the whole panel.
    if (owner.getProcessorHasPotentialFeedbackLoop())
    {
        addAndMakeVisible (shouldMuteButton);
        addAndMakeVisible (shouldMuteLabel);
        shouldMuteLabel.attachToComponent (&shouldMuteButton, true);
    }
}

StandalonePluginHolder::SettingsComponent::~SettingsComponent()
{
    // Cleared before the lookAndFeel member is destroyed, so the component never points at a look
    // that is gone.
    setLookAndFeel (nullptr);
}

void StandalonePluginHolder::SettingsComponent::paint (juce::Graphics& g)
{
    g.fillAll (getLookAndFeel().findColour (juce::ResizableWindow::backgroundColourId));
}

void StandalonePluginHolder::SettingsComponent::resized()
{
    if (! owner.getProcessorHasPotentialFeedbackLoop())
    {
        deviceSelector.setBounds (getLocalBounds());
        return;
    }

    const int w = getWidth();
    const int h = getHeight();
    const int i = deviceSelector.getItemHeight();

    // The button starts at 35% of the width, is 60% wide and sits half a row down, with its label
    // attached to its left.
    shouldMuteButton.setBounds ((int) ((float) w * 0.35f), i >> 1, (int) ((float) w * 0.6f), i);

    // One row plus half a row, each clipped to the height left. With rows of 24 and h = 500, top =
    // 24 + 12 = 36; with h = 30, top = 24 + 6 = 30, so the selector gets zero height, never less.
    const int top = juce::jmin (h, i) + juce::jmin (h - juce::jmin (h, i), i >> 1);
    deviceSelector.setBounds (0, top, w, h - top);
}
} // namespace QvoStandalone
