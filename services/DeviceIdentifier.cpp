#include "services/DeviceIdentifier.h"

#include "core/files/UserFiles.h"

namespace DeviceIdentifier
{
juce::String fromParts (const juce::String& operatingSystem, const juce::String& logonName,
                        const juce::StringArray& deviceIdentifiers, const juce::String& machineId)
{
    const auto joined = operatingSystem + logonName + deviceIdentifiers.joinIntoString ({}) + machineId;
    return juce::Base64::toBase64 (joined.toRawUTF8(), joined.getNumBytesAsUTF8());
}

juce::String readMachineId (const juce::File& file)
{
    juce::MemoryBlock data;

    // A machine identifier is 32 hex digits and a line feed; anything much longer is not one.
    if (UserFiles::read (file, data, 256) != UserFiles::Outcome::ok)
        return {};

    return data.toString().upToFirstOccurrenceOf ("\n", false, false).trim();
}

juce::String make()
{
    // The service already knows computers by this older list of identifiers; a newer one
    // would make every user a stranger to their own uploads.
    JUCE_BEGIN_IGNORE_WARNINGS_GCC_LIKE ("-Wdeprecated-declarations")
    const auto identifiers = juce::SystemStats::getDeviceIdentifiers();
    JUCE_END_IGNORE_WARNINGS_GCC_LIKE

    return fromParts (juce::SystemStats::getOperatingSystemName(),
                      juce::SystemStats::getLogonName(),
                      identifiers,
                      readMachineId());
}
}
