#pragma once

constexpr int legacyNumKeys = 61;
constexpr int legacyNumDrawbars = 9;

/** Level of each key contact: row = key 0..60, column = drawbar 16', 5-1/3', 8', 4',
    2-2/3', 2', 1-3/5', 1-1/3', 1'. */
extern const float keyLevelTable[legacyNumKeys][legacyNumDrawbars];
