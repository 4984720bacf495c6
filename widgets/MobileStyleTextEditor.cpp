/*
 * Shows a full-cover prompt overlay made of a label, a one-line text field with a round clear
 * button, an OK button and an optional note. showEditor lays these out and fades the overlay in.
 * Return or OK runs confirm, which asks refusalOf for a reason to refuse; if there is one it is
 * shown as a note, and otherwise the text goes to onTextEntered and the overlay hides. Escape, a
 * click outside the field and showEditor (false) all end in hide. The overlay listens to the
 * desktop animator so that the field takes the keyboard focus again while fades run.
 */
#include "widgets/MobileStyleTextEditor.h"

#include "widgets/ColourShading.h"

#include <cmath>

//==============================================================================
MobileStyleTextEditor::TextEditorWithClearButton::TextEditorWithClearButton()
    : juce::TextEditor ({}, 0)
{
}

MobileStyleTextEditor::TextEditorWithClearButton::~TextEditorWithClearButton() = default;

void MobileStyleTextEditor::TextEditorWithClearButton::resized()
{
    const auto w = (float) getWidth(), h = (float) getHeight();
    // The clear button is a square of side h - 12 at the right end, 6 pixels in from the top and
    // the right. On a 200 by 30 field it lies at 176, 6 with a side of 18.
    clearButton = { w - h + 6.0f, 6.0f, juce::jmax (0.0f, h - 12.0f), juce::jmax (0.0f, h - 12.0f) };
    juce::TextEditor::resized();
}

void MobileStyleTextEditor::TextEditorWithClearButton::paint (juce::Graphics& g)
{
    // The background goes first: painted after the button it would cover it.
    juce::TextEditor::paint (g);

    const auto contrast = ColourShading::contrasting (findColour (juce::TextEditor::backgroundColourId), 1.0f);
    const auto x = clearButton.getX(), y = clearButton.getY();
    // The cross's arms are inset 5 pixels inside the disc: a side of 18 gives a = 8, so the lines
    // run from x + 5 to x + 13.
    const auto a = juce::jmax (clearButton.getWidth() - 10.0f, 0.0f);
    const auto b = juce::jmax (clearButton.getHeight() - 10.0f, 0.0f);

    g.setColour (contrast.withAlpha ((juce::uint8) 0x59));
    g.fillEllipse (clearButton);

    g.setColour (contrast.withAlpha ((juce::uint8) 0xff));
    g.drawLine (x + 5.0f, y + 5.0f, x + 5.0f + a, y + 5.0f + b, 1.5f);
    g.drawLine (x + 5.0f + a, y + 5.0f, x + 5.0f, y + 5.0f + b, 1.5f);
}

void MobileStyleTextEditor::TextEditorWithClearButton::mouseUp (const juce::MouseEvent& e)
{
    // Clearing the text sends no change message, and the framework's own release handling still
    // runs afterwards.
    if (clearButton.toNearestInt().contains (e.getEventRelativeTo (this).getPosition()))
        setText ({}, false);

    juce::TextEditor::mouseUp (e);
}

//==============================================================================
MobileStyleTextEditor::MobileStyleTextEditor (int maxLength, const juce::String& allowed)
    : maximumLength (maxLength), allowedCharacters (allowed)
{
    // paint fills the whole overlay with this colour.
    setColour (juce::Label::backgroundColourId, juce::Colour (0xFF000000));
    setColour (juce::Label::textColourId, juce::Colour (0xFFFFFFFF));

    textField.onReturnKey = [this] { confirm(); };
    textField.onEscapeKey = [this] { hide(); };

    juce::Desktop::getInstance().getAnimator().addChangeListener (this);
}

MobileStyleTextEditor::~MobileStyleTextEditor()
{
    juce::Desktop::getInstance().getAnimator().removeChangeListener (this);
}

