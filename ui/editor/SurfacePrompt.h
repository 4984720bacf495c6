#pragma once

#include <juce_gui_basics/juce_gui_basics.h>

#include <functional>
#include <memory>

class MobileStyleTextEditor;
class QvoLongPressSlider;

/** The full-surface text prompt of the editor: the names and searches the pages ask for,
    and the exact value entry of a long-pressed slider.

    One prompt at a time: a new one replaces the last, which may still be fading out. The
    prompt lies over the whole surface it is shown on and goes with this object, which
    its owner deletes before the surface. Message thread only.
*/
class SurfacePrompt
{
public:
    SurfacePrompt();
    ~SurfacePrompt();

    /** Asks for a text of at most maximumLength characters (0: any length) in a field
        fieldWidth wide, starting from initialText, with a note under it when not empty;
        OK hands the typed text to onOk. */
    void showText (juce::Component& surface, juce::Colour background, const juce::String& label,
                   const juce::String& initialText, int fieldWidth, int maximumLength, const juce::String& note,
                   std::function<void (const juce::String&)> onOk);

    /** Asks for a slider's exact value: in the slider's own unit when it converts texts
        both ways, otherwise as a plain number limited to its range. OK sets the slider
        (and so what it is attached to), while it still exists. */
    void showValueEntry (juce::Component& surface, QvoLongPressSlider& slider);

    /** The prompt shown last, open or fading out; nullptr before the first. */
    MobileStyleTextEditor* getPrompt() const noexcept { return prompt.get(); }

    /** Takes the prompt away at once. */
    void close();

private:
    MobileStyleTextEditor& replace (juce::Component& surface, int maximumLength, const juce::String& allowedCharacters,
                                    juce::Colour background);

    std::unique_ptr<MobileStyleTextEditor> prompt;

    JUCE_DECLARE_NON_COPYABLE (SurfacePrompt)
};
