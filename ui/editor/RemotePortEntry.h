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
}
