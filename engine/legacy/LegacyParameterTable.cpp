/*
 * Holds the legacy engine's constant tables: each parameter row's name and default controller, the
 * value each row starts at, and the upper and lower preset-key drawbar strings. The first two
 * tables share the LegacyParam ordering, so position i in each describes parameter i. The tuning
 * index 72 has no row here.
 */
#include "engine/legacy/LegacyParameterTable.h"

// Rows 0–37 are the drawbar block and rows 38–71 follow LegacyParam one by one, so inserting or
// moving a row shifts every later index. Controller 0 repeats freely, and no other number appears
// twice.
const LegacyDefaultController legacyDefaultControllers[legacyNumControllerRows] = {
    { "A_UP_16", 0 }, { "A_UP_513", 0 }, { "A_UP_8", 0 }, { "A_UP_4", 0 }, { "A_UP_223", 0 },
    { "A_UP_2", 0 }, { "A_UP_135", 0 }, { "A_UP_113", 0 }, { "A_UP_1", 0 },
    { "B_UP_16", 12 }, { "B_UP_513", 13 }, { "B_UP_8", 14 }, { "B_UP_4", 15 }, { "B_UP_223", 16 },
    { "B_UP_2", 17 }, { "B_UP_135", 18 }, { "B_UP_113", 19 }, { "B_UP_1", 20 },
    { "PD_16", 33 }, { "PD_8", 35 },
    { "A_LO_16", 0 }, { "A_LO_513", 0 }, { "A_LO_8", 0 }, { "A_LO_4", 0 }, { "A_LO_223", 0 },
    { "A_LO_2", 0 }, { "A_LO_135", 0 }, { "A_LO_113", 0 }, { "A_LO_1", 0 },
    { "B_LO_16", 21 }, { "B_LO_513", 22 }, { "B_LO_8", 23 }, { "B_LO_4", 24 }, { "B_LO_223", 25 },
    { "B_LO_2", 26 }, { "B_LO_135", 27 }, { "B_LO_113", 28 }, { "B_LO_1", 29 },
    { "UPPER_SET", 49 },
    { "LOWER SET", 59 },
    { "Percussion Switch", 66 },
    { "Percussion Volume", 70 },
    { "Percussion Decay", 71 },
    { "Percussion Harmonic", 72 },
    { "Vibrato Upper", 31 },
    { "Vibrato Lower", 30 },
    { "Vibrato Type", 73 },
    { "KeyClick Level", 75 },
    { "KeyClick Delay", 0 },
    { "Volume Pedal", 11 },
    { "Tube Overdrive", 67 },
    { "Od. Drive", 76 },
    { "Od. Edge", 78 },
    { "Spring Reverb", 0 },
    { "Rotary Speaker Switch", 0 },
    { "Rot. Speed", 1 },
    { "Rot. Horn Slow", 0 },
    { "Rot. Horn Fast", 0 },
    { "Rot. Horn Accel", 0 },
    { "Rot. Bass Slow", 0 },
    { "Rot. Bass Fast", 0 },
    { "Rot. Bass Accel", 0 },
    { "Rot. Mic. Distance", 93 },
    { "Rot. Mic. Balance", 90 },
    { "Rot. Mic. Spread", 0 },
    { "Ambience", 0 },
    { "Background Noise", 0 },
    { "Tone", 10 },
    { "Volume", 7 },
    { "String Bass Decay", 56 },
    { "Tonewheels Set", 0 },
    { "KeyClick Type", 0 },
};

// Values are in each parameter's own units rather than all within 0..1, as row 48's 14 shows. The
// count must stay at 72 so that each value lines up with the controller row of the same index.
const float legacyParameterDefaults[legacyNumControllerRows] = {
    1.0f, 1.0f, 1.0f, 1.0f, 1.0f, 1.0f, 1.0f, 1.0f, 1.0f,        // upper A set
    1.0f, 1.0f, 1.0f, 1.0f, 0.0f, 0.0f, 0.0f, 0.0f, 0.0f,        // upper B set
    0.85f, 0.125f,                                               // pedal 16', 8'
    0.0f, 0.0f, 1.0f, 1.0f, 0.0f, 0.0f, 0.0f, 0.0f, 0.0f,        // lower A set
    0.0f, 0.0f, 0.75f, 0.75f, 0.25f, 0.0f, 0.0f, 0.0f, 0.0f,     // lower B set
    1.0f, 1.0f,                                                  // preset keys: B sets
    0.0f, 1.0f, 0.0f, 0.0f,                                      // percussion
    0.0f, 0.0f, 1.0f,                                            // vibrato upper, lower, type
    0.675f, 14.0f, 1.0f,                                         // click level, click delay (ms), volume pedal
    1.0f, 0.345f, 0.37f, 0.1f,                                   // overdrive, drive, edge, spring reverb
    1.0f, 0.0f,                                                  // rotary switch, speed
    0.0765f, 0.66f, 0.12f, 0.072f, 0.62f, 0.8f,                  // rotor speeds and acceleration
    0.25f, 0.5f, 1.0f, 0.2f,                                     // mic distance, balance, spread, ambience
    0.0f, 1.0f, 0.7f, 0.0f, 0.0f, 0.0f,                          // noise, tone, volume, bass decay, wheels, click type
};

// Nine digits plus the terminator fill the string length of 10 exactly, so a tenth digit would not
// fit.
const char legacyUpperPresetStrings[legacyNumPresetEntries][legacyPresetStringLength] = {
    "", "005320000", "004432000", "008740000", "004544222", "005403000",
    "004675300", "005644320", "006876540", "327645222", "", "",
};

// Uses the same index layout as the upper table, with the same empty entries.
const char legacyLowerPresetStrings[legacyNumPresetEntries][legacyPresetStringLength] = {
    "", "004545440", "004432220", "007373430", "004544222", "006644322",
    "005642200", "006845433", "008030000", "427866244", "", "",
};
