#pragma once

#include <juce_core/juce_core.h>

#include <memory>
#include <optional>

/** The MIDI processor's switch as a project keeps it: whether the processor is on, and
    the file of the script whose directives act. A script that was never saved has no
    file: the state keeps it among the unsaved scripts, marked as running.

    The switch belongs to the project, so that opening one project never switches the
    processor of another on or off; the global setting "MidiProcessor_Enable" only
    starts the standalone program, and stands in for a state saved before the switch
    went into it. */
struct ScriptSwitch
{
    bool enabled = false;
    juce::URL file;   ///< empty: no file (see above)

    bool operator== (const ScriptSwitch& other) const { return enabled == other.enabled && file == other.file; }

    /** The name of the element that holds it in the state document. */
    static constexpr const char* tagName = "MidiProcessor";

    std::unique_ptr<juce::XmlElement> toXml() const;

    /** The switch a state's element holds; nothing for no element (a state saved before
        the switch went into it). Only a local file is a script's file: any other place
        is left out. */
    static std::optional<ScriptSwitch> fromXml (const juce::XmlElement* element);
};
