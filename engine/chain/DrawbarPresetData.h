#pragma once

/** The registrations of drawbar preset keys 1-9 at construction, per manual (0 upper,
    1 lower), in footage order 16' .. 1'. */
extern const float factoryDrawbarPresets[2][9][9];

/** The base of each footage's drawbar trim. */
extern const float drawbarTrimBases[9];
