#!/usr/bin/env python3
"""Writes resources/presets/ZW6II_FactoryBank.xml, the factory program bank.

The bank is authored here as a table that a person can read and change: a house
setting for every control, a handful of styles that adjust the house setting, and one
line per program with its drawbars, percussion, vibrato, rotor and a few touches of its
own. Run it from anywhere; it rewrites the resource in the bank text format (UTF-8
declaration, empty line, two-space indentation, attribute wrap after 60 characters,
CR LF line ends, decimal values as the program's own writer prints them).

    python3 tools/factory_bank.py
"""

import math
import os
import re
import struct

ROOT = os.path.dirname(os.path.dirname(os.path.abspath(__file__)))
TABLE = os.path.join(ROOT, "processor", "ControlTableData.cpp")
OUTPUT = os.path.join(ROOT, "resources", "presets", "ZW6II_FactoryBank.xml")

# The brake is a momentary switch of the player, never part of a registration.
NOT_STORED = {"btn_RotaryBrake"}


def read_control_table():
    rows = []
    pattern = re.compile(r'ZW6_ROW \("([^"]+)", "[^"]*", ([-0-9.]+)f, ([-0-9.]+)f, ([-0-9.]+)f')
    with open(TABLE, encoding="utf-8") as f:
        for line in f:
            m = pattern.search(line)
            if m:
                rows.append((m.group(1), float(m.group(2)), float(m.group(3)), float(m.group(4))))
    assert len(rows) == 147, len(rows)
    return rows


CONTROLS = read_control_table()
RANGES = {cid: (lo, hi) for cid, _, lo, hi in CONTROLS}


def step(control_id, n):
    """The normalised value of whole-number step n of a stepped control."""
    lo, hi = RANGES[control_id]
    assert lo <= n <= hi, (control_id, n)
    return (n - lo) / (hi - lo)


# ---------------------------------------------------------------------------------
# House setting: every control that a program stores, set once with intent. Drawbars,
# percussion, vibrato and rotor speed are set per program below.

