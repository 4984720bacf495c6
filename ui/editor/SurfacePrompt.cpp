/*
 * Shows one full-surface MobileStyleTextEditor at a time. replace deletes the previous editor and
 * lays a new one over the surface. The show methods then add the editor to the surface, set its
 * entry callback and open it.
 */
#include "ui/editor/SurfacePrompt.h"

#include "ui/editor/ValuePrompts.h"
#include "widgets/MobileStyleTextEditor.h"
#include "widgets/QvoLongPressSlider.h"

SurfacePrompt::SurfacePrompt() = default;
SurfacePrompt::~SurfacePrompt() = default;

void SurfacePrompt::close()
{
    // Deleting the editor removes it from the surface even while it is fading.
    prompt.reset();
}

MobileStyleTextEditor& SurfacePrompt::replace (juce::Component& surface, int maximumLength,
                                               const juce::String& allowedCharacters, juce::Colour background)
{
    // Assigning deletes the previous prompt at once, even one still fading out.
    prompt = std::make_unique<MobileStyleTextEditor> (maximumLength, allowedCharacters);
    // The surface's local coordinates, so the editor covers all of it.
    prompt->setBounds (0, 0, surface.getWidth(), surface.getHeight());
    prompt->setColour (juce::Label::backgroundColourId, background);
    return *prompt;
}

void SurfacePrompt::showText (juce::Component& surface, juce::Colour background, const juce::String& label,
                              const juce::String& initialText, int fieldWidth, int maximumLength,
                              const juce::String& note, std::function<void (const juce::String&)> onOk)
{
    auto& field = replace (surface, maximumLength, juce::String(), background);
    // The callback moves into the lambda; an empty one makes OK do nothing.
    field.onTextEntered = [ok = std::move (onOk)] (const juce::String& text)
    {
        if (ok)
            ok (text);
    };
    if (note.isNotEmpty())
        field.setNote (note);
    // The editor is added to the surface before showEditor opens it.
    surface.addAndMakeVisible (field);
    field.showEditor (true, label, initialText, fieldWidth, 36);
    // toFront(true) also gives the editor keyboard focus.
    field.toFront (true);
}

void SurfacePrompt::showValueEntry (juce::Component& surface, QvoLongPressSlider& slider)
{
    auto& field = replace (surface, ValuePrompts::maximumLength, ValuePrompts::allowedCharacters,
                           juce::Colour (0xF02A2A2Au));
    surface.addAndMakeVisible (field);

    // Letters cannot be typed, but typing one still clears the selected value, and a lone
    // minus or point gets through: such a text would set the control to 0 unasked.
    field.refusalOf = [] (const juce::String& text)
    {
        return ValuePrompts::isNumber (text) ? juce::String() : juce::String (ValuePrompts::notANumberText);
    };

    juce::String label, initialText;
    // The SafePointer turns null when the slider is deleted, so OK after that sets nothing.
    juce::Component::SafePointer<QvoLongPressSlider> target (&slider);

    // Both conversions are needed, so the text shown can be typed back in the slider's unit.
    if (slider.textFromValueFunction && slider.valueFromTextFunction)
    {
        label = slider.getHelpText();
        initialText = slider.textFromValueFunction (slider.getValue());
        field.onTextEntered = [target] (const juce::String& text)
        {
            if (target != nullptr)
                target->setValue (target->valueFromTextFunction (text), juce::sendNotificationSync);
        };
    }
    else
    {
        // Without both conversions, the label states the range and OK limits the typed number to
        // it.
        label = ValuePrompts::plainPrompt (slider.getMinimum(), slider.getMaximum());
        initialText = juce::String (slider.getValue());
        field.onTextEntered = [target] (const juce::String& text)
        {
            if (target != nullptr)
                target->setValue (ValuePrompts::limitedValue (text, target->getMinimum(), target->getMaximum()),
                                  juce::sendNotificationSync);
        };
    }

    // The field is 560 pixels wide, with 36 passed as showEditor's last argument.
    field.showEditor (true, label, initialText, 560, 36);
    field.toFront (true);
}
