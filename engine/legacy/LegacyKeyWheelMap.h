#pragma once

/** Wheel of each key contact of the legacy engine's manuals (keys 0..60, drawbars 16'
    to 1') and of each pedal contact (pedal keys 0..24, eight contacts). The 16' wheels
    of the lowest octave fold back onto the 8' wheels 13..24, and contacts above wheel 91
    fold down by octaves into wheels 80..91. */
extern const int legacyKeyWheelMap[61][9];
extern const int legacyPedalWheelMap[25][8];
