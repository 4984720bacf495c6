/*
 * Builds a label and a one-line text field side by side in one component, both in a font derived
 * from the height. The field's text, return, escape and focus-lost events are forwarded to the
 * owner's public callbacks.
 */
#include "widgets/TextFieldWithLabel.h"

TextFieldWithLabel::TextFieldWithLabel (const juce::String& name, const juce::String& labelText,
                                        const juce::String& initialText, int labelWidth, int fieldWidth, int height)
{
    // Keeps the current position and sizes the component to hold the label and the field in a row.
    setBounds (getX(), getY(), labelWidth + fieldWidth, height);
    setComponentID (name);

    // Font height is the row height less 6, never under 8: height 20 gives 14, height 10 gives 8.
    const juce::Font font ((float) juce::jmax (height - 6, 8));

    label = std::make_unique<juce::Label> ("lbl_" + name, labelText);
    label->setBounds (0, 0, labelWidth, height);
    label->setFont (font);
    addAndMakeVisible (*label);

    field = std::make_unique<juce::TextEditor> ("txe_" + name);
    field->setBounds (labelWidth, 0, fieldWidth, height);
    field->setFont (font);
    field->setScrollbarsShown (false);
    field->setText (initialText, false);
    field->setColour (juce::TextEditor::backgroundColourId, juce::Colour (0xFF000000));
    field->setColour (juce::TextEditor::outlineColourId, juce::Colour (0xFFADD8E6));
    field->setColour (juce::TextEditor::focusedOutlineColourId, juce::Colours::white);
    addAndMakeVisible (*field);

    // Each callback is checked when its event fires, so the owner may set or replace it after
    // construction.
    field->onTextChange = [this] { if (onTextChange) onTextChange (field->getText()); };
    field->onReturnKey  = [this] { if (onReturnKey) onReturnKey(); };
    field->onEscapeKey  = [this] { if (onEscapeKey) onEscapeKey(); };
    field->onFocusLost  = [this] { if (onFocusLost) onFocusLost(); };
}

TextFieldWithLabel::~TextFieldWithLabel() = default;
