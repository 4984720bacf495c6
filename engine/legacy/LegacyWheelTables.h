#pragma once

#include "engine/legacy/LegacyWheelData.h"

#include <memory>

class LegacyRandom;

/** The legacy engine's 91 tonewheel wave tables and its loop of leakage and mains hum.

    Each wheel's table holds eight periods (a whole number of cycles) with the wheel's
    harmonics, random dirt, crosstalk from a partner wheel and the drive shaft's
    modulation baked in, so that a sounding contact costs one table read. All storage is
    allocated once, at construction; `build` rewrites it in place.

    The tables lie one after the other in a single block, each with room for the longest
    table its wheel needs at the construction's rate for any tuning down to
    lowestSizedTuning, plus one silent slot after it. A lower tuning clamps the table
    length to that room. */
class LegacyWheelTables
{
public:
    /** The longest table any wheel may have, whatever its room. */
    static constexpr int tableSize = 65536;
    static constexpr int numNotes = 128;
    /** The lowest A4 in Hz whose tables fit the room reserved at construction. */
    static constexpr float lowestSizedTuning = 400.0f;

    explicit LegacyWheelTables (float sampleRate);

    /** Recomputes the note frequencies, every wheel table and the leakage loop for the
        frequency of A4 in Hz, restarting every read position at 0. */
    void build (float tuning, LegacyRandom& random);

    /** Advances every wheel by one sample. */
    void advanceWheels() noexcept
    {
        for (int w = 1; w < legacyNumWheels; ++w)
            if (++wheelPosition[w] >= wheelLength[w])
                wheelPosition[w] = 0;
    }

    /** Advances the leakage loop by one sample; true when it has just wrapped to 0. */
    bool advanceLeakage() noexcept
    {
        if (++leakagePosition >= leakageLength)
        {
            leakagePosition = 0;
            return true;
        }
        return false;
    }

    float wheel (int w) const noexcept { return tables[tableStart[w] + (size_t) wheelPosition[w]]; }
    float leakageSample() const noexcept { return leakage[(size_t) leakagePosition]; }

    const float* table (int w) const noexcept { return tables.get() + tableStart[w]; }
    const float* leakageBuffer() const noexcept { return leakage.get(); }

    /** Floats reserved for wheel w's table, its silent slot included. */
    int capacity (int w) const noexcept { return tableRoom[w]; }
    /** Floats of the wheel tables and the leakage loop together. */
    size_t allocatedFloats() const noexcept { return totalTableFloats + (size_t) leakageCapacity; }

    float noteFrequency[numNotes] {};
    int wheelLength[legacyNumWheels] {};
    int wheelPosition[legacyNumWheels] {};
    float wheelFrequency[legacyNumWheels] {};
    int leakageLength = 0;
    int leakagePosition = 0;

private:
    float* writableTable (int w) noexcept { return tables.get() + tableStart[w]; }
    void buildNoteFrequencies (float tuning);
    void buildPeriods (const int* room);
    void buildWaves (LegacyRandom& random);
    void applyCrosstalkAndShafts (LegacyRandom& random, int* readPositions);
    void buildLeakage (int* readPositions);

    float sampleRate;
    float k0;
    int tableRoom[legacyNumWheels] {};
    size_t tableStart[legacyNumWheels] {};
    size_t totalTableFloats = 0;
    int leakageCapacity = 1;
    std::unique_ptr<float[]> tables;
    std::unique_ptr<float[]> leakage;
};
