#pragma once

#include <juce_core/juce_core.h>

/** The rules of the sub-preset lists on the effects page: which kind an add button
    stores, and which names may be stored. */
namespace SubPresetNaming
{
    /** 1 (reverb) for an ID that ends with "Reverb" and not "Rotary", else 0 (rotary). */
    int kindOfControl (const juce::String& controlId);

    enum class Verdict
    {
        ignore,     // nothing typed: nothing to do
        reserved,   // "Reset" stands for the defaults and is never stored
        store
    };

    Verdict check (const juce::String& name);

    constexpr const char* reservedTitle = "ERROR";
    constexpr const char* reservedText = "Please type a different name.";
}
