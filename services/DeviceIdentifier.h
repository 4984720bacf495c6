#pragma once

#include <juce_core/juce_core.h>

/** The text that names this computer to the preset exchange: the operating system's name,
    the logon name, the framework's device identifiers and the machine identifier, joined
    and encoded as Base64. It identifies the user's uploads to the service, so it is sent
    only in the exchange's requests and never logged or shown. */
namespace DeviceIdentifier
{
    /** Builds the identifier from the running system. */
    juce::String make();

    /** The identifier from given parts (the joined text's UTF-8 bytes in Base64). */
    juce::String fromParts (const juce::String& operatingSystem, const juce::String& logonName,
                            const juce::StringArray& deviceIdentifiers, const juce::String& machineId);

    /** The first line of /etc/machine-id (or of the given file), trimmed; empty when it is
        missing, not a regular file or not a short text. */
    juce::String readMachineId (const juce::File& file = juce::File ("/etc/machine-id"));
}
