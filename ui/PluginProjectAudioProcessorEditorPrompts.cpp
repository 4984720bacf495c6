// The full-surface text prompts (exact value entry, names, search) and the settings
// page's controls.

#include "ui/PluginProjectAudioProcessorEditor.h"

#include "processor/PluginProcessor.h"
#include "ui/editor/EditGestures.h"
#include "ui/editor/SettingsControls.h"
#include "ui/editor/ValuePrompts.h"
#include "ui/layout/PluginUI.h"
#include "widgets/MobileStyleTextEditor.h"
#include "widgets/QvoLongPressSlider.h"

void PluginProjectAudioProcessorEditor::showTextPrompt (juce::Colour background, const juce::String& label,
                                                        const juce::String& initialText, int fieldWidth,
                                                        int maximumLength, const juce::String& note,
                                                        std::function<void (const juce::String&)> onOk)
{
    if (surface == nullptr)
        return;

    // One prompt at a time: a new one replaces the last, which may still be fading out.
    textPrompt = std::make_unique<MobileStyleTextEditor> (maximumLength, juce::String());
    textPrompt->setBounds (0, 0, surface->getWidth(), surface->getHeight());
    textPrompt->setColour (juce::Label::backgroundColourId, background);
    // What the answer sets in the host parameters (a program stored and selected) is
    // the user's edit.
    textPrompt->onTextEntered = [this, ok = std::move (onOk)] (const juce::String& text)
    {
        const auto edit = gestures->edit();
        if (ok)
            ok (text);
    };
    if (note.isNotEmpty())
        textPrompt->setNote (note);
    surface->addAndMakeVisible (*textPrompt);
    textPrompt->showEditor (true, label, initialText, fieldWidth, 36);
    textPrompt->toFront (true);
}

void PluginProjectAudioProcessorEditor::showValueEntry (QvoLongPressSlider& slider)
{
    if (surface == nullptr)
        return;

    textPrompt = std::make_unique<MobileStyleTextEditor> (ValuePrompts::maximumLength, ValuePrompts::allowedCharacters);
    surface->addAndMakeVisible (*textPrompt);
    textPrompt->setBounds (0, 0, surface->getWidth(), surface->getHeight());
    textPrompt->setColour (juce::Label::backgroundColourId, juce::Colour (0xF02A2A2Au));

    juce::String prompt, initialText;
    juce::Component::SafePointer<QvoLongPressSlider> target (&slider);

    if (slider.textFromValueFunction && slider.valueFromTextFunction)
    {
        prompt = slider.getHelpText();
        initialText = slider.textFromValueFunction (slider.getValue());
        textPrompt->onTextEntered = [target] (const juce::String& text)
        {
            if (target != nullptr)
                target->setValue (target->valueFromTextFunction (text), juce::sendNotificationSync);
        };
    }
    else
    {
        prompt = ValuePrompts::plainPrompt (slider.getMinimum(), slider.getMaximum());
        initialText = juce::String (slider.getValue());
        textPrompt->onTextEntered = [target] (const juce::String& text)
        {
            if (target != nullptr)
                target->setValue (ValuePrompts::limitedValue (text, target->getMinimum(), target->getMaximum()),
                                  juce::sendNotificationSync);
        };
    }

    textPrompt->showEditor (true, prompt, initialText, 560, 36);
    textPrompt->toFront (true);
}

void PluginProjectAudioProcessorEditor::setupValuePrompts()
{
    if (surface == nullptr)
        return;

    for (const auto& row : ValuePrompts::rows())
    {
        // A layout without one of these sliders simply has no exact entry for it.
        auto* panel = surface->getPanel (row.panelId);
        auto* slider = panel != nullptr ? dynamic_cast<juce::Slider*> (surface->findComponent (row.controlId, panel, 0)) : nullptr;
        if (slider == nullptr)
            continue;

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

void PluginProjectAudioProcessorEditor::loadSettingsControls()
{
    if (surface == nullptr)
        return;

    for (const auto& row : SettingsControls::rows())
    {
        int value = 0;
        if (juce::String (row.controlId) == "btn_MidiProcessor_Enable")
            value = audioProcessor.scriptProcessorEnabled.load() ? 1 : 0;
        else
            value = SettingsControls::leadingInteger (audioProcessor.getGlobalSetting (row.key, row.defaultText));

        surface->setControlValue (row.controlId, (double) value);
    }

    setDrawbarView (SettingsControls::leadingInteger (
        audioProcessor.getGlobalSetting (SettingsControls::drawbarViewKey, SettingsControls::drawbarViewDefault())));
}
