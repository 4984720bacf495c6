#pragma once

#include <juce_core/juce_core.h>

/** One control of the instrument. The same record is a row of the control table, an
    entry of the MIDI controller map and one stored parameter value of a program (where
    defaultValue holds the stored value and valueText its text). A plain value: a copy
    owns its texts.
*/
struct ControlInfo
{
    juce::String id;           // control ID, e.g. "sld_Volume"
    juce::String name;         // display name, e.g. "Volume"
    float defaultValue = 0.0f; // default in control units (a program: the stored value)
    float minValue = 0.0f;
    float maxValue = 1.0f;
    int cc = -1;               // table: default controller; map entry: assigned, -1 none
    int channel = 0;           // 1..16, 0 = any channel ("OMNI")
    int midiMin = 0;
    int midiMax = 127;
    juce::String valueText;    // a program's "ValueString"; empty elsewhere
    bool reversed = false;
    bool latched = false;
    bool locked = false;
};

/** A parameter of the first product generation and the control it corresponds to. */
struct LegacyParamAlias
{
    const char* legacyId;
    const char* shortName;
    const char* controlId;
};
