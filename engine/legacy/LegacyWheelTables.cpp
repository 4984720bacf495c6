/*
 * Builds the legacy engine's tonewheel wave tables and leakage loop into two flat float blocks.
 * The constructor sizes each wheel's slice for the lowest sized tuning, then clears the
 * frequencies and lengths; nothing is allocated until the first build. build runs in a fixed
 * order: note frequencies, then periods and table lengths, then raw waves, then crosstalk and
 * shaft modulation written over those waves, and last the leakage loop. The crosstalk and leakage
 * passes share one array of per-wheel read positions, so leakage carries on reading each wheel
 * where crosstalk stopped.
 */
#include "engine/legacy/LegacyWheelTables.h"

#include "engine/legacy/LegacyRandom.h"

#include <algorithm>
#include <cmath>

// k0 is the phase step in radians per sample of a 1 Hz sine, so i * k0 * f is the phase of an f Hz
// sine at sample i.
LegacyWheelTables::LegacyWheelTables (float rate)
    : sampleRate (rate),
      k0 (6.2831855f / rate)
{
    // The lengths at the lowest sized tuning are the longest any tuning above it needs
    // (a higher pitch has shorter periods). Wheel 0, the silent slot, needs one float.
    int longest[legacyNumWheels];
    std::fill (std::begin (longest), std::end (longest), tableSize);
    buildNoteFrequencies (lowestSizedTuning);
    buildPeriods (longest);

    for (int w = 0; w < legacyNumWheels; ++w)
    {
        // The room is the table length plus the silent slot, so wheel 0 takes a single float and
        // each later slice starts right after the previous one.
        tableRoom[w] = (w == 0 ? 0 : wheelLength[w]) + 1;
        tableStart[w] = totalTableFloats;
        totalTableFloats += (size_t) tableRoom[w];
    }

    // Room for 46 periods of 60 Hz: at 44100 Hz that is 735 * 46 = 33810 floats.
    leakageCapacity = std::max (1, (int) (sampleRate / 60.0f) * 46);

    // The room is sized here, for the lowest tuning, and taken at the first build: an
    // engine that is never chosen never holds its tables.
    std::fill (std::begin (wheelLength), std::end (wheelLength), 0);
    std::fill (std::begin (wheelFrequency), std::end (wheelFrequency), 0.0f);
    std::fill (std::begin (noteFrequency), std::end (noteFrequency), 0.0f);
}

void LegacyWheelTables::build (float tuning, LegacyRandom& random)
{
    // Allocation happens only on the first build; later builds reuse the same blocks, which are
    // sized for any tuning down to lowestSizedTuning.
    if (tables == nullptr)
    {
        tables = std::make_unique<float[]> (totalTableFloats);
        leakage = std::make_unique<float[]> ((size_t) leakageCapacity);
    }

    buildNoteFrequencies (tuning);

    int room[legacyNumWheels];
    for (int w = 0; w < legacyNumWheels; ++w)
        room[w] = std::max (1, tableRoom[w] - 1);   // the last slot stays silent
    buildPeriods (room);
    buildWaves (random);

    // Every wheel starts reading at 0 for the crosstalk pass, and leakage continues from these
    // positions.
    int readPositions[legacyNumWheels] {};
    applyCrosstalkAndShafts (random, readPositions);
    buildLeakage (readPositions);
}

void LegacyWheelTables::buildNoteFrequencies (float tuning)
{
    const double r = 1.059463094359;
    // r is a twelfth root of two, and tuning / 64 raised three semitones is note 0. After 69 more
    // steps noteFrequency[69] equals tuning; at 440 Hz, note 0 is about 8.18 Hz.
    double x = (double) tuning * 0.015625 * r * r * r;

    for (int n = 0; n < numNotes; ++n)
    {
        noteFrequency[n] = (float) x;
        x *= r;
    }
}

