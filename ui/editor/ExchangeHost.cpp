#include "ui/editor/ExchangeHost.h"

namespace ExchangeHost
{
bool isConfigured (const juce::String& serviceHost)
{
    const auto address = serviceHost.trim();
    if (! (address.startsWithIgnoreCase ("https://") || address.startsWithIgnoreCase ("http://")))
        return false;
    const auto domain = juce::URL (address).getDomain().toLowerCase().trimCharactersAtEnd (".");
    return domain.isNotEmpty() && ! domain.containsAnyOf (" \t") && domain != "invalid" && ! domain.endsWith (".invalid");
}

juce::String notConfiguredText (const juce::File& settingsFile)
{
    return "No preset exchange service is set up, so nothing can be downloaded or uploaded. To use one, close the organ and "
           "set the address of the service you were given as the setting \"ServiceHost\" in "
           + settingsFile.getFullPathName() + " (see the help chapter Preset Exchange).";
}
}
