/*
 * Checks a typed port and words the notes for the remote-input prompt.
 */
#include "ui/editor/RemotePortEntry.h"

namespace RemotePortEntry
{
std::optional<int> parse (const juce::String& text)
{
    const auto t = text.trim();

    // Digits only, so "+80" and "-1" are refused, while "080" passes as 80; at most five digits
    // keeps the number from overflowing.
    if (t.isEmpty() || t.length() > 5 || ! t.containsOnly ("0123456789"))
        return std::nullopt;

    const int port = t.getIntValue();

    // Refuses 0 and 65536 to 99999.
    if (port < 1 || port > 65535)
        return std::nullopt;

    return port;
}

juce::String currentPortNote (const juce::String& currentPort)
{
    return "Remote input is set to port " + currentPort + ".";
}

juce::String portInUseText (int refusedPort, const juce::String& previousPort, bool stillListening)
{
    return "Port " + juce::String (refusedPort) + " cannot be used: another program may be listening on it, or the system keeps it for itself. "
           + (stillListening ? "Remote input stays on port " + previousPort + "."
                             : "Remote input could not go back to port " + previousPort + " either and is now off.");
}
}
