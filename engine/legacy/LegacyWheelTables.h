#pragma once

#include "engine/legacy/LegacyWheelData.h"

#include <memory>

class LegacyRandom;

/** The legacy engine's 91 tonewheel wave tables and its loop of leakage and mains hum.

    Each wheel's table holds eight periods (a whole number of cycles) with the wheel's
    harmonics, random dirt, crosstalk from a partner wheel and the drive shaft's
    modulation baked in, so that a sounding contact costs one table read. All storage is
    allocated once, at construction; `build` rewrites it in place. */
class LegacyWheelTables
{
public:
    static constexpr int tableSize = 65536;
    static constexpr int leakageCapacity = 153600;
    static constexpr int numNotes = 128;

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

    float wheel (int w) const noexcept { return tables[(size_t) w * tableSize + (size_t) wheelPosition[w]]; }
    float leakageSample() const noexcept { return leakage[(size_t) leakagePosition]; }

    const float* table (int w) const noexcept { return tables.get() + (size_t) w * tableSize; }
    const float* leakageBuffer() const noexcept { return leakage.get(); }

    float noteFrequency[numNotes] {};
    int wheelLength[legacyNumWheels] {};
    int wheelPosition[legacyNumWheels] {};
    float wheelFrequency[legacyNumWheels] {};
    int leakageLength = 0;
    int leakagePosition = 0;

private:
    float* writableTable (int w) noexcept { return tables.get() + (size_t) w * tableSize; }
    void buildNoteFrequencies (float tuning);
    void buildPeriods();
    void buildWaves (LegacyRandom& random);
    void applyCrosstalkAndShafts (LegacyRandom& random, int* readPositions);
    void buildLeakage (int* readPositions);

    float sampleRate;
    float k0;
    std::unique_ptr<float[]> tables;
    std::unique_ptr<float[]> leakage;
};
