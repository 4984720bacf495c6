/*
 * Decides whether an exchange service address is set, deferring to ServiceHost::isSet, and writes
 * the message shown when it is not.
 */
#include "ui/editor/ExchangeHost.h"

#include "services/ServiceHost.h"

namespace ExchangeHost
{
bool isConfigured (const juce::String& serviceHost)
{
    return ServiceHost::isSet (serviceHost);
}

juce::String notConfiguredText (const juce::File& settingsFile)
{
    // The home folder as "~", so that the path fits the dialog's lines.
    auto shown = settingsFile.getFullPathName();
    const auto home = juce::File::getSpecialLocation (juce::File::userHomeDirectory).getFullPathName();
    // The separator check keeps "/home/ab" from matching "/home/abc/...". The separator is kept,
    // so "/home/u/x.settings" becomes "~/x.settings".
    if (home.isNotEmpty() && shown.startsWith (home + juce::File::getSeparatorString()))
        shown = "~" + shown.substring (home.length());

    return "No preset exchange service is set up, so nothing can be downloaded or uploaded. To use one, close the organ and "
           "set the address of the service you were given as the setting \"ServiceHost\" in "
           + shown + " (see the help chapter Preset Exchange).";
}
}
