/*
 * Holds the instrument's controls as a constexpr array of ControlRow aggregates, where a row's
 * position is its host parameter index. Each row pairs its texts (ID, name) with the numbers a
 * host parameter is built from, and with a ChainControl target plus a drawbar number, so the chain
 * can act on a row by enum alone. The short aliases for ChainControl and ControlLaw stay inside
 * ControlRowNames; only controlRows is brought out to the global scope. numControlRows and
 * findControlRow are constexpr over the same array, so a lookup by ID can be resolved while
 * compiling.
 */
#pragma once

// The controls of the instrument, in host parameter order. Each row: control ID,
// display name, default, minimum, maximum, default MIDI controller (-1: mappable but
// unassigned, 128: never mapped), the signal chain's target (with the drawbar number)
// and, where the value has a unit of its own, its law and unit. Adding a control is
// adding a row here (and its layout element); every count follows from this table.
//
// Plain constant data, so that code without the framework (the signal chain in the
// sanitizer builds) reads the same rows as the host parameters are built from.

#include "core/ChainControl.h"
#include "core/ControlUnit.h"

#include <array>
#include <string_view>

// An aggregate that every table entry initialises by position, so the member order here is the
// order of the values in each row; swapping two members of the same type would rebind every row's
// values without a compile error. The trailing members have defaults, which lets a row stop after
// number. Its texts are plain pointers to the table's string literals, which live for the whole
// program, unlike ControlInfo, whose copies own their texts.
struct ControlRow
{
    // Matched exactly by findControlRow, case included: "sld_volume" finds nothing. If two rows
    // held the same ID, the lookup would only ever return the earlier one.
    const char* id;
    // Text for display; no lookup in this file reads it.
    const char* name;
    // Written in control units, not 0..1, and within minValue..maxValue in every row: as (default
    // - min) / (max - min), Split Note 60 in 48..84 gives 12 / 36 = 1/3, Upper Octave 0 in -1..1
    // gives 0.5, and Vibrato/Chorus 5 in 0..5 gives 1.
    float defaultValue;
    // Lower bound in control units; negative only for the two octave rows, whose range -1..1 has 0
    // in its middle.
    float minValue;
    // Upper bound; every row keeps it above minValue, which a normalisation dividing by maxValue -
    // minValue needs. Ranges wider than 0..1 belong to stepped choices, such as 0..11 for the two
    // drawbar preset rows.
    float maxValue;
    // A controller number 0..127 or one of the two sentinels -1 and 128, so it cannot be used as a
    // controller number without testing for them first. Swell Pedal takes 11 and Split Note 128;
    // the Upper B drawbars take 12..20 and the Lower B drawbars 21..29 in drawbar order, the Upper
    // A 40..48 and the Lower A 50..58.
    int cc;
    // Defaults to none through the member initializer, though every row spells its target out. One
    // target can serve several rows: nine rows each name upperDrawbarB, lowerDrawbarB,
    // upperDrawbarA, lowerDrawbarA and drawbarTrim, and the row's number tells them apart.
    ChainControl target = ChainControl::none;   // what the signal chain sets
    // Within each group of nine it runs 0..8 in the order 16', 5-1/3', 8', 4', 2-2/3', 2', 1-3/5',
    // 1-1/3', 1', the order of the rows and of their names; sld_db_lo_a4 has number 3 for its 4'
    // drawbar. Every other row writes 0, the two pedal drawbars included, since each pedal drawbar
    // has a target of its own.
    int number = 0;                              // drawbar (0..8) of the drawbar and trim rows
    // Value-initialised for every row that omits it; fifteen rows give one, each as a ControlLaw
    // followed by three numbers and a unit text, the text empty for the four rotor speed rows.
    // Where a number is written as (double) 0.77f, the double holds the float nearest 0.77, not
    // the double nearest 0.77.
    ControlUnit unit {};                         // the value's law and unit, where it has one
};

