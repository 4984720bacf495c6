/*
 * Decides whether the global setting names a host that requests may go to.
 */
#include "services/ServiceHost.h"

namespace ServiceHost
{
bool isSet (const juce::String& serviceHost)
{
    const auto address = serviceHost.trim();
    if (! (address.startsWithIgnoreCase ("https://") || address.startsWithIgnoreCase ("http://")))
        return false;
    // Lowercased and trimmed of a final dot, so "HOST.INVALID." is refused too.
    const auto domain = juce::URL (address).getDomain().toLowerCase().trimCharactersAtEnd (".");
    return domain.isNotEmpty() && ! domain.containsAnyOf (" \t") && domain != "invalid" && ! domain.endsWith (".invalid");
}
}
