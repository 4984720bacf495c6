#pragma once

#include <juce_core/juce_core.h>

/** The maker's service host: the global setting "ServiceHost". Its installed default names
    a host that can never be reached, so that nothing leaves the machine until the user
    names one; until then nothing asks the network at all (no request, no name look-up,
    not even the network library is loaded). */
namespace ServiceHost
{
    /** True for an http or https address with a host name that is not an ".invalid" one. */
    bool isSet (const juce::String& serviceHost);
}
