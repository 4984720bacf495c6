#pragma once

#include "engine/dsp/RandomInt15.h"
#include "engine/tonewheel/GeneratorModel.h"
#include "engine/tonewheel/WheelTableSet.h"

#include <array>
#include <memory>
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

    /** Lengths, frequencies and raw (and complex low-wheel) waveforms of wheels 1..91.
        The waveforms but for each wheel's small random offset depend only on the sample
        rate and the note frequencies: builders of the same two share them, computed
        once in the process and read-only; the offsets are the builder's own draws. */
    void buildWheelTables();

    /** Sixteen periods of 50 Hz mains hum with a little filtered noise. Always computed
        from the same starting noise state, so equal settings give equal tables (shared
        by the builders of the process like the waveforms).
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
    int getWheelLength (int wheel) const noexcept { return wheels->length[(std::size_t) wheel]; }
    float getWheelFrequency (int wheel) const noexcept { return wheels->frequency[(std::size_t) wheel]; }
    /** The raw waveform of a wheel, its offset included. */
    std::vector<float> getRawTable (int wheel) const;
    const std::vector<float>& getComplexTable (int wheel) const noexcept { return wheels->complex[(std::size_t) wheel]; }
    const std::vector<float>& getHumTable() const noexcept { return *humTable; }
    int getHumLength() const noexcept { return (int) humTable->size(); }

    /** Running gain of wheel w under generator shape s (0 = none, 1..3 boost, 4..6 cut). */
    static float shapeGain (int shapeIndex, int wheel) noexcept;

private:
    float sampleRate;
    RandomInt15 random { 0x5eed1u };

    std::array<float, 128> noteFrequency {};

    /** What buildWheelTables computes for a rate and tuning. */
    struct Wheels
    {
        std::array<int, numSlots> length {};
        std::array<float, numSlots> frequency {};
        /** The raw waveforms without the offsets. */
        std::array<std::vector<float>, numSlots> shape;
        std::array<std::vector<float>, 13> complex;
    };
    /** The wheels for these inputs, computed here or found among those other builders
        of the process hold. */
    static std::shared_ptr<const Wheels> findOrCompute (float sampleRate, const std::array<float, 128>& noteFrequency);
    static std::shared_ptr<const Wheels> compute (float sampleRate, const std::array<float, 128>& noteFrequency);
    static std::shared_ptr<const std::vector<float>> computeHumTable (float sampleRate, float noiseCoefficient);
    std::shared_ptr<const Wheels> wheels;
    /** The offset of each wheel's raw waveform (wheels 13..91), drawn at each build. */
    std::array<float, numSlots> offset {};

    std::shared_ptr<const std::vector<float>> humTable;
};
