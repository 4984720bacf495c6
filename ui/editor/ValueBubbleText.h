#pragma once

#include <juce_core/juce_core.h>

/** The text of the value bubble: a control's value in the unit a player thinks in
    (percent, hertz and revolutions per minute, seconds, milliseconds, degrees).

    `value` is the widget's value (0..1 for every control that has a text here);
    `middleFrequency` is the equaliser's middle frequency in hertz, which "sld_MidFreq"
    shows in place of its value. Controls without a text (the drawbars, the vibrato and
    rotary selectors, buttons, choice boxes) give an empty text. */
namespace ValueBubbleText
{
    juce::String forControl (const juce::String& controlId, double value, float middleFrequency);
}
