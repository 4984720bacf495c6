#pragma once

#include <juce_core/juce_core.h>

#include <optional>

/** The network port typed into the remote-input window's prompt. */
namespace RemotePortEntry
{
    /** The port, when the text is a whole number from 1 to 65535; nothing otherwise. */
    std::optional<int> parse (const juce::String& text);

    /** Why a text was refused, for the user. */
    constexpr const char* refusalText = "A network port is a number from 1 to 65535. The port was not changed.";

    /** The note above the prompt's field. */
    juce::String currentPortNote (const juce::String& currentPort);

    /** Why a port that could not be listened on was refused, and where input is now. */
    juce::String portInUseText (int refusedPort, const juce::String& previousPort, bool stillListening);
}