HOUSE = {
    # Output and tone
    "sld_Volume": 0.7, "sld_Bass": 0.5, "sld_Mid": 0.5, "sld_MidFreq": 0.5, "sld_Treble": 0.5,
    "sld_KeyClick": 0.4, "sld_Drive": 0.15, "sld_Reverb": 0.12,
    "btn_TabVolume": 1, "sld_Swell": 1.0,
    # Keyboard layout: no split, both manuals in their own octave, preset keys on "B"
    "btn_Split": 0, "cmb_SplitNote": step("cmb_SplitNote", 60),
    "cmb_UpperOctave": step("cmb_UpperOctave", 0), "cmb_LowerOctave": step("cmb_LowerOctave", 0),
    "cmb_UpperPreset": step("cmb_UpperPreset", 11), "cmb_LowerPreset": step("cmb_LowerPreset", 11),
    "cmb_PedalsToLower": step("cmb_PedalsToLower", 0),
    # Generator
    "cmb_Generator": step("cmb_Generator", 0), "cmb_GeneratorShape": step("cmb_GeneratorShape", 0),
    "cmb_ResistorWires": step("cmb_ResistorWires", 1),
    "sld_Leakage": 0.15, "sld_Crosstalk": 0.4, "sld_CrosstalkShape": 0.5,
    "btn_ComplexWheels": 1, "btn_FoldbackOn16": 1, "sld_BassDecay": 0.0,
    "sld_Trim1": 0.5, "sld_Trim2": 0.5, "sld_Trim3": 0.5, "sld_Trim4": 0.5, "sld_Trim5": 0.5,
    "sld_Trim6": 0.5, "sld_Trim7": 0.5, "sld_Trim8": 0.5, "sld_Trim9": 0.5,
    # Percussion voicing
    "sld_PercLevel": 0.5, "sld_PercDropOut": 0.5, "sld_PercSoftLevel": 0.5, "sld_PercNormLevel": 0.5,
    "sld_PercFastDecay": 0.5, "sld_PercSlowDecay": 0.5, "btn_PercParadiseMod": 0,
    # Scanner vibrato voicing
    "sld_VibratoDepth": 0.5, "sld_VibratoMix": 0.5,
    # Key click voicing
    "sld_KeyClickLength": 0.5, "sld_KeyClickColor": 0.5, "sld_KeyClickRelease": 0.5, "sld_KeyClickBounce": 0.5,
    # Preamp
    "sld_PreampBass": 0.5, "sld_PreampTreble": 0.5,
    # Ring modulator, delay and spring reverb: parked, off
    "btn_RingModOnOff": 0, "sld_RingModRate": 0.25, "sld_RingModDepth": 0.5,
    "sld_DelayLevel": 0.0, "sld_DelayTime": 0.4, "sld_DelayFeedback": 0.3, "sld_DelayStereo": 0.5,
    "sld_SpringReverbLevel": 0.0, "sld_SpringReverbTimbre": 0.5, "sld_SpringReverbDecay": 0.5,
    "sld_SpringReverbDamp": 0.5,
    # Rotary cabinet
    "btn_RotaryOnOff": 1,
    "sld_RotaryHornSlow": 0.5, "sld_RotaryHornFast": 0.5, "sld_RotaryBassSlow": 0.5, "sld_RotaryBassFast": 0.5,
    "sld_RotaryHornUp": 0.5, "sld_RotaryHornDn": 0.5, "sld_RotaryBassUp": 0.5, "sld_RotaryBassDn": 0.5,
    "sld_RotaryBalance": 0.5, "sld_RotaryAmbience": 0.4, "sld_RotaryCabinet": 0.5,
    "sld_RotaryMicAngle": 0.5, "sld_RotaryMicDistance": 0.5, "sld_RotaryHornEQ": 0.5,
    "sld_RotaryMidReflect": 0.4, "sld_RotaryDoppler": 0.5, "sld_RotaryDryLeak": 0.0,
    "sld_RotaryBassPort": 0.2, "sld_RotaryTubeFeedback": 0.1, "sld_RotaryStopPosition": 0.0,
    "sld_RotaryNoises": 0.15, "btn_RotaryMemphis": 0, "btn_RotaryFrontStop": 1,
    # Limiter: off, gentle when switched on
    "btn_LimiterOnOff": 0, "sld_LimiterInput": 0.5, "sld_LimiterOutput": 0.5, "sld_LimiterAttack": 0.3,
    "sld_LimiterRelease": 0.5, "cmb_LimiterRatio": step("cmb_LimiterRatio", 1),
    # Hall reverb voicing
    "sld_DigitalReverbDecay": 0.45, "sld_DigitalReverbDamp": 0.5, "sld_DigitalReverbDiffusion": 0.6,
    "sld_DigitalReverbPreDelay": 0.2, "sld_DigitalReverbRoomSize": 0.5, "sld_DigitalReverbHiShelf": 0.3,
    "sld_DigitalReverbLoShelf": 0.7,
    # Engine and amplifier
    "btn_OrganVersion1": 0, "sld_AmpSelection": step("sld_AmpSelection", 0),
}

# ---------------------------------------------------------------------------------
# Styles: what a kind of music changes in the house setting.

