#pragma once

#include <juce_core/juce_core.h>

#include <vector>

/** Exact value entry for sliders: the sliders whose natural unit is not their 0..1
    position (drawbar steps, milliseconds, degrees) and the conversions between the
    position and the number the player types. */
namespace ValuePrompts
{
    struct Row
    {
        juce::String controlId;
        juce::String panelId;
        double minimum = 0.0, maximum = 1.0;
        juce::String prompt;
        float exponent = 1.0f;
    };

    /** The sliders with a prompt of their own, in the order they are installed. */
    const std::vector<Row>& rows();

    /** The number shown for a slider position x (0..1), with one decimal. */
    juce::String textFromPosition (double position, double minimum, double maximum, float exponent);

    /** The slider position for a typed text: its leading number (0 when there is none),
        limited to minimum..maximum. */
    double positionFromText (const juce::String& text, double minimum, double maximum, float exponent);

    /** A typed value for a slider without a prompt of its own: the leading number of the
        text limited to the slider's range. */
    double limitedValue (const juce::String& text, double minimum, double maximum);

    /** The prompt of a slider without a prompt of its own. */
    juce::String plainPrompt (double minimum, double maximum);

    /** Whether a typed text is a number as a whole: an optional minus, digits and at
        most one point, with at least one digit. Only a number sets a slider. */
    bool isNumber (const juce::String& text);

    /** What the entry says when its text is not a number; the slider is left alone. */
    constexpr const char* notANumberText = "That is not a number. Type a number, or press Escape to leave the value as it is.";

    /** What the entry field accepts. */
    constexpr int maximumLength = 5;
    constexpr const char* allowedCharacters = "0123456789.-";
}
