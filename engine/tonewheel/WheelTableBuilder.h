#pragma once

#include "engine/dsp/RandomInt15.h"
#include "engine/tonewheel/GeneratorModel.h"
#include "engine/tonewheel/WheelTableSet.h"

#include <array>
#include <vector>

/** Computes the wheel tables of the tonewheel generator: the note frequencies for a
    tuning, the raw and complex waveform of every wheel, the hum table, and from them a
    playable WheelTableSet for a generator model, shape and wheel type.

    Runs on whichever thread changes the generator; never on the audio thread.
*/
class WheelTableBuilder
{
public:
    static constexpr int numSlots = 92;

    explicit WheelTableBuilder (float sampleRate);

    /** noteFrequency[n] for MIDI notes 0..127 at the given A4, by repeated semitone steps. */
    void buildWheelFrequencies (float a4Hz) noexcept;

    /** Lengths, frequencies and raw (and complex low-wheel) waveforms of wheels 1..91. */
    void buildWheelTables();

    /** Sixteen periods of 50 Hz mains hum with a little filtered noise. Always computed
        from the same starting noise state, so equal settings give equal tables.
    */
    void buildHumTable (float noiseCoefficient);

    /** Fills a set with the wheel lengths, the playable tables for the model, shape and
        wheel type, and the hum table.
    */
    void fillSet (WheelTableSet& set, const GeneratorModel& model, int shapeIndex, bool complexWheels) const;

    /** The longest wheel table the tuning would need; the generator refuses tunings whose
        tables would not fit maxTableLength.
    */
    static int longestTableFor (float sampleRate, float a4Hz) noexcept;
    static constexpr int maxTableLength = 76800;

    float getNoteFrequency (int note) const noexcept { return noteFrequency[(std::size_t) note]; }
    int getWheelLength (int wheel) const noexcept { return wheelLength[(std::size_t) wheel]; }
    float getWheelFrequency (int wheel) const noexcept { return wheelFrequency[(std::size_t) wheel]; }
    const std::vector<float>& getRawTable (int wheel) const noexcept { return rawWheelTable[(std::size_t) wheel]; }
    const std::vector<float>& getComplexTable (int wheel) const noexcept { return complexWheelTable[(std::size_t) wheel]; }
    const std::vector<float>& getHumTable() const noexcept { return humTable; }
    int getHumLength() const noexcept { return humLength; }

    /** Running gain of wheel w under generator shape s (0 = none, 1..3 boost, 4..6 cut). */
    static float shapeGain (int shapeIndex, int wheel) noexcept;

private:
    float sampleRate;
    RandomInt15 random { 0x5eed1u };

    std::array<float, 128> noteFrequency {};
    std::array<int, numSlots> wheelLength {};
    std::array<float, numSlots> wheelFrequency {};
    std::array<std::vector<float>, numSlots> rawWheelTable;
    std::array<std::vector<float>, 13> complexWheelTable;
    std::vector<float> humTable;
    int humLength = 0;
};
