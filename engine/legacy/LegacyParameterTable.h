#pragma once

/** The legacy engine's parameters: 72 addressed by index, plus the tuning. */
constexpr int legacyNumControllerRows = 72;
constexpr int legacyTuningIndex = 72;
constexpr int legacyNumParameters = 73;

/** Parameter indices that the engine treats specially. */
namespace LegacyParam
{
    constexpr int upperA = 0, upperB = 9, pedal16 = 18, pedal8 = 19, lowerA = 20, lowerB = 29;
    constexpr int lastDrawbar = 37;
    constexpr int upperSet = 38, lowerSet = 39;
    constexpr int percussionSwitch = 40, percussionVolume = 41, percussionDecay = 42, percussionHarmonic = 43;
    constexpr int vibratoUpper = 44, vibratoLower = 45, vibratoType = 46;
    constexpr int keyClickLevel = 47, keyClickDelay = 48, volumePedal = 49;
    constexpr int tubeOverdrive = 50, overdriveDrive = 51, overdriveEdge = 52, springReverb = 53;
    constexpr int rotarySwitch = 54, rotorSpeed = 55;
    constexpr int hornSlow = 56, hornFast = 57, hornAccel = 58, drumSlow = 59, drumFast = 60, drumAccel = 61;
    constexpr int micDistance = 62, micBalance = 63, micSpread = 64, ambience = 65;
    constexpr int backgroundNoise = 66, tone = 67, volume = 68, stringBassDecay = 69;
    constexpr int tonewheelSet = 70, keyClickType = 71;
}

/** One row of the default controller map: the engine's name of the parameter and the
    controller that moves it (0 = none). */
struct LegacyDefaultController
{
    const char* name;
    int controller;
};

extern const LegacyDefaultController legacyDefaultControllers[legacyNumControllerRows];

/** Value each parameter takes at construction, applied in index order. */
extern const float legacyParameterDefaults[legacyNumControllerRows];

/** Stored drawbar registrations of the preset keys: entries 1..9 hold nine digits 0..8
    (16' to 1'); entries 0, 10 and 11 stay empty. */
constexpr int legacyNumPresetEntries = 12;
constexpr int legacyPresetStringLength = 10;
extern const char legacyUpperPresetStrings[legacyNumPresetEntries][legacyPresetStringLength];
extern const char legacyLowerPresetStrings[legacyNumPresetEntries][legacyPresetStringLength];
