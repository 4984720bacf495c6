// The full-surface text prompts (exact value entry, names, search) and the settings
// page's controls.

#include "ui/PluginProjectAudioProcessorEditor.h"

#include "processor/PluginProcessor.h"
#include "ui/editor/EditGestures.h"
#include "ui/editor/SettingsControls.h"
#include "ui/editor/SurfacePrompt.h"
#include "ui/editor/ValuePrompts.h"
#include "ui/layout/PluginUI.h"

// The OK handler is wrapped before it reaches the prompt, so the user's answer runs inside one
// edit gesture.
void PluginProjectAudioProcessorEditor::showTextPrompt (juce::Colour background, const juce::String& label,
                                                        const juce::String& initialText, int fieldWidth,
                                                        int maximumLength, const juce::String& note,
                                                        std::function<void (const juce::String&)> onOk)
{
    // Without a surface no prompt appears, and the OK handler is never called.
    if (surface == nullptr)
        return;

    // What the answer sets in the host parameters (a program stored and selected) is
    // the user's edit.
    surfacePrompt->showText (*surface, background, label, initialText, fieldWidth, maximumLength, note,
                             [this, ok = std::move (onOk)] (const juce::String& text)
                             {
                                 // The edit lives until this lambda returns, so every parameter
                                 // change made by the handler counts as one user edit; an empty
                                 // handler still opens and closes that edit.
                                 const auto edit = gestures->edit();
                                 if (ok)
                                     ok (text);
                             });
}

void PluginProjectAudioProcessorEditor::showValueEntry (QvoLongPressSlider& slider)
{
    if (surface == nullptr)
        return;

    surfacePrompt->showValueEntry (*surface, slider);
}

// Each listed slider gets text conversions between its position and the value shown, plus its
// prompt text, so exact value entry reads and writes the same scale.
void PluginProjectAudioProcessorEditor::setupValuePrompts()
{
    if (surface == nullptr)
        return;

    for (const auto& row : ValuePrompts::rows())
    {
        // A layout without one of these sliders simply has no exact entry for it.
        auto* panel = surface->getPanel (row.panelId);
        // The dynamic_cast yields null when the found component is not a slider, and such a row is
        // skipped just like one whose panel is missing.
        auto* slider = panel != nullptr ? dynamic_cast<juce::Slider*> (surface->findComponent (row.controlId, panel, 0)) : nullptr;
        if (slider == nullptr)
            continue;

        // The bounds and exponent are copied into locals so each lambda captures its own values by
        // copy and never refers back to the row.
        const double lo = row.minimum, hi = row.maximum;
        const float exponent = row.exponent;
        slider->textFromValueFunction = [lo, hi, exponent] (double position)
        {
            return ValuePrompts::textFromPosition (position, lo, hi, exponent);
        };
        slider->valueFromTextFunction = [lo, hi, exponent] (const juce::String& text)
        {
            return ValuePrompts::positionFromText (text, lo, hi, exponent);
        };
        slider->setHelpText (row.prompt);
    }
}

// Each settings control shows the leading integer of its stored global setting, with the row's
// default text used when nothing is stored.
void PluginProjectAudioProcessorEditor::loadSettingsControls()
{
    if (surface == nullptr)
        return;

    for (const auto& row : SettingsControls::rows())
    {
        int value = 0;
        // The MIDI processor switch is read from the processor's live flag rather than the
        // settings, so it matches the state now in use.
        if (juce::String (row.controlId) == "btn_MidiProcessor_Enable")
            value = audioProcessor.scriptProcessorEnabled.load() ? 1 : 0;
        else
            value = SettingsControls::leadingInteger (audioProcessor.getGlobalSetting (row.key, row.defaultText));

        surface->setControlValue (row.controlId, (double) value);
    }

    // The drawbar view is not in the rows; it is read the same way and then applied through
    // setDrawbarView.
    setDrawbarView (SettingsControls::leadingInteger (
        audioProcessor.getGlobalSetting (SettingsControls::drawbarViewKey, SettingsControls::drawbarViewDefault())));
}
