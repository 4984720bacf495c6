#pragma once

#include <juce_audio_processors/juce_audio_processors.h>

/** What opens in place of the editor when a library the editor cannot do without (the
    font renderer, the picture format of its artwork) cannot be had on this computer: a
    quiet panel of the editor's smallest size that says why. Where the fonts themselves
    are missing nothing can be written, so it shows a drawn mark and the reason goes to
    the host's log alone (the processor tells it there either way). */
class EditorUnavailable : public juce::AudioProcessorEditor
{
public:
    EditorUnavailable (juce::AudioProcessor& processor, const juce::String& why);

    void paint (juce::Graphics& g) override;

    /** Empty when every library the editor needs can be had; otherwise why not. Opens
        them when they are not open yet (the editor's first opening does anyway). */
    static juce::String missingLibraries();

    const juce::String reason;

private:
    const bool fontsUsable;

    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (EditorUnavailable)
};
