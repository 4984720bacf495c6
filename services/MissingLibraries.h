#pragma once

#include <juce_core/juce_core.h>

/** The libraries the organ binds only when something needs them (the network, the audio
    codecs) may be missing or broken on a computer: what needs one asks here first and
    refuses itself with the reason, instead of calling into a library that is not there.
    The first question may open the library from the disk: never on the audio thread. */
namespace MissingLibraries
{
    /** Empty when the network library can be used; otherwise why the notifications and
        the preset exchange cannot reach the network. */
    juce::String networkRefusal();

    /** Empty when the codec an audio file's name asks for can be used, or it needs none;
        otherwise why the file cannot be played. */
    juce::String audioFileRefusal (const juce::String& fileName);
}