STYLES = {
    "clean": {},
    "ballad": {"sld_KeyClick": 0.2, "sld_Drive": 0.05, "sld_Reverb": 0.25, "sld_Treble": 0.42,
               "sld_Leakage": 0.1, "sld_DigitalReverbDecay": 0.55, "sld_RotaryAmbience": 0.55},
    "jazz": {"sld_KeyClick": 0.55, "sld_Drive": 0.2, "sld_Reverb": 0.1, "sld_Bass": 0.55,
             "sld_Leakage": 0.2, "sld_PercNormLevel": 0.55, "sld_RotaryNoises": 0.2},
    "gospel": {"sld_KeyClick": 0.5, "sld_Drive": 0.3, "sld_Reverb": 0.18, "sld_Treble": 0.55,
               "sld_Volume": 0.68, "sld_RotaryHornFast": 0.55, "sld_RotaryHornUp": 0.6, "sld_DigitalReverbDecay": 0.5},
    "rock": {"sld_KeyClick": 0.6, "sld_Drive": 0.55, "sld_Reverb": 0.14, "sld_Bass": 0.55, "sld_Mid": 0.58,
             "sld_Volume": 0.62, "sld_PreampTreble": 0.6, "sld_RotaryCabinet": 0.6, "sld_RotaryTubeFeedback": 0.25,
             "sld_Leakage": 0.25},
    "blues": {"sld_KeyClick": 0.5, "sld_Drive": 0.35, "sld_Reverb": 0.15, "sld_Mid": 0.55,
              "sld_Volume": 0.66, "sld_Leakage": 0.25, "sld_RotaryNoises": 0.2},
    "soul": {"sld_KeyClick": 0.45, "sld_Drive": 0.25, "sld_Reverb": 0.15, "sld_Bass": 0.55,
             "sld_SpringReverbLevel": 0.15},
    "theatre": {"sld_KeyClick": 0.15, "sld_Drive": 0.05, "sld_Reverb": 0.3, "sld_VibratoDepth": 0.75,
                "sld_Leakage": 0.05, "sld_DigitalReverbRoomSize": 0.7, "sld_DigitalReverbDecay": 0.6,
                "btn_RotaryOnOff": 0},
    "church": {"sld_KeyClick": 0.05, "sld_Drive": 0.0, "sld_Reverb": 0.45, "sld_Leakage": 0.05,
               "btn_RotaryOnOff": 0, "sld_DigitalReverbRoomSize": 0.9, "sld_DigitalReverbDecay": 0.8,
               "sld_DigitalReverbPreDelay": 0.35, "sld_DigitalReverbDamp": 0.4},
    "pop": {"sld_KeyClick": 0.35, "sld_Drive": 0.12, "sld_Reverb": 0.2, "sld_Treble": 0.55},
    "vintage": {"sld_KeyClick": 0.55, "sld_Drive": 0.25, "sld_Leakage": 0.35, "sld_Crosstalk": 0.55,
                "cmb_Generator": step("cmb_Generator", 2), "sld_RotaryNoises": 0.3},
}

VIBRATO = {"V1": 0, "C1": 1, "V2": 2, "C2": 3, "V3": 4, "C3": 5}
ROTOR = {"slow": 0.0, "stop": 0.5, "fast": 1.0}


def drawbars(prefix, digits):
    digits = digits.replace(" ", "")
    assert len(digits) == 9 and all(c in "012345678" for c in digits), digits
    return {f"{prefix}{i + 1}": int(c) / 8 for i, c in enumerate(digits)}


def program(name, upper, lower="008060000", pedal="53", perc=None, vib="C3", vib_lower=False,
            rotor="slow", style="clean", upper_a=None, lower_a=None, **touches):
    """One factory program.

    upper, lower: the "B" drawbar sets (the ones in force), nine digits 0..8, 16' to 1'.
    upper_a, lower_a: the "A" sets, the alternative a preset key brings in.
    pedal: two digits, 16' and 8'.
    perc: None, or harmonic ("2" or "3"), decay ("f" fast, "s" slow) and volume ("n" normal,
          "s" soft), e.g. "3fn".
    vib: "V1".."C3" on the upper manual, or None; vib_lower adds it to the lower manual.
    rotor: "slow", "fast", "stop" or "off" (cabinet bypassed).
    touches: any control ID with its normalised value.
    """
    values = dict(HOUSE)
    values.update(STYLES[style])
    values.update(drawbars("sld_db_up_b", upper))
    values.update(drawbars("sld_db_lo_b", lower))
    values.update(drawbars("sld_db_up_a", upper_a or "888000000"))
    values.update(drawbars("sld_db_lo_a", lower_a or "008080800"))
    assert len(pedal) == 2
    values["sld_db_pd_1"] = int(pedal[0]) / 8
    values["sld_db_pd_2"] = int(pedal[1]) / 8

    if perc is None:
        values["btn_TabPercussion"] = 0
        values["btn_TabPercHarm"] = 1
        values["btn_TabPercDecay"] = 1
        values["btn_TabPercVolume"] = 0
    else:
        harmonic, decay, volume = perc
        values["btn_TabPercussion"] = 1
        values["btn_TabPercHarm"] = 1 if harmonic == "3" else 0
        values["btn_TabPercDecay"] = 1 if decay == "f" else 0
        values["btn_TabPercVolume"] = 1 if volume == "s" else 0

    values["btn_TabVibratoUpper"] = 1 if vib else 0
    values["btn_TabVibratoLower"] = 1 if (vib and vib_lower) else 0
    values["sld_VibratoChorus"] = step("sld_VibratoChorus", VIBRATO[vib or "C3"])

    if rotor == "off":
        values["btn_RotaryOnOff"] = 0
        values["sld_RotarySwitch"] = ROTOR["slow"]
    else:
        values["sld_RotarySwitch"] = ROTOR[rotor]

    for key, value in touches.items():
        assert key in values or key in RANGES, key
        values[key] = value

    return name, values


