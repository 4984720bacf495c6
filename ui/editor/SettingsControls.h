#pragma once

#include <juce_core/juce_core.h>

#include <vector>

/** The controls of the settings page: each stands for a global setting, not for a host
    parameter. The same table serves loading the page and storing a changed control; the
    keys and their defaults come from the global settings table (GlobalSettingsTable). */
namespace SettingsControls
{
    struct Row
    {
        const char* controlId;
        /** The settings key; the script processor's switch shows the processor's flag
            instead of a stored text when the page is loaded. */
        const char* key;
        const char* defaultText;
    };

    /** The seventeen settings controls, in the order in which the page loads them. */
    const std::vector<Row>& rows();

    /** The row of a control ID, or nullptr. */
    const Row* find (const juce::String& controlId);

    /** The key of the stored drawbar view mode, and its default (from the global
        settings table). */
    constexpr const char* drawbarViewKey = "DrawbarViewType";
    const char* drawbarViewDefault();

    /** A stored text as a whole number: optional leading white space and sign, then the
        leading decimal digits; 0 when there are none ("3.7" gives 3). */
    int leadingInteger (const juce::String& text);

    /** The text stored for a control's value: the value as a whole number, rounded to
        the nearest. */
    juce::String storedText (double value);
}
