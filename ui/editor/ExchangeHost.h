#pragma once

#include <juce_core/juce_core.h>

/** Whether a preset exchange service is set up. The installed default names a host that
    can never be reached, so that nothing leaves the machine until the user names one: an
    exchange button then says so, instead of blaming an outage. */
namespace ExchangeHost
{
    /** True for an http or https address with a host name that is not an ".invalid" one. */
    bool isConfigured (const juce::String& serviceHost);

    constexpr const char* notConfiguredTitle = "NO EXCHANGE SERVICE";

    /** What to tell the user, with the file of the setting. */
    juce::String notConfiguredText (const juce::File& settingsFile);
}