S = step  # short form for stepped controls in the table below

PROGRAMS = [
    # --- Soft and ballad ------------------------------------------------------------
    program("Ballad 00 8000 000 Soft Flute", "008000000", "005500000", "40", vib="C3", style="ballad"),
    program("Ballad 00 6000 000 Whisper", "006000000", "004400000", "30", vib="C3", style="ballad",
            sld_Volume=0.75),
    program("Ballad 80 8400 000 Warm", "808400000", "006600000", "50", style="ballad"),
    program("Ballad 40 8600 000 Mellow", "408600000", "005500000", "40", vib="C2", style="ballad"),
    program("Ballad 00 8800 000 Chorus Pad", "008800000", "007700000", "42", vib="C3", vib_lower=True,
            style="ballad"),
    program("Evening 60 5400 000 Gentle", "605400000", "004400000", "40", vib="C1", style="ballad",
            sld_Treble=0.38),
    program("Candlelight 00 5320 000", "005320000", "004300000", "30", vib="C3", style="ballad",
            rotor="slow", sld_Reverb=0.3),
    program("Slow Dance 80 0000 008", "800000008", "006600000", "50", style="ballad", sld_Drive=0.1),
    program("Ballad Third Perc Soft", "008400000", "005500000", "40", perc="3ss", style="ballad"),
    program("Lullaby 00 4000 000 Dry", "004000000", "003300000", "20", vib="C3", style="ballad",
            rotor="off", sld_Reverb=0.35),
    program("Soft Pop 80 6000 000 Second Perc", "806000000", "006600000", "40", perc="2fs", style="pop"),
    # --- Jazz -----------------------------------------------------------------------
    program("Jazz 88 8000 000 Third Perc", "888000000", "008060000", "53", perc="3fn", style="jazz"),
    program("Jazz 88 8000 000 Second Perc", "888000000", "008060000", "53", perc="2fn", style="jazz"),
    program("Jazz 88 8000 000 No Vibrato", "888000000", "008060000", "53", perc="3fn", vib=None, style="jazz"),
    program("Jazz 88 8800 000 Bright", "888800000", "008060000", "53", perc="3fn", style="jazz"),
    program("Jazz 80 8000 000 Cool", "808000000", "006060000", "53", perc="3fs", style="jazz"),
    program("Jazz 83 8000 000 Comping", "838000000", "007060000", "43", perc="3fs", vib="C2", style="jazz"),
    program("Jazz 68 8600 000 Smoky Lounge", "688600000", "006600000", "43", vib="C3", style="jazz",
            sld_Reverb=0.16),
    program("Jazz 88 8000 004 Soul", "888000004", "008060000", "63", perc="3fn", style="jazz",
            sld_Drive=0.3),
    program("Jazz 88 8800 000 Hard Bop", "888800000", "008080000", "63", perc="3fn", style="jazz",
            sld_Drive=0.4, rotor="slow"),
    program("Jazz Slow Decay 88 8000 000", "888000000", "008060000", "53", perc="3sn", style="jazz"),
    program("Jazz Ballad 80 0000 008", "800000008", "006600000", "43", vib="C3", style="jazz",
            sld_KeyClick=0.3),
    program("Jazz Walking Bass Split", "888000000", "808000000", "00", perc="3fn", style="jazz",
            btn_Split=1, cmb_SplitNote=S("cmb_SplitNote", 55), cmb_LowerOctave=S("cmb_LowerOctave", -1)),
    program("Jazz Late Night 88 8600 000", "888600000", "006600000", "53", vib="C3", style="jazz",
            sld_Treble=0.45, sld_Volume=0.66),
    # --- Gospel ---------------------------------------------------------------------
    program("Gospel 88 8888 888 Full", "888888888", "008888000", "86", rotor="fast", style="gospel"),
    program("Gospel 88 8800 008 Shout", "888800008", "008880000", "86", rotor="fast", style="gospel"),
    program("Gospel 88 8000 008 Sunday", "888000008", "008080000", "75", style="gospel"),
    program("Gospel 88 8888 000 Praise", "888888000", "008880000", "75", rotor="fast", style="gospel"),
    program("Gospel 88 8000 000 Third Perc", "888000000", "008060000", "75", perc="3fn", style="gospel"),
    program("Gospel 00 8888 800 Choir", "008888800", "008880000", "64", vib="C3", vib_lower=True,
            style="gospel"),
    program("Gospel 86 8600 006 Mellow", "868600006", "006600000", "64", style="gospel", sld_Drive=0.2),
    program("Gospel 88 8888 888 Climax", "888888888", "888888000", "88", rotor="fast", style="gospel",
            sld_Drive=0.55, sld_Volume=0.6),
    program("Gospel 80 0000 008 Ballad", "800000008", "008060000", "53", vib="C3", style="gospel",
            sld_Drive=0.15),
    program("Gospel Bass Heavy 88 8800 000", "888800000", "008080000", "88", style="gospel",
            sld_Bass=0.65),
    program("Gospel Lower Comping 00 8866 000", "008866000", "008866000", "64", style="gospel"),
    # --- Rock -----------------------------------------------------------------------
    program("Rock 88 8888 888 Full Drive", "888888888", "888800000", "86", rotor="fast", style="rock"),
    program("Rock 88 8000 000 Overdriven", "888000000", "008080000", "75", perc="3fn", style="rock"),
    program("Rock 88 8800 000 Growl", "888800000", "008080000", "86", style="rock", sld_Drive=0.7),
    program("Rock 88 8808 008 Power Chords", "888808008", "008880000", "86", style="rock", sld_Drive=0.65),
    program("Rock 88 8888 888 Screamer", "888888888", "888888000", "88", rotor="fast", style="rock",
            sld_Drive=0.9, sld_Volume=0.5),
    program("Rock 80 0000 008 Ballad", "800000008", "008060000", "53", style="rock", sld_Drive=0.35),
    program("Rock Second Perc 88 8000 000", "888000000", "008060000", "75", perc="2fn", style="rock"),
    program("Rock Southern 88 8800 008", "888800008", "008080000", "75", style="rock", sld_Drive=0.5),
    program("Rock Garage 88 8000 008 Spring", "888000008", "008080000", "64", style="rock",
            sld_SpringReverbLevel=0.35, sld_Reverb=0.05),
    program("Rock Progressive 88 8600 000", "888600000", "008080000", "75", style="rock",
            sld_Drive=0.6, sld_DelayLevel=0.2, sld_DelayTime=0.45),
    program("Rock Psychedelic 80 0808 008", "800808008", "008080000", "64", vib="V3", rotor="fast",
            style="rock", sld_Drive=0.45),
    program("Rock Stadium Delay 88 8800 000", "888800000", "008080000", "86", rotor="fast", style="rock",
            sld_DelayLevel=0.3, sld_DelayFeedback=0.35, sld_DelayStereo=0.8, sld_Reverb=0.25),
    program("Rock Hot Amp 88 8000 000", "888000000", "008080000", "75", perc="3fn", style="rock",
            sld_AmpSelection=S("sld_AmpSelection", 2), sld_Drive=0.5),
    # --- Blues, soul and groove -----------------------------------------------------
    program("Blues 88 8000 000 Shuffle", "888000000", "008060000", "64", perc="3fn", style="blues"),
    program("Blues 88 8800 000 Slow", "888800000", "008080000", "64", vib="C3", style="blues"),
    program("Blues 88 8600 000 Rock", "888600000", "008080000", "75", style="blues", sld_Drive=0.5),
    program("Soul 80 8800 000 Groove", "808800000", "006060000", "53", perc="3fn", style="soul"),
    program("Soul 68 8600 000 Smooth", "688600000", "006600000", "53", vib="C3", style="soul"),
    program("Soul Southern 80 0800 000", "800800000", "006060000", "53", style="soul",
            btn_RotaryMemphis=1),
    program("Funk 88 8000 000 Stab", "888000000", "008060000", "64", perc="3fn", vib=None, style="soul",
            sld_KeyClick=0.65),
    program("Funk 00 8888 000 Thin", "008888000", "008060000", "53", perc="3fs", vib=None, style="soul"),
    program("Reggae 00 8800 000 Bubble", "008800000", "006600000", "53", perc="2fn", vib=None, style="pop",
            rotor="slow", sld_Treble=0.58),
    program("Ska 00 8880 000 Upstroke", "008880000", "006600000", "53", perc="3fn", vib=None, style="pop",
            sld_KeyClick=0.6),
    program("Sixties Pop 80 8000 000", "808000000", "006060000", "43", vib="V2", style="vintage"),
    # --- Theatre and roller rink ----------------------------------------------------
    program("Theatre 88 8888 888 Full Tremulant", "888888888", "008888000", "86", vib="V3", vib_lower=True,
            style="theatre"),
    program("Theatre 80 8080 000 Tibia", "808080000", "006600000", "64", vib="V3", style="theatre"),
    program("Theatre 00 0088 888 Thin Reed", "000088888", "008080000", "53", vib="V2", style="theatre"),
    program("Theatre 88 8808 008 Ballroom", "888808008", "008880000", "75", vib="V3", vib_lower=True,
            style="theatre"),
    program("Theatre Roller Rink 88 8888 888", "888888888", "888888000", "86", vib="V3", vib_lower=True,
            style="theatre", sld_Reverb=0.35),
    program("Theatre Silent Film 00 8808 008", "008808008", "006060000", "53", vib="V3", style="theatre"),
    program("Theatre 08 0800 000 Solo Reed", "080800000", "006600000", "53", vib="V2", style="theatre"),
    # --- Church and classical -------------------------------------------------------
    program("Church 00 8000 000 Principal 8", "008000000", "006000000", "60", vib=None, style="church"),
    program("Church 00 8800 000 Diapason", "008800000", "008600000", "70", vib=None, style="church"),
    program("Church 86 8686 868 Plenum", "868686868", "008888000", "87", vib=None, style="church"),
    program("Church 00 0800 000 Flute 4", "000800000", "005000000", "50", vib=None, style="church"),
    program("Church 00 8888 888 Mixture", "008888888", "008888000", "86", vib=None, style="church"),
    program("Church 84 8600 000 Hymn", "848600000", "006600000", "75", vib=None, style="church"),
    program("Church Cathedral 88 8888 888", "888888888", "888888000", "88", vib=None, style="church",
            sld_Reverb=0.6, sld_Volume=0.62),
    program("Church Chapel 00 4400 000", "004400000", "004400000", "40", vib=None, style="church"),
    # --- Pedals, lower manual and split ----------------------------------------------
    program("Bass Pedal 16 Deep", "008600000", "006600000", "80", style="clean", sld_Bass=0.65),
    program("Bass Pedal 16 and 8 Full", "888000000", "008080000", "88", style="clean"),
    program("Split Left Hand Bass 80 8000 000", "888000000", "808000000", "00", perc="3fn", style="jazz",
            btn_Split=1, cmb_SplitNote=S("cmb_SplitNote", 53), cmb_LowerOctave=S("cmb_LowerOctave", -1)),
    program("Split Chords and Lead 88 8000 000", "888000000", "008860000", "00", perc="3fn", style="clean",
            btn_Split=1, cmb_SplitNote=S("cmb_SplitNote", 60)),
    program("Pedals To Lower Overlay", "888000000", "008080000", "75", style="clean",
            cmb_PedalsToLower=S("cmb_PedalsToLower", 1)),
    program("Pedals To Lower Split", "888000000", "008080000", "75", style="clean",
            cmb_PedalsToLower=S("cmb_PedalsToLower", 2)),
    program("Lower Manual Chords Vibrato", "888000000", "008888000", "64", vib="C3", vib_lower=True,
            style="clean"),
    program("Lower Octave Down Pad", "008800000", "008800000", "53", vib="C3", vib_lower=True, style="ballad",
            cmb_LowerOctave=S("cmb_LowerOctave", -1)),
    # --- Percussion and scanner choices ---------------------------------------------
    program("Percussion Alone Third Fast", "000000000", "006600000", "40", perc="3fn", vib=None, style="clean"),
    program("Percussion Alone Second Slow", "000000000", "006600000", "40", perc="2sn", vib=None, style="clean"),
    program("Percussion Third Soft Slow 88 8000 000", "888000000", "008060000", "53", perc="3ss", style="clean"),
    program("Percussion Paradise 88 8000 000", "888000000", "008060000", "53", perc="3fn", style="jazz",
            btn_PercParadiseMod=1),
    program("Vibrato V1 Gentle 00 8800 000", "008800000", "006600000", "53", vib="V1", style="clean"),
    program("Vibrato V2 Medium 00 8800 000", "008800000", "006600000", "53", vib="V2", style="clean"),
    program("Vibrato V3 Deep 00 8800 000", "008800000", "006600000", "53", vib="V3", style="clean"),
    program("Chorus C1 Light 88 8000 000", "888000000", "008060000", "53", vib="C1", style="clean"),
    program("Chorus C2 Medium 88 8000 000", "888000000", "008060000", "53", vib="C2", style="clean"),
    program("Chorus C3 Classic 88 8000 000", "888000000", "008060000", "53", vib="C3", vib_lower=True,
            style="clean"),
    # --- Cabinet, effects and engines -----------------------------------------------
    program("Rotor Stopped 88 8800 000", "888800000", "008080000", "64", rotor="stop", style="blues",
            sld_RotaryStopPosition=0.5),
    program("Cabinet Off Dry 88 8000 000", "888000000", "008060000", "53", perc="3fn", rotor="off",
            style="clean", sld_Reverb=0.15),
    program("Ring Modulator Space 80 0808 008", "800808008", "008080000", "53", vib="V3", style="rock",
            btn_RingModOnOff=1, sld_RingModRate=0.35, sld_RingModDepth=0.6, sld_Drive=0.3),
    program("Surf Spring 00 8808 000", "008808000", "006060000", "53", vib="V2", style="pop",
            sld_SpringReverbLevel=0.5, sld_SpringReverbDecay=0.6, sld_Reverb=0.05),
    program("Limiter Squash 88 8888 888", "888888888", "888880000", "86", rotor="fast", style="rock",
            btn_LimiterOnOff=1, sld_LimiterInput=0.65, cmb_LimiterRatio=S("cmb_LimiterRatio", 2)),
    program("First Engine 88 8000 000", "888000000", "008060000", "53", perc="3fn", style="jazz",
            btn_OrganVersion1=1),
    program("First Engine Cabinet 88 8800 008", "888800008", "008080000", "75", rotor="fast", style="gospel",
            btn_OrganVersion1=1, sld_AmpSelection=S("sld_AmpSelection", 1)),
    program("Vintage Wheels 88 8000 000", "888000000", "008060000", "53", perc="3fn", style="vintage",
            cmb_ResistorWires=S("cmb_ResistorWires", 2)),
]


