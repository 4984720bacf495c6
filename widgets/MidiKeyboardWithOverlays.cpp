/*
 * Adapts the framework's on-screen keyboard. Note names count from a middle C in octave 5, and the
 * press, drag and release handlers drop right-button events before the framework sees them. White
 * keys get a gradient fill, and the framework's own drawing of the key then goes on top of it.
 * Black keys are drawn entirely here, as rounded shapes with a highlight.
 */
#include "widgets/MidiKeyboardWithOverlays.h"
#include "widgets/ColourShading.h"

MidiKeyboardWithOverlays::MidiKeyboardWithOverlays (juce::MidiKeyboardState& keyboardState, Orientation keyboardOrientation)
    : juce::MidiKeyboardComponent (keyboardState, keyboardOrientation)
{
    // One name for a note everywhere in the program: the octave is the note number
    // divided by 12, so note 60 is "C5", as the split-note list and the MIDI monitor say.
    setOctaveForMiddleC (5);
}

MidiKeyboardWithOverlays::~MidiKeyboardWithOverlays() = default;

void MidiKeyboardWithOverlays::mouseMove (const juce::MouseEvent& e)
{
    juce::MidiKeyboardComponent::mouseMove (e);
}

// The framework keyboard finds the note under the mouse, asks its key-press hook and
// presses or releases the note; the right button is kept for the owner's menus.
void MidiKeyboardWithOverlays::mouseDown (const juce::MouseEvent& e)
{
    // All three handlers filter the right button in the same way, so a right-button drag cannot
    // slide onto other notes either.
    if (! e.mods.isRightButtonDown())
        juce::MidiKeyboardComponent::mouseDown (e);
}

void MidiKeyboardWithOverlays::mouseDrag (const juce::MouseEvent& e)
{
    if (! e.mods.isRightButtonDown())
        juce::MidiKeyboardComponent::mouseDrag (e);
}

void MidiKeyboardWithOverlays::mouseUp (const juce::MouseEvent& e)
{
    if (! e.mods.isRightButtonDown())
        juce::MidiKeyboardComponent::mouseUp (e);
}

void MidiKeyboardWithOverlays::drawWhiteNote (int midiNoteNumber, juce::Graphics& g, juce::Rectangle<float> area,
                                              bool isDown, bool isOver, juce::Colour lineColour, juce::Colour textColour)
{
    const auto c = findColour (whiteNoteColourId);

    // The gradient runs darker at the top to the key's colour at the bottom. The 2 pixel inset
    // keeps the key's edges, and the clamps stop keys narrower or shorter than 4 pixels from
    // getting a negative size.
    g.setGradientFill (juce::ColourGradient (ColourShading::darkened (c), 0.0f, 0.0f, c, 0.0f, area.getHeight(), false));
    g.fillRect (area.getX() + 2.0f, area.getY() + 2.0f,
                std::max (0.0f, area.getWidth() - 4.0f), std::max (0.0f, area.getHeight() - 4.0f));

    juce::MidiKeyboardComponent::drawWhiteNote (midiNoteNumber, g, area, isDown, isOver, lineColour, textColour);
}

void MidiKeyboardWithOverlays::drawBlackNote (int, juce::Graphics& g, juce::Rectangle<float> area,
                                              bool isDown, bool isOver, juce::Colour fill)
{
    auto c = fill;

    // The press overlay is laid over the key's fill first, then the hover overlay.
    if (isDown)
        c = c.overlaidWith (findColour (keyDownOverlayColourId));

    if (isOver)
        c = c.overlaidWith (findColour (mouseOverKeyOverlayColourId));

    g.setColour (c);
    g.fillRoundedRectangle (area, 4.0f);

    if (isDown)
    {
        // A pressed key gets only an outline in its plain fill and no highlight.
        g.setColour (fill);
        g.drawRoundedRectangle (area, 4.0f, 1.0f);
        return;
    }

    const auto w = area.getWidth(), h = area.getHeight();
    juce::Rectangle<float> highlight;

    switch (getOrientation())
    {
        case horizontalKeyboard:
            // On a 10 by 60 key the highlight starts 1.75 pixels in, is 6.5 wide and 52.5 long,
            // which leaves the last 7.5 pixels of the key unlit.
            highlight = { area.getX() + 0.175f * w, area.getY(), std::max (0.0f, w - 0.35f * w), std::min (h, 0.875f * h) };
            break;
        case verticalKeyboardFacingLeft:
            // Facing left, the highlight sits against the right edge; facing right, and in the
            // default case, it sits against the left edge.
            highlight = { area.getX() + w - std::min (w, 0.875f * w), area.getY() + 0.175f * h,
                          std::min (w, 0.875f * w), std::max (0.0f, h - 0.35f * h) };
            break;
        case verticalKeyboardFacingRight:
        default:
            highlight = { area.getX(), area.getY() + 0.175f * h, std::min (w, 0.875f * w), std::max (0.0f, h - 0.35f * h) };
            break;
    }

    // The lightened end takes the fill's alpha, so a translucent key stays just as translucent.
    g.setGradientFill (juce::ColourGradient (c, 0.0f, 0.0f, ColourShading::lightened (c).withAlpha (c.getAlpha()), 0.0f, h, false));
    g.fillRoundedRectangle (highlight, 3.0f);
}