void LegacyWheelTables::buildPeriods (const int* room)
{
    std::fill (std::begin (wheelLength), std::end (wheelLength), 0);
    std::fill (std::begin (wheelPosition), std::end (wheelPosition), 0);
    std::fill (std::begin (wheelFrequency), std::end (wheelFrequency), 0.0f);

    int period[legacyNumWheels] {};

    for (int s = 0; s < 12; ++s)
    {
        // Gives the period of note 24 + s in whole samples, truncated: at 44100 Hz and A4 = 440,
        // note 24 is about 32.70 Hz and base is 1348.
        const int base = (int) (6.2831855f / (k0 * noteFrequency[24 + s]));

        for (int o = 0; o < 7; ++o)
        {
            const int w = 12 * o + s + 1;
            // Every octave keeps the lowest octave's period, so its table holds 2^o times as many
            // whole cycles. The frequency is the truncated period's pitch times 2^o, so wheel 1
            // plays 44100 / 1348 = 32.72 Hz.
            period[w] = base;
            wheelFrequency[w] = (sampleRate / (float) base) * (float) (1 << o);
        }
    }

    // The seven top wheels sit an octave above wheels 73..79, slightly detuned.
    const float detune[7] = { 1.003f, 1.003f, 1.008f, 1.008f, 1.012f, 1.012f, 0.993f };

    for (int j = 0; j < 7; ++j)
    {
        const int w = 85 + j;
        // The period is truncated after detuning, so the frequency computed from the integer
        // period again fits whole cycles into the table; 128 is one octave above the 64 of wheels
        // 73..79.
        period[w] = (int) ((float) period[73 + j] * detune[j]);
        wheelFrequency[w] = (sampleRate / (float) period[w]) * 128.0f;
    }

    // Eight periods per table, so that every table loops without a seam.
    for (int w = 1; w < legacyNumWheels; ++w)
        wheelLength[w] = std::clamp (8 * period[w], 1, std::min (room[w], tableSize));
}

void LegacyWheelTables::buildWaves (LegacyRandom& random)
{
    // Zeroing the whole block leaves wheel 0 and every silent slot at 0, since the loop below
    // writes only wheelLength[w] floats of each wheel.
    std::fill (tables.get(), tables.get() + totalTableFloats, 0.0f);

    const auto F = [this] (int n) { return wheelFrequency[n]; };
    float level = 0.5f;

    // level climbs by 0.2 / 65 per wheel to about 0.697 at wheel 64 and holds at wheel 65. It then
    // falls by 0.2 / 26 per wheel, back to about 0.497 at wheel 91.
    for (int w = 1; w < legacyNumWheels; ++w)
    {
        if (w < 65)
            level += 0.2f / 65.0f;
        else if (w > 65)
            level -= 0.2f / 26.0f;

        // One dirt amount is drawn per wheel before its samples, so the draws follow wheel order.
        const float dirt = random.drawUniform (0.0f, 1.0f) * 0.0025f;
        float* out = writableTable (w);

        for (int i = 0; i < wheelLength[w]; ++i)
        {
            // Every partial index used below stays within 1..91, so F never reads the silent slot
            // 0.
            const float phase = (float) i * k0;
            const auto S = [phase] (float f) { return std::sin (f * phase); };

            float T = S (F (w));
            if (w <= 12)
                T = std::tanh (S (F (w))) * 1.6f;
            // Wheels above 73 lose 0.01667 per step, down to 0.70 at wheel 91.
            if (w > 73)
                T = T * (1.0f - (float) (w - 73) * 0.01667f);

            if (w <= 24)
                T += 0.01f * S (F (w + 24));

            if (w >= 13 && w <= 31)
                T += 0.02f * S (F (w - 12));
            else if (w >= 49 && w <= 73)
                T += 0.01f * S (F (w - 12));

            if (w <= 36)
                T += 0.05f * S (F (w + 12));
            if (w >= 36 && w <= 53)
                T += 0.03f * S (F (w + 12));
            if (w >= 54 && w <= 79)
                T += 0.02f * S (F (w + 12));

            if (w > 70)
                T += 0.02f * std::sin (2.0f * phase * F (w));

            if (w == 35)
                T += 0.035f * std::tanh (S (F (11)));
            else if (w == 36)
                T += 0.054f * std::tanh (S (F (12)));
            else if (w == 37)
                T += 0.043f * std::tanh (S (F (13)));
            else if (w >= 62 && w <= 66)
                T += 0.014f * S (F (w - 7));
            else if (w >= 77 && w <= 90)
            {
                T += 0.01f * S (F (w - 1));
                // Uses T as it stands after the line above, so each product term depends on the
                // order of these four lines.
                T += 0.016f * S (F (w - 1)) * T;
                T += 0.01f * S (F (w + 1));
                T += 0.016f * S (F (w + 1)) * T;
            }
            else if (w == 91)
            {
                T += 0.01f * S (F (90));
                T += 0.016f * S (F (90)) * T;
            }

            T = T * level;

            if (w > 12)
            {
                if (w < 51)
                {
                    T += 0.0025f * std::tanh (S (F (w - 12)));
                    T += 0.5f * dirt * S (F (12));
                }
                if (w < 33)
                    T += 0.5f * dirt * S (F (w + 48));
            }

            if (w >= 37 && w <= 79)
            {
                T += 0.0025f * 2.5f * S (F (w - 36));
                T += 1.5f * dirt * S (F (w - 26));
                T += dirt * S (F (11));
            }

            if (w > 70)
                T += 0.0025f * S (F (w - 48));

            T += 0.2f * dirt * std::tanh (3.0f * S (F (12)));

            out[i] = T * 0.115f;
        }
    }
}

