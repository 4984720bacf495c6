/*
 * Writes the processor switch as one XML element and reads it back, leaving the file empty when it
 * is missing or not local.
 */
#include "miditools/scripts/ScriptSwitch.h"

std::unique_ptr<juce::XmlElement> ScriptSwitch::toXml() const
{
    auto element = std::make_unique<juce::XmlElement> (tagName);
    element->setAttribute ("Enabled", enabled ? 1 : 0);
    if (! file.isEmpty())
        element->setAttribute ("Script", file.toString (false));
    return element;
}

std::optional<ScriptSwitch> ScriptSwitch::fromXml (const juce::XmlElement* element)
{
    if (element == nullptr || ! element->hasTagName (tagName))
        return std::nullopt;

    ScriptSwitch restored;
    // Only an Enabled of exactly 1 reads as on; a missing attribute gives 0, which is off.
    restored.enabled = element->getIntAttribute ("Enabled") == 1;

    const juce::URL file (element->getStringAttribute ("Script"));
    if (file.isLocalFile())
        restored.file = file;

    return restored;
}
