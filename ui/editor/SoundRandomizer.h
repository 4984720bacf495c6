#pragma once

#include <juce_core/juce_core.h>

#include <vector>

/** A random organ registration: random drawbars for the four sets, random vibrato and
    percussion tabs, vibrato/chorus type and rotary speed, tone and effects within
    musical limits, and a fixed playing state (no split, octaves at normal, both manuals
    on drawbar set B, swell open, tab volume on). */
namespace SoundRandomizer
{
    struct Write
    {
        juce::String controlId;
        /** Normalised host parameter value 0..1. */
        float value;
    };

    /** The writes of one registration, in the order they are made; every drawn value
        takes the generator's next float. */
    std::vector<Write> makeRegistration (juce::Random& random);

    /** A tone or effect control and the range its random value is limited to. */
    struct Limit
    {
        const char* controlId;
        float lowest, highest;
    };

    const std::vector<Limit>& limits();
}
