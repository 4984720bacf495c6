#pragma once

constexpr int legacyNumWheels = 92; // slot 0 is the silent "no wheel"

/** Leakage amount of each key 0..60. */
extern const float keyLeakGain[61];

/** Click amount of a contact on wheel w: round(1 - 0.8 w / 91, 2); entry 0 is 0. */
extern const float keyClickGain[legacyNumWheels];

/** Gear ratios of the twelve drive shafts that modulate the wheels. */
extern const float gearRatios[12];

/** The wheel whose signal crosses into wheel w (0 = none), for w = 0..91. */
extern const int crosstalkSource[legacyNumWheels];

/** Delay line of each scanner tap 2..8, per pair of vibrato types (V1/C1, V2/C2, V3/C3). */
extern const int legacyScannerTapLines[3][7];
