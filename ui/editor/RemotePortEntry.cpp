#include "ui/editor/RemotePortEntry.h"

namespace RemotePortEntry
{
std::optional<int> parse (const juce::String& text)
{
    const auto t = text.trim();

    if (t.isEmpty() || t.length() > 5 || ! t.containsOnly ("0123456789"))
        return std::nullopt;

    const int port = t.getIntValue();

    if (port < 1 || port > 65535)
        return std::nullopt;

    return port;
}
}
