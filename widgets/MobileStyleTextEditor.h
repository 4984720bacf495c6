#pragma once

#include <juce_gui_basics/juce_gui_basics.h>

#include <functional>
#include <memory>

/** The full-area text entry overlay: a dimmed panel that fades in over what it covers,
    with a prompt, an optional note, a one-line text field with a clear button and an "OK"
    button. Return or OK hands the text to onTextEntered and hides the overlay; Escape or a
    click beside the field hides it without answering. Its background is its own
    Label::backgroundColourId colour (black unless set). */
class MobileStyleTextEditor : public juce::Component,
                              private juce::ChangeListener
{
public:
    /** The text field with a round clear button at its right end. */
    class TextEditorWithClearButton : public juce::TextEditor
    {
    public:
        TextEditorWithClearButton();
        ~TextEditorWithClearButton() override;

        juce::Rectangle<float> getClearButtonBounds() const noexcept { return clearButton; }

        void mouseUp (const juce::MouseEvent&) override;
        void paint (juce::Graphics&) override;
        void resized() override;

    private:
        juce::Rectangle<float> clearButton;

        JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (TextEditorWithClearButton)
    };

    /** maximumLength 0: unlimited; allowedCharacters empty: any. */
    MobileStyleTextEditor (int maximumLength, const juce::String& allowedCharacters);
    ~MobileStyleTextEditor() override;

    /** Called with the confirmed text. */
    std::function<void (const juce::String&)> onTextEntered;

    /** When set, asked first on Return or OK: why the text cannot be taken, or an empty
        string when it can. A refused text reaches nobody: the overlay stays open with the
        reason as its note, so that the user can type again or leave with Escape. */
    std::function<juce::String (const juce::String&)> refusalOf;

    /** Lays out the prompt, the field and a new OK button and fades in; with show false
        fades out and hides (the other arguments are ignored then). */
    void showEditor (bool show, const juce::String& prompt, const juce::String& text,
                     int fieldWidth, int fieldHeight);

    /** An italic note line above the field. */
    void setNote (const juce::String& note);

    TextEditorWithClearButton& getTextField() noexcept { return textField; }
    juce::Label& getPromptLabel() noexcept             { return promptLabel; }
    juce::Label& getNoteLabel() noexcept               { return noteLabel; }
    juce::TextButton* getOkButton() noexcept           { return okButton.get(); }

    void mouseUp (const juce::MouseEvent&) override;
    void paint (juce::Graphics&) override;
    /** Keys the field does not use stop here: nothing typed into the prompt reaches
        what lies behind it. */
    bool keyPressed (const juce::KeyPress&) override;

private:
    void changeListenerCallback (juce::ChangeBroadcaster*) override;
    void confirm();
    void hide();

    juce::Label promptLabel, noteLabel;
    TextEditorWithClearButton textField;
    std::unique_ptr<juce::TextButton> okButton;
    int maximumLength;
    juce::String allowedCharacters;

    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (MobileStyleTextEditor)
};
