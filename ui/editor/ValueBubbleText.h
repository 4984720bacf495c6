#pragma once

#include <juce_core/juce_core.h>

/** The text of the value bubble: a control's value in the unit a player thinks in
    (percent, hertz and revolutions per minute, seconds, milliseconds, degrees).

    `value` is the widget's value (0..1 for every control that has a text here). The text
    comes from the value through the control row's law, never from the signal chain: a
    change reaches the chain only with the next block, and the bubble shows the value just
    given even while no block is processed. Controls without a text (the drawbars, the
    vibrato and rotary selectors, buttons, choice boxes) give an empty text. */
namespace ValueBubbleText
{
    juce::String forControl (const juce::String& controlId, double value);
}
