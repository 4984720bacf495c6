#pragma once

#include "core/ControlInfo.h"

#include <juce_core/juce_core.h>

/** One program of the bank in memory. A plain value: the editor and the MIDI
    program-change search work on copies.

    Of each parameter row only the control ID, the stored normalised value (kept in
    defaultValue) and the optional value text carry meaning; rows read from a file carry
    the fixed fillers of a default ControlInfo in every other field. */
struct ProgramRecord
{
    int id = 0;
    juce::String name;
    juce::String description;
    bool favorite = false;
    int programChange = 0;                 // MIDI program 0..127, -1 for none
    juce::Array<ControlInfo> parameters;   // in the order of the file

    /** Reads a Program element: missing attributes give ID 0, program change 0 and no
        favourite; a second Parameter with the same ID replaces the first, and the row
        moves to the end. */
    static ProgramRecord fromXml (const juce::XmlElement& program);

    /** Builds a Program element with the attributes ID, Name, Description, Favorite,
        ProgramChange and one Parameter child per row (ValueString only when set). */
    std::unique_ptr<juce::XmlElement> toXml() const;

    /** A Parameter element for one stored row. */
    static std::unique_ptr<juce::XmlElement> parameterToXml (const ControlInfo& row);
};