namespace ControlRowNames
{
using T = ChainControl;
using L = ControlLaw;

// std::to_array takes its length from the list, so adding a row changes controlRows.size() and
// numControlRows with nothing else to edit. The index numbers written before each row are comments
// only; position alone gives the index, so a row inserted anywhere but the end moves the host
// index of every row after it, while a row added last leaves the earlier indices as they were.
// Because the array is constexpr, each row must stay built from constant expressions.
inline constexpr auto controlRows = std::to_array<ControlRow> ({
    /*   0 */ ControlRow { "sld_Volume", "Volume", 0.5f, 0.0f, 1.0f, 7, T::volume, 0 },
    /*   1 */ ControlRow { "sld_Bass", "Bass", 0.5f, 0.0f, 1.0f, 8, T::bass, 0 },
    /*   2 */ ControlRow { "sld_Mid", "Middle", 0.5f, 0.0f, 1.0f, 9, T::middle, 0 },
    /*   3 */ ControlRow { "sld_MidFreq", "Middle Frequency", 0.5f, 0.0f, 1.0f, -1, T::middleFrequency, 0,
              ControlUnit { L::middleFrequency, 7600.0, 400.0, 1.0, "Hz" } },
    /*   4 */ ControlRow { "sld_Treble", "Treble", 0.5f, 0.0f, 1.0f, 10, T::treble, 0 },
    /*   5 */ ControlRow { "sld_KeyClick", "Key Click", 0.5f, 0.0f, 1.0f, 75, T::keyClick, 0 },
    /*   6 */ ControlRow { "sld_Drive", "Overdrive", 0.5f, 0.0f, 1.0f, 76, T::drive, 0 },
    /*   7 */ ControlRow { "sld_Reverb", "Reverb", 0.1f, 0.0f, 1.0f, 91, T::reverbLevel, 0 },
    /*   8 */ ControlRow { "sld_db_up_b1", "Drawbar Upper B 16'", 1.0f, 0.0f, 1.0f, 12, T::upperDrawbarB, 0 },
    /*   9 */ ControlRow { "sld_db_up_b2", "Drawbar Upper B 5-1/3'", 1.0f, 0.0f, 1.0f, 13, T::upperDrawbarB, 1 },
    /*  10 */ ControlRow { "sld_db_up_b3", "Drawbar Upper B 8'", 1.0f, 0.0f, 1.0f, 14, T::upperDrawbarB, 2 },
    /*  11 */ ControlRow { "sld_db_up_b4", "Drawbar Upper B 4'", 1.0f, 0.0f, 1.0f, 15, T::upperDrawbarB, 3 },
    /*  12 */ ControlRow { "sld_db_up_b5", "Drawbar Upper B 2-2/3'", 0.0f, 0.0f, 1.0f, 16, T::upperDrawbarB, 4 },
    /*  13 */ ControlRow { "sld_db_up_b6", "Drawbar Upper B 2'", 0.0f, 0.0f, 1.0f, 17, T::upperDrawbarB, 5 },
    /*  14 */ ControlRow { "sld_db_up_b7", "Drawbar Upper B 1-3/5'", 0.0f, 0.0f, 1.0f, 18, T::upperDrawbarB, 6 },
    /*  15 */ ControlRow { "sld_db_up_b8", "Drawbar Upper B 1-1/3'", 0.0f, 0.0f, 1.0f, 19, T::upperDrawbarB, 7 },
    /*  16 */ ControlRow { "sld_db_up_b9", "Drawbar Upper B 1'", 0.0f, 0.0f, 1.0f, 20, T::upperDrawbarB, 8 },
    /*  17 */ ControlRow { "sld_db_lo_b1", "Drawbar Lower B 16'", 1.0f, 0.0f, 1.0f, 21, T::lowerDrawbarB, 0 },
    /*  18 */ ControlRow { "sld_db_lo_b2", "Drawbar Lower B 5-1/3'", 0.8f, 0.0f, 1.0f, 22, T::lowerDrawbarB, 1 },
    /*  19 */ ControlRow { "sld_db_lo_b3", "Drawbar Lower B 8'", 1.0f, 0.0f, 1.0f, 23, T::lowerDrawbarB, 2 },
    /*  20 */ ControlRow { "sld_db_lo_b4", "Drawbar Lower B 4'", 0.0f, 0.0f, 1.0f, 24, T::lowerDrawbarB, 3 },
    /*  21 */ ControlRow { "sld_db_lo_b5", "Drawbar Lower B 2-2/3'", 0.0f, 0.0f, 1.0f, 25, T::lowerDrawbarB, 4 },
    /*  22 */ ControlRow { "sld_db_lo_b6", "Drawbar Lower B 2'", 0.0f, 0.0f, 1.0f, 26, T::lowerDrawbarB, 5 },
    /*  23 */ ControlRow { "sld_db_lo_b7", "Drawbar Lower B 1-3/5'", 0.0f, 0.0f, 1.0f, 27, T::lowerDrawbarB, 6 },
    /*  24 */ ControlRow { "sld_db_lo_b8", "Drawbar Lower B 1-1/3'", 0.0f, 0.0f, 1.0f, 28, T::lowerDrawbarB, 7 },
    /*  25 */ ControlRow { "sld_db_lo_b9", "Drawbar Lower B 1'", 0.0f, 0.0f, 1.0f, 29, T::lowerDrawbarB, 8 },
    /*  26 */ ControlRow { "sld_db_pd_1", "Drawbar Pedal 16'", 0.8f, 0.0f, 1.0f, 33, T::pedalDrawbar16, 0 },
    /*  27 */ ControlRow { "sld_db_pd_2", "Drawbar Pedal 8'", 0.6f, 0.0f, 1.0f, 35, T::pedalDrawbar8, 0 },
    /*  28 */ ControlRow { "sld_db_up_a1", "Drawbar Upper A 16'", 1.0f, 0.0f, 1.0f, 40, T::upperDrawbarA, 0 },
    /*  29 */ ControlRow { "sld_db_up_a2", "Drawbar Upper A 5-1/3'", 1.0f, 0.0f, 1.0f, 41, T::upperDrawbarA, 1 },
    /*  30 */ ControlRow { "sld_db_up_a3", "Drawbar Upper A 8'", 1.0f, 0.0f, 1.0f, 42, T::upperDrawbarA, 2 },
    /*  31 */ ControlRow { "sld_db_up_a4", "Drawbar Upper A 4'", 1.0f, 0.0f, 1.0f, 43, T::upperDrawbarA, 3 },
    /*  32 */ ControlRow { "sld_db_up_a5", "Drawbar Upper A 2-2/3'", 1.0f, 0.0f, 1.0f, 44, T::upperDrawbarA, 4 },
    /*  33 */ ControlRow { "sld_db_up_a6", "Drawbar Upper A 2'", 1.0f, 0.0f, 1.0f, 45, T::upperDrawbarA, 5 },
    /*  34 */ ControlRow { "sld_db_up_a7", "Drawbar Upper A 1-3/5'", 1.0f, 0.0f, 1.0f, 46, T::upperDrawbarA, 6 },
    /*  35 */ ControlRow { "sld_db_up_a8", "Drawbar Upper A 1-1/3'", 1.0f, 0.0f, 1.0f, 47, T::upperDrawbarA, 7 },
    /*  36 */ ControlRow { "sld_db_up_a9", "Drawbar Upper A 1'", 1.0f, 0.0f, 1.0f, 48, T::upperDrawbarA, 8 },
    /*  37 */ ControlRow { "sld_db_lo_a1", "Drawbar Lower A 16'", 0.0f, 0.0f, 1.0f, 50, T::lowerDrawbarA, 0 },
    /*  38 */ ControlRow { "sld_db_lo_a2", "Drawbar Lower A 5-1/3'", 0.0f, 0.0f, 1.0f, 51, T::lowerDrawbarA, 1 },
    /*  39 */ ControlRow { "sld_db_lo_a3", "Drawbar Lower A 8'", 1.0f, 0.0f, 1.0f, 52, T::lowerDrawbarA, 2 },
    /*  40 */ ControlRow { "sld_db_lo_a4", "Drawbar Lower A 4'", 0.8f, 0.0f, 1.0f, 53, T::lowerDrawbarA, 3 },
    /*  41 */ ControlRow { "sld_db_lo_a5", "Drawbar Lower A 2-2/3'", 0.0f, 0.0f, 1.0f, 54, T::lowerDrawbarA, 4 },
    /*  42 */ ControlRow { "sld_db_lo_a6", "Drawbar Lower A 2'", 0.6f, 0.0f, 1.0f, 55, T::lowerDrawbarA, 5 },
    /*  43 */ ControlRow { "sld_db_lo_a7", "Drawbar Lower A 1-3/5'", 0.0f, 0.0f, 1.0f, 56, T::lowerDrawbarA, 6 },
    /*  44 */ ControlRow { "sld_db_lo_a8", "Drawbar Lower A 1-1/3'", 0.0f, 0.0f, 1.0f, 57, T::lowerDrawbarA, 7 },
    /*  45 */ ControlRow { "sld_db_lo_a9", "Drawbar Lower A 1'", 0.0f, 0.0f, 1.0f, 58, T::lowerDrawbarA, 8 },
    /*  46 */ ControlRow { "btn_TabVolume", "Tab Volume", 1.0f, 0.0f, 1.0f, -1, T::tabVolume, 0 },
    /*  47 */ ControlRow { "btn_TabVibratoUpper", "Tab Vibrato Upper", 0.0f, 0.0f, 1.0f, 31, T::vibratoUpper, 0 },
    /*  48 */ ControlRow { "btn_TabVibratoLower", "Tab Vibrato Lower", 0.0f, 0.0f, 1.0f, 30, T::vibratoLower, 0 },
    /*  49 */ ControlRow { "btn_TabPercussion", "Tab Percussion", 1.0f, 0.0f, 1.0f, 66, T::percussion, 0 },
    /*  50 */ ControlRow { "btn_TabPercVolume", "Tab Percussion Volume", 1.0f, 0.0f, 1.0f, 70, T::percussionVolume, 0 },
    /*  51 */ ControlRow { "btn_TabPercDecay", "Tab Percussion Decay", 1.0f, 0.0f, 1.0f, 71, T::percussionDecay, 0 },
    /*  52 */ ControlRow { "btn_TabPercHarm", "Tab Percussion Harmonic", 0.0f, 0.0f, 1.0f, 72, T::percussionHarmonic, 0 },
    /*  53 */ ControlRow { "sld_VibratoChorus", "Vibrato/Chorus Selector", 5.0f, 0.0f, 5.0f, 73, T::vibratoChorus, 0 },
    /*  54 */ ControlRow { "sld_Swell", "Swell Pedal", 1.0f, 0.0f, 1.0f, 11, T::swell, 0 },
    /*  55 */ ControlRow { "sld_RotarySwitch", "Rotary FX Speed Switch", 0.0f, 0.0f, 1.0f, 1, T::rotarySwitch, 0 },
    /*  56 */ ControlRow { "btn_RotaryBrake", "Rotary FX Brake Switch", 0.0f, 0.0f, 1.0f, 68, T::none, 0 },
    /*  57 */ ControlRow { "btn_Split", "Split Mode", 0.0f, 0.0f, 1.0f, -1, T::split, 0 },
    /*  58 */ ControlRow { "cmb_SplitNote", "Split Note", 60.0f, 48.0f, 84.0f, 128, T::splitNote, 0 },
    /*  59 */ ControlRow { "cmb_UpperOctave", "Upper Octave", 0.0f, -1.0f, 1.0f, -1, T::upperOctave, 0 },
    /*  60 */ ControlRow { "cmb_LowerOctave", "Lower Octave", 0.0f, -1.0f, 1.0f, -1, T::lowerOctave, 0 },
    /*  61 */ ControlRow { "cmb_UpperPreset", "Upper Drawbar Preset", 11.0f, 0.0f, 11.0f, 49, T::upperPreset, 0 },
    /*  62 */ ControlRow { "cmb_LowerPreset", "Lower Drawbar Preset", 11.0f, 0.0f, 11.0f, 59, T::lowerPreset, 0 },
    /*  63 */ ControlRow { "cmb_Generator", "Generator", 0.0f, 0.0f, 22.0f, 128, T::generator, 0 },
    /*  64 */ ControlRow { "cmb_GeneratorShape", "Generator Shape", 0.0f, 0.0f, 6.0f, 128, T::generatorShape, 0 },
    /*  65 */ ControlRow { "cmb_ResistorWires", "Resistor Wires", 1.0f, 0.0f, 2.0f, 128, T::resistorWires, 0 },
    /*  66 */ ControlRow { "sld_Leakage", "Leakage", 0.0f, 0.0f, 1.0f, -1, T::leakage, 0 },
    /*  67 */ ControlRow { "sld_Crosstalk", "Crosstalk", 0.5f, 0.0f, 1.0f, -1, T::crosstalk, 0 },
    /*  68 */ ControlRow { "sld_CrosstalkShape", "Crosstalk Shape", 0.5f, 0.0f, 1.0f, -1, T::crosstalkShape, 0 },
    /*  69 */ ControlRow { "btn_ComplexWheels", "Complex Wheels", 1.0f, 0.0f, 1.0f, 128, T::complexWheels, 0 },
    /*  70 */ ControlRow { "btn_FoldbackOn16", "Foldback on 16'", 1.0f, 0.0f, 1.0f, 128, T::foldback16, 0 },
    /*  71 */ ControlRow { "cmb_PedalsToLower", "PedalsToLower", 0.0f, 0.0f, 2.0f, -1, T::pedalsToLower, 0 },
    /*  72 */ ControlRow { "sld_BassDecay", "Bass Decay", 0.0f, 0.0f, 1.0f, -1, T::bassDecay, 0,
              ControlUnit { L::scaled, 2000.0, 0.0, 1.0, "ms" } },
    /*  73 */ ControlRow { "sld_Trim1", "Trim DB 16'", 0.5f, 0.0f, 1.0f, -1, T::drawbarTrim, 0 },
    /*  74 */ ControlRow { "sld_Trim2", "Trim DB 5-1/3'", 0.5f, 0.0f, 1.0f, -1, T::drawbarTrim, 1 },
    /*  75 */ ControlRow { "sld_Trim3", "Trim DB 8'", 0.5f, 0.0f, 1.0f, -1, T::drawbarTrim, 2 },
    /*  76 */ ControlRow { "sld_Trim4", "Trim DB 4'", 0.5f, 0.0f, 1.0f, -1, T::drawbarTrim, 3 },
    /*  77 */ ControlRow { "sld_Trim5", "Trim DB 2-2/3'", 0.5f, 0.0f, 1.0f, -1, T::drawbarTrim, 4 },
    /*  78 */ ControlRow { "sld_Trim6", "Trim DB 2'", 0.5f, 0.0f, 1.0f, -1, T::drawbarTrim, 5 },
    /*  79 */ ControlRow { "sld_Trim7", "Trim DB 1-3/5'", 0.5f, 0.0f, 1.0f, -1, T::drawbarTrim, 6 },
    /*  80 */ ControlRow { "sld_Trim8", "Trim DB 1-1/3'", 0.5f, 0.0f, 1.0f, -1, T::drawbarTrim, 7 },
    /*  81 */ ControlRow { "sld_Trim9", "Trim DB 1'", 0.5f, 0.0f, 1.0f, -1, T::drawbarTrim, 8 },
    /*  82 */ ControlRow { "sld_PercLevel", "Percussion Level", 0.5f, 0.0f, 1.0f, -1, T::percLevel, 0 },
    /*  83 */ ControlRow { "sld_PercDropOut", "Percussion DropOut", 0.5f, 0.0f, 1.0f, -1, T::percDropOut, 0 },
    /*  84 */ ControlRow { "sld_PercSoftLevel", "Percussion Sotf Level", 0.5f, 0.0f, 1.0f, -1, T::percSoftLevel, 0 },
    /*  85 */ ControlRow { "sld_PercNormLevel", "Percussion Norm Level", 0.5f, 0.0f, 1.0f, -1, T::percNormLevel, 0 },
    /*  86 */ ControlRow { "sld_PercFastDecay", "Percussion Fast Decay", 0.5f, 0.0f, 1.0f, -1, T::percFastDecay, 0 },
    /*  87 */ ControlRow { "sld_PercSlowDecay", "Percussion Slow Decay", 0.5f, 0.0f, 1.0f, -1, T::percSlowDecay, 0 },
    /*  88 */ ControlRow { "btn_PercParadiseMod", "Percussion Paradise Mod", 0.0f, 0.0f, 1.0f, -1, T::paradiseMod, 0 },
    /*  89 */ ControlRow { "sld_VibratoDepth", "Vibrato Depth", 0.5f, 0.0f, 1.0f, -1, T::vibratoDepth, 0 },
    /*  90 */ ControlRow { "sld_VibratoMix", "Vibrato V/C Mix", 0.5f, 0.0f, 1.0f, -1, T::vibratoMix, 0 },
    /*  91 */ ControlRow { "sld_KeyClickLength", "Key Click Length", 0.5f, 0.0f, 1.0f, -1, T::keyClickLength, 0 },
    /*  92 */ ControlRow { "sld_KeyClickColor", "Key Click Color", 0.5f, 0.0f, 1.0f, -1, T::keyClickColor, 0 },
    /*  93 */ ControlRow { "sld_KeyClickRelease", "Key Click Release", 0.5f, 0.0f, 1.0f, -1, T::keyClickRelease, 0 },
    /*  94 */ ControlRow { "sld_KeyClickBounce", "Key Click Bounce", 0.5f, 0.0f, 1.0f, -1, T::keyClickBounce, 0 },
    /*  95 */ ControlRow { "sld_PreampBass", "Preamp Bass", 0.5f, 0.0f, 1.0f, -1, T::preampBass, 0 },
    /*  96 */ ControlRow { "sld_PreampTreble", "Preamp Treble", 0.5f, 0.0f, 1.0f, -1, T::preampTreble, 0 },
    /*  97 */ ControlRow { "btn_RingModOnOff", "Ring Modulator ON/OFF", 0.0f, 0.0f, 1.0f, -1, T::ringModOnOff, 0 },
    /*  98 */ ControlRow { "sld_RingModRate", "Ring Modulator Rate", 0.0f, 0.0f, 1.0f, -1, T::ringModRate, 0,
              ControlUnit { L::scaled, (double) 3.9f, (double) 0.1f, 800.0, "Hz" } },
    /*  99 */ ControlRow { "sld_RingModDepth", "Ring Modulator Depth", 0.5f, 0.0f, 1.0f, -1, T::ringModDepth, 0 },
    /* 100 */ ControlRow { "sld_DelayLevel", "Delay Level", 0.0f, 0.0f, 1.0f, -1, T::delayLevel, 0 },
    /* 101 */ ControlRow { "sld_DelayTime", "Delay Time", 0.5f, 0.0f, 1.0f, -1, T::delayTime, 0,
              ControlUnit { L::scaled, 499.0, 1.0, 1.0, "ms" } },
    /* 102 */ ControlRow { "sld_DelayFeedback", "Delay Feedback", 0.5f, 0.0f, 1.0f, -1, T::delayFeedback, 0 },
    /* 103 */ ControlRow { "sld_DelayStereo", "Delay Stereo Width", 0.0f, 0.0f, 1.0f, -1, T::delayStereo, 0 },
    /* 104 */ ControlRow { "sld_SpringReverbLevel", "Spring Reverb Level", 0.0f, 0.0f, 1.0f, -1, T::springLevel, 0 },
    /* 105 */ ControlRow { "sld_SpringReverbTimbre", "Spring Reverb Timbre", 0.5f, 0.0f, 1.0f, -1, T::springTimbre, 0 },
    /* 106 */ ControlRow { "sld_SpringReverbDecay", "Spring Reverb Decay", 0.5f, 0.0f, 1.0f, -1, T::springDecay, 0 },
    /* 107 */ ControlRow { "sld_SpringReverbDamp", "Spring Reverb Damp", 0.5f, 0.0f, 1.0f, -1, T::springDamp, 0 },
    /* 108 */ ControlRow { "btn_RotaryOnOff", "Rotary FX ON/OFF", 1.0f, 0.0f, 1.0f, 85, T::rotaryOnOff, 0 },
    /* 109 */ ControlRow { "sld_RotaryHornSlow", "Horn Slow Speed", 0.5f, 0.0f, 1.0f, -1, T::hornSlow, 0,
              ControlUnit { L::rotorSpeed, (double) 0.77f, 0.0, 1.0, "" } },
    /* 110 */ ControlRow { "sld_RotaryHornFast", "Horn Fast Speed", 0.5f, 0.0f, 1.0f, -1, T::hornFast, 0,
              ControlUnit { L::rotorSpeed, (double) 6.9f, 0.0, 1.0, "" } },
    /* 111 */ ControlRow { "sld_RotaryBassSlow", "Bass Slow Speed", 0.5f, 0.0f, 1.0f, -1, T::bassSlow, 0,
              ControlUnit { L::rotorSpeed, (double) 0.72f, 0.0, 1.0, "" } },
    /* 112 */ ControlRow { "sld_RotaryBassFast", "Bass Fast Speed", 0.5f, 0.0f, 1.0f, -1, T::bassFast, 0,
              ControlUnit { L::rotorSpeed, (double) 6.4f, 0.0, 1.0, "" } },
    /* 113 */ ControlRow { "sld_RotaryHornUp", "Horn Ramp Up", 0.5f, 0.0f, 1.0f, -1, T::hornUp, 0,
              ControlUnit { L::rotorRamp, 1.0, 0.0, 1.0, "sec" } },
    /* 114 */ ControlRow { "sld_RotaryHornDn", "Horn Ramp Down", 0.5f, 0.0f, 1.0f, -1, T::hornDown, 0,
              ControlUnit { L::rotorRamp, 0.8, 0.0, 1.0, "sec" } },
    /* 115 */ ControlRow { "sld_RotaryBassUp", "Bass Ramp Up", 0.5f, 0.0f, 1.0f, -1, T::bassUp, 0,
              ControlUnit { L::rotorRamp, 5.0, 0.0, 1.0, "sec" } },
    /* 116 */ ControlRow { "sld_RotaryBassDn", "Bass Ramp Down", 0.5f, 0.0f, 1.0f, -1, T::bassDown, 0,
              ControlUnit { L::rotorRamp, 3.5, 0.0, 1.0, "sec" } },
    /* 117 */ ControlRow { "sld_RotaryBalance", "Rotary FX Balance", 0.5f, 0.0f, 1.0f, -1, T::rotaryBalance, 0 },
    /* 118 */ ControlRow { "sld_RotaryAmbience", "Rotary FX Ambience", 0.5f, 0.0f, 1.0f, -1, T::rotaryAmbience, 0 },
    /* 119 */ ControlRow { "sld_RotaryCabinet", "Rotary FX Cabinet", 0.5f, 0.0f, 1.0f, -1, T::rotaryCabinet, 0 },
    /* 120 */ ControlRow { "sld_RotaryMicAngle", "Rotary FX Mic Angle", 0.5f, 0.0f, 1.0f, -1, T::micAngle, 0,
              ControlUnit { L::scaled, 180.0, 0.0, 1.0, "deg" } },
    /* 121 */ ControlRow { "sld_RotaryMicDistance", "Rotary FX Mic Distance", 0.5f, 0.0f, 1.0f, -1, T::micDistance, 0 },
    /* 122 */ ControlRow { "sld_RotaryHornEQ", "Rotary FX Horn EQ", 0.5f, 0.0f, 1.0f, -1, T::hornEq, 0 },
    /* 123 */ ControlRow { "sld_RotaryMidReflect", "Rotary FX Mid Reflections", 0.5f, 0.0f, 1.0f, -1, T::midReflect, 0 },
    /* 124 */ ControlRow { "sld_RotaryDoppler", "Rotary FX Doppler Intensity", 0.5f, 0.0f, 1.0f, -1, T::doppler, 0 },
    /* 125 */ ControlRow { "sld_RotaryDryLeak", "Rotary FX Dry Leak", 0.0f, 0.0f, 1.0f, -1, T::dryLeak, 0 },
    /* 126 */ ControlRow { "sld_RotaryBassPort", "Rotary FX Bass Port", 0.0f, 0.0f, 1.0f, -1, T::bassPort, 0 },
    /* 127 */ ControlRow { "sld_RotaryTubeFeedback", "Rotary FX Tube Feedback", 0.0f, 0.0f, 1.0f, -1, T::tubeFeedback, 0 },
    /* 128 */ ControlRow { "sld_RotaryStopPosition", "Rotary FX Stop Position", 0.0f, 0.0f, 1.0f, -1, T::stopPosition, 0 },
    /* 129 */ ControlRow { "sld_RotaryNoises", "Rotary FX Noises", 0.0f, 0.0f, 1.0f, -1, T::rotaryNoises, 0 },
    /* 130 */ ControlRow { "btn_RotaryMemphis", "Rotary FX Memphis Style", 0.0f, 0.0f, 1.0f, -1, T::memphis, 0 },
    /* 131 */ ControlRow { "btn_RotaryFrontStop", "Rotary FX Front Stop", 1.0f, 0.0f, 1.0f, -1, T::frontStop, 0 },
    /* 132 */ ControlRow { "btn_LimiterOnOff", "Limiter On/Off", 0.0f, 0.0f, 1.0f, -1, T::limiterOnOff, 0 },
    /* 133 */ ControlRow { "sld_LimiterInput", "Limiter Input", 0.5f, 0.0f, 1.0f, -1, T::limiterInput, 0 },
    /* 134 */ ControlRow { "sld_LimiterOutput", "Limiter Output", 0.5f, 0.0f, 1.0f, -1, T::limiterOutput, 0 },
    /* 135 */ ControlRow { "sld_LimiterAttack", "Limiter Attack", 0.5f, 0.0f, 1.0f, -1, T::limiterAttack, 0,
              ControlUnit { L::scaled, 249.0, 1.0, 1.0, "ms" } },
    /* 136 */ ControlRow { "sld_LimiterRelease", "Limiter Release", 0.5f, 0.0f, 1.0f, -1, T::limiterRelease, 0,
              ControlUnit { L::scaled, 995.0, 5.0, 1.0, "ms" } },
    /* 137 */ ControlRow { "cmb_LimiterRatio", "Limiter Ratio", 0.0f, 0.0f, 4.0f, -1, T::limiterRatio, 0 },
    /* 138 */ ControlRow { "sld_DigitalReverbDecay", "Digital Reverb Decay", 0.5f, 0.0f, 1.0f, -1, T::reverbDecay, 0 },
    /* 139 */ ControlRow { "sld_DigitalReverbDamp", "Digital Reverb Damp", 0.5f, 0.0f, 1.0f, -1, T::reverbDamp, 0 },
    /* 140 */ ControlRow { "sld_DigitalReverbDiffusion", "Digital Reverb Diffusion", 0.5f, 0.0f, 1.0f, -1, T::reverbDiffusion, 0 },
    /* 141 */ ControlRow { "sld_DigitalReverbPreDelay", "Digital Reverb Pre-Delay", 0.2f, 0.0f, 1.0f, -1, T::reverbPreDelay, 0 },
    /* 142 */ ControlRow { "sld_DigitalReverbRoomSize", "Digital Reverb Room Size", 0.5f, 0.0f, 1.0f, -1, T::reverbRoomSize, 0 },
    /* 143 */ ControlRow { "sld_DigitalReverbHiShelf", "Digital Reverb High Shelf", 0.2f, 0.0f, 1.0f, -1, T::reverbHighShelf, 0 },
    /* 144 */ ControlRow { "sld_DigitalReverbLoShelf", "Digital Reverb Low Shelf", 0.8f, 0.0f, 1.0f, -1, T::reverbLowShelf, 0 },
    /* 145 */ ControlRow { "btn_OrganVersion1", "Use ZW6 v.1.4 organ engine", 0.0f, 0.0f, 1.0f, 128, T::organVersion, 0 },
    /* 146 */ ControlRow { "sld_AmpSelection", "Amp Selection", 0.0f, 0.0f, 3.0f, 128, T::ampSelection, 0 },
});
} // namespace ControlRowNames

using ControlRowNames::controlRows;

// An int, so it compares directly with the int indices below; with the rows above it is 147, for
// indices 0..146. Being constexpr, it can size arrays that hold one entry per control.
constexpr int numControlRows = (int) controlRows.size();

/** Row index of the control with exactly this ID, or -1. Allocates nothing. */
constexpr int findControlRow (std::string_view controlId) noexcept
{
    // A linear scan of at most numControlRows comparisons; comparing a string_view with a row's
    // const char* builds a view of the row's ID and compares length and bytes, with no allocation.
    // In a constant expression findControlRow ("sld_Drive") yields 6 while compiling; at run time
    // the cost grows with the row's position.
    for (int i = 0; i < numControlRows; ++i)
        if (controlId == controlRows[(std::size_t) i].id)
            return i;
    // Also the result for any text that is not an ID in the table; -1 cast to std::size_t would
    // index far past the array, so a caller must test for it before reading controlRows.
    return -1;
}
