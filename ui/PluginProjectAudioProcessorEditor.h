#pragma once

#include <juce_audio_processors/juce_audio_processors.h>
#include <juce_events/juce_events.h>

class PluginProjectAudioProcessor;
class QvoDialogWindow;

/** The processor's editor: the only listener of the processor's action messages.

    Until the control surface built from the embedded layout joins it, it shows every
    host parameter through the framework's generic controls, and the shared dialog
    window that the processor's messages close ("CloseDialog").
*/
class PluginProjectAudioProcessorEditor : public juce::AudioProcessorEditor,
                                          public juce::ActionListener
{
public:
    explicit PluginProjectAudioProcessorEditor (PluginProjectAudioProcessor& processor);
    ~PluginProjectAudioProcessorEditor() override;

    void actionListenerCallback (const juce::String& message) override;
    void resized() override;

    QvoDialogWindow& getDialog() noexcept { return *dialog; }

    /** The action messages received so far, newest last (kept short). */
    const juce::StringArray& getRecentMessages() const noexcept { return recentMessages; }

private:
    PluginProjectAudioProcessor& owner;
    std::unique_ptr<juce::GenericAudioProcessorEditor> parameterView;
    std::unique_ptr<QvoDialogWindow> dialog;
    juce::StringArray recentMessages;

    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (PluginProjectAudioProcessorEditor)
};