# ---------------------------------------------------------------------------------
# The bank text format

def as_float32(x):
    return struct.unpack("<f", struct.pack("<f", float(x)))[0]


def reduce_float_text(text):
    if "e" in text:
        mantissa, exponent = text.split("e")
        mantissa = reduce_float_text(mantissa)
        sign = "-" if exponent.startswith("-") else ""
        digits = exponent.lstrip("+-").lstrip("0")
        return mantissa if not digits else f"{mantissa}e{sign}{digits}"
    if "." in text:
        text = text.rstrip("0")
        if text.endswith("."):
            text += "0"
    return text


def value_text(x):
    """A normalised value as the program's XML writer prints a float widened to double."""
    v = as_float32(x)
    a = abs(v)
    if v == 0.0:
        return "0.0"
    if a >= 1.0e6 or a <= 1.0e-5:
        return reduce_float_text("%.15e" % v)
    if float(int(v)) == v:
        return "%.1f" % v
    if a < 1.0:
        if a >= 1.0e-3:
            places = 16 if a >= 1.0e-1 else (17 if a >= 1.0e-2 else 18)
        else:
            places = 19 if a >= 1.0e-4 else 20
    else:
        places = 15 if a < 10 else (14 if a < 100 else 13)
    return reduce_float_text("%.*f" % (places, v))


