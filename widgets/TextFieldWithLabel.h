#pragma once

#include <juce_gui_basics/juce_gui_basics.h>

#include <functional>
#include <memory>

/** A label and a one-line text field side by side, sized to label width + field width
    by the given height; the field's events are passed to the owner's callbacks. */
class TextFieldWithLabel : public juce::Component
{
public:
    TextFieldWithLabel (const juce::String& name, const juce::String& labelText, const juce::String& initialText,
                        int labelWidth, int fieldWidth, int height);
    ~TextFieldWithLabel() override;

    std::function<void (const juce::String&)> onTextChange;
    std::function<void()> onReturnKey, onEscapeKey, onFocusLost;

    juce::TextEditor& getTextEditor() noexcept { return *field; }
    juce::Label& getLabel() noexcept           { return *label; }

private:
    std::unique_ptr<juce::Label> label;
    std::unique_ptr<juce::TextEditor> field;

    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (TextFieldWithLabel)
};
