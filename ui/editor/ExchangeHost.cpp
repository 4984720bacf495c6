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
    // The home folder as "~", so that the path fits the dialog's lines.
    auto shown = settingsFile.getFullPathName();
    const auto home = juce::File::getSpecialLocation (juce::File::userHomeDirectory).getFullPathName();
    if (home.isNotEmpty() && shown.startsWith (home + juce::File::getSeparatorString()))
        shown = "~" + shown.substring (home.length());

    return "No preset exchange service is set up, so nothing can be downloaded or uploaded. To use one, close the organ and "
           "set the address of the service you were given as the setting \"ServiceHost\" in "
           + shown + " (see the help chapter Preset Exchange).";
}
}