def escape(text):
    out = []
    for ch in text:
        if ch.isalnum() and ord(ch) < 128 or ch in " .,;:-()_+=?!$#@[]/|*%~{}'\\^`":
            out.append(ch)
        elif ch == "&":
            out.append("&amp;")
        elif ch == '"':
            out.append("&quot;")
        elif ch == ">":
            out.append("&gt;")
        elif ch == "<":
            out.append("&lt;")
        else:
            out.append("&#%d;" % ord(ch))
    return "".join(out)


def element_start(tag, attributes, indent):
    """Start tag with the writer's wrapping: before each attribute, when the attributes
    already on the line are longer than 60 characters, continue on a new line."""
    text = " " * indent + "<" + tag
    line_length = 0
    for name, value in attributes:
        if line_length > 60:
            text += "\r\n" + " " * (indent + len(tag) + 1)
            line_length = 0
        attribute_text = f' {name}="{escape(value)}"'
        text += attribute_text
        line_length += len(attribute_text)
    return text


def write_bank(path):
    stored = [cid for cid, _, _, _ in CONTROLS if cid not in NOT_STORED]
    lines = ['<?xml version="1.0" encoding="UTF-8"?>', "", "<ZW6II>"]
    names = set()
    for program_id, (name, values) in enumerate(PROGRAMS):
        assert name not in names, name
        names.add(name)
        missing = [cid for cid in stored if cid not in values]
        assert not missing, (name, missing)
        start = element_start("Program", [("ID", str(program_id)), ("Name", name), ("Description", ""),
                                          ("Favorite", "0"), ("ProgramChange", "-1")], 2)
        lines.append(start + ">")
        for cid in stored:
            value = values[cid]
            assert 0.0 <= value <= 1.0 and math.isfinite(value), (name, cid, value)
            lines.append(element_start("Parameter", [("ID", cid), ("Value", value_text(value))], 4) + "/>")
        lines.append("  </Program>")
    lines.append("</ZW6II>")
    os.makedirs(os.path.dirname(path), exist_ok=True)
    with open(path, "wb") as f:
        f.write(("\r\n".join(lines) + "\r\n").encode("ascii"))


if __name__ == "__main__":
    assert len(PROGRAMS) == 100, len(PROGRAMS)
    write_bank(OUTPUT)
    print(f"{OUTPUT}: {len(PROGRAMS)} programs")