void MobileStyleTextEditor::showEditor (bool show, const juce::String& prompt, const juce::String& text,
                                        int fieldWidth, int fieldHeight)
{
    if (! show)
    {
        hide();
        return;
    }

    const juce::Font font ((float) fieldHeight * 0.85f);

    addAndMakeVisible (promptLabel);
    promptLabel.setText (prompt, juce::dontSendNotification);
    promptLabel.setFont (font);
    // The prompt is exactly as wide as its text. Because it ignores clicks, a click on it reaches
    // the overlay and hides it.
    promptLabel.setSize ((int) std::ceil (font.getStringWidthFloat (prompt)), fieldHeight);
    promptLabel.setCentreRelative (0.5f, 0.05f);
    promptLabel.setInterceptsMouseClicks (false, false);

    // This colour comes from the look and feel, not from the black set on the overlay, so the
    // field and the OK button follow the look and feel's label colour.
    const auto fieldBackground = getLookAndFeel().findColour (juce::Label::backgroundColourId);

    addAndMakeVisible (textField);
    textField.setInputRestrictions (maximumLength, allowedCharacters);
    textField.setSelectAllWhenFocused (true);
    textField.setFont (font);
    textField.setSize (fieldWidth, fieldHeight);
    textField.setCentreRelative (0.46f, 0.16f);
    textField.setColour (juce::TextEditor::backgroundColourId, fieldBackground);
    textField.setColour (juce::TextEditor::textColourId, ColourShading::contrasting (fieldBackground, 1.0f));
    textField.setColour (juce::TextEditor::highlightColourId, juce::Colour (0xFF3399FF));
    textField.setText (text, false);

    // A new button is made at each show, and the previous one is destroyed when the pointer is
    // replaced.
    okButton = std::make_unique<juce::TextButton> ("OK");
    addAndMakeVisible (*okButton);
    okButton->setBounds (textField.getX() + fieldWidth + 5, textField.getY(), 80, fieldHeight);
    okButton->setColour (juce::TextButton::buttonColourId, fieldBackground);
    okButton->onClick = [this] { confirm(); };

    juce::Desktop::getInstance().getAnimator().fadeIn (this, 200);
    setVisible (true);

    // The field takes the keys at once: an overlay that is already visible does not
    // fade, and until the field has the focus, Return and the digits would go to
    // whatever was clicked last behind the prompt (a switch, a button).
    if (isShowing())
        textField.grabKeyboardFocus();
}

namespace
{
    /** The sans-serif family's slanted face. Families name it "Italic" or "Oblique"; asking
        for a style the family lacks silently gives the upright face. */
    juce::Font italicSansSerif (float height)
    {
        const juce::Font plain (juce::Font::getDefaultSansSerifFontName(), height, juce::Font::plain);
        const auto family = plain.getTypefacePtr() != nullptr ? plain.getTypefacePtr()->getName()
                                                              : plain.getTypefaceName();

        // The first style that names Italic or Oblique as a whole word and contains neither Bold
        // nor Condensed is chosen: Oblique passes, but Bold Italic does not.
        for (auto& style : juce::Font::findAllTypefaceStyles (family))
            if (! style.containsIgnoreCase ("Bold")
                && (style.containsWholeWordIgnoreCase ("Italic") || style.containsWholeWordIgnoreCase ("Oblique"))
                && ! style.containsIgnoreCase ("Condensed"))
                return juce::Font (family, style, height);

        // If no style matches, the default family is asked for Italic by name.
        return juce::Font (juce::Font::getDefaultSansSerifFontName(), "Italic", height);
    }
}

void MobileStyleTextEditor::setNote (const juce::String& note)
{
    const auto font = italicSansSerif (15.0f);

    addAndMakeVisible (noteLabel);
    noteLabel.setFont (font);
    noteLabel.setText (note, juce::dontSendNotification);
    // Each call replaces the note's text; the label is as wide as the text and 160 pixels high.
    noteLabel.setSize ((int) std::ceil (font.getStringWidthFloat (note)), 160);
    noteLabel.setCentreRelative (0.5f, 0.25f);
    noteLabel.setInterceptsMouseClicks (false, false);
}

void MobileStyleTextEditor::confirm()
{
    // The owner may replace (and so delete) this prompt from inside its callback.
    juce::Component::SafePointer<MobileStyleTextEditor> safeThis (this);

    if (refusalOf)
    {
        const auto reason = refusalOf (textField.getText());
        if (safeThis == nullptr)
            return;
        // A non-empty reason keeps the prompt open, shows the reason, and selects the text so that
        // the next keystrokes replace it.
        if (reason.isNotEmpty())
        {
            setNote (reason);
            textField.grabKeyboardFocus();
            textField.selectAll();
            return;
        }
    }

    if (onTextEntered)
        onTextEntered (textField.getText());

    if (safeThis != nullptr)
        hide();
}

void MobileStyleTextEditor::hide()
{
    // Only a showing overlay is faded out; setVisible (false) hides it at once either way.
    if (isShowing())
        juce::Desktop::getInstance().getAnimator().fadeOut (this, 200);

    setVisible (false);
}

void MobileStyleTextEditor::mouseUp (const juce::MouseEvent& e)
{
    // The OK button takes its own clicks, so only clicks on the background, the prompt or the note
    // arrive here.
    if (! textField.getBounds().contains (e.getEventRelativeTo (this).getPosition()))
        hide();
}

bool MobileStyleTextEditor::keyPressed (const juce::KeyPress&)
{
    // While the overlay is visible every key is consumed, so no key reaches the components behind
    // it.
    return isVisible();
}

void MobileStyleTextEditor::paint (juce::Graphics& g)
{
    g.fillAll (findColour (juce::Label::backgroundColourId));
}

void MobileStyleTextEditor::changeListenerCallback (juce::ChangeBroadcaster*)
{
    // This runs at every change the desktop animator broadcasts, not only during this overlay's
    // own fades.
    if (isShowing() || isOnDesktop())
    {
        textField.setVisible (true);
        textField.grabKeyboardFocus();
    }
}