void LegacyWheelTables::applyCrosstalkAndShafts (LegacyRandom& random, int* p)
{
    for (int w = 1; w < legacyNumWheels; ++w)
    {
        // Up to 0.00075 of the source's sample is added on top of the amplitude modulation by the
        // same sample.
        const float amount = random.drawUniform (0.0f, 1.0f) * 0.0025f * 0.3f;
        const int s = crosstalkSource[w];
        // The shaft index repeats every twelve wheels, and the top wheels shift it by five: wheel
        // 85 uses shaft 6 and wheel 91 gets 12.
        const int g = (w % 12) + (w > 84 ? 5 : 0);

        // Wheel 91's shaft index lies one past the table: its shaft modulation vanishes.
        const float ratio = g < 12 ? gearRatios[g] : 0.0f;
        const bool modulated = g < 12;

        // A wheel whose source is 0 reads wheel 0's single silent float. Length 0 sends the
        // position back to 0 on every step, so q is 0 and only the shaft modulation changes the
        // table.
        const float* source = table (s);
        float* out = writableTable (w);

        for (int i = 0; i < wheelLength[w]; ++i)
        {
            // The source's position carries on across every wheel that shares that source, and on
            // into buildLeakage.
            if (++p[s] >= wheelLength[s])
                p[s] = 0;

            const float q = source[p[s]];
            float T = out[i];
            T = T * (q * 0.015f + 1.0f);
            T += amount * q;

            if (modulated)
                T = T * (std::sin (((float) i * k0) * ratio * 170.0f) * 0.015f + 1.0f);

            out[i] = T;
        }
    }
}

void LegacyWheelTables::buildLeakage (int* p)
{
    const int humPeriod = (int) (sampleRate / 60.0f);
    // Uses the same count as leakageCapacity at this rate, so the clamp only guards the minimum of
    // 1.
    leakageLength = std::clamp (humPeriod * 46, 1, leakageCapacity);
    leakagePosition = 0;
    std::fill (leakage.get(), leakage.get() + (size_t) leakageCapacity, 0.0f);

    // hum is adjusted to a whole-sample period: at 44100 Hz humPeriod is 735 and hum exactly 60,
    // and at 22050 Hz 367 samples give about 60.08 Hz. t therefore repeats every humPeriod
    // samples, and the loop holds 46 whole cycles.
    const float hum = sampleRate / (float) humPeriod;

    const auto next = [this, p] (int w)
    {
        if (++p[w] >= wheelLength[w])
            p[w] = 0;
        return table (w)[p[w]];
    };

    for (int j = 0; j < leakageLength; ++j)
    {
        float x = 0.0f;

        // Wheels 85..90 fall in both loops, so their read positions advance twice per leakage
        // sample.
        for (int w = 85; w <= 91; ++w)
            x += 0.05f * next (w);

        for (int w = 12; w <= 90; ++w)
            x += 0.03f * next (w);

        const float t = (float) j * k0 * hum;
        x += 0.015f * std::tanh (10.0f * std::sin (2.0f * t)) + 0.0125f * std::tanh (10.0f * std::sin (t));

        leakage[(size_t) j] = x * 0.052f;
    }
}
