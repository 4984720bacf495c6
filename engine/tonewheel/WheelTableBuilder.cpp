#include "engine/tonewheel/WheelTableBuilder.h"

#include "engine/dsp/ResonantLowpass.h"

#include <algorithm>
#include <cmath>

namespace
{
    constexpr float twoPi = 6.2831855f;
    constexpr double semitone = 1.059463094359;
    constexpr double initialChaos = 19.19191919191919;

    struct Shape { float below; int switchWheel; float from; };

    constexpr Shape shapes[7] = {
        { 0.0f, 92, 0.0f },
        { 0.02f, 25, -0.0075f },
        { 0.009f, 52, -0.0128f },
        { 0.006f, 72, -0.0263f },
        { -0.02f, 25, 0.0075f },
        { -0.009f, 52, 0.0128f },
        { -0.006f, 72, 0.0263f },
    };

    const Shape& shapeFor (int index) noexcept
    {
        return shapes[(index >= 1 && index <= 6) ? index : 0];
    }
}

WheelTableBuilder::WheelTableBuilder (float rate) : sampleRate (rate)
{
}

void WheelTableBuilder::buildWheelFrequencies (float a4Hz) noexcept
{
    double accumulator = (double) a4Hz * 0.015625 * semitone * semitone * semitone;

    for (auto& f : noteFrequency)
    {
        f = (float) accumulator;
        accumulator *= semitone;
    }
}

int WheelTableBuilder::longestTableFor (float rate, float a4Hz) noexcept
{
    // Wheel 1 is MIDI note 24, 45 semitones below A4: it has the longest table.
    const double f = (double) a4Hz * 0.015625 * std::pow (semitone, 3.0);
    if (! (f > 0.0))
        return maxTableLength + 1;
    const double len = (double) rate / f;
    return len > (double) maxTableLength ? maxTableLength + 1 : (int) len;
}

void WheelTableBuilder::buildWheelTables()
{
    for (int w = 1; w <= 12; ++w)
    {
        const int len = std::max (1, (int) (sampleRate / noteFrequency[(std::size_t) (23 + w)]));
        const float f = sampleRate / (float) len;

        for (int octave = 0; octave < 7; ++octave)
        {
            wheelLength[(std::size_t) (w + 12 * octave)] = len;
            wheelFrequency[(std::size_t) (w + 12 * octave)] = f * (float) (1 << octave);
        }
    }

    // The top seven wheels hold 128 cycles in a slightly shorter table: about 0.2 % sharp.
    for (int w = 85; w <= 91; ++w)
    {
        const int len = std::max (1, (int) ((float) wheelLength[(std::size_t) (w - 12)] * 0.998f));
        wheelLength[(std::size_t) w] = len;
        wheelFrequency[(std::size_t) w] = sampleRate / (float) len * 128.0f;
    }

    const float radiansPerSample = twoPi / sampleRate;

    for (int w = 1; w <= 91; ++w)
    {
        const int len = wheelLength[(std::size_t) w];
        const float f = wheelFrequency[(std::size_t) w];
        const float offset = (float) random.next() / 32768.0f * 0.0003f;

        auto& raw = rawWheelTable[(std::size_t) w];
        raw.assign ((std::size_t) len, 0.0f);

        if (w <= 12)
        {
            auto& complex = complexWheelTable[(std::size_t) w];
            complex.assign ((std::size_t) len, 0.0f);
            const float f2 = wheelFrequency[(std::size_t) (w + 12)];

            for (int j = 0; j < len; ++j)
            {
                const float t = f * (float) j * radiansPerSample;
                const float r = (std::sin (t) + 0.3f * std::sin (f2 * (float) j * twoPi / sampleRate)) * 0.005f;
                raw[(std::size_t) j] = r;
                complex[(std::size_t) j] = (std::tanh (2.0f * std::pow (std::sin (t) + 0.12f, 9.0f)) + r) * 0.5f * 0.005f;
            }
        }
        else if (w <= 60)
        {
            const float weight = 9000.0f / (float) (w * w * w);

            for (int j = 0; j < len; ++j)
            {
                const float t = f * (float) j * radiansPerSample;
                float s = 0.0f;

                for (int c = 2; c <= 11; ++c)
                {
                    const float term = std::sin ((float) c * t) / (float) (c * c * c * c);
                    s += (c % 2 != 0) ? term : -term;
                }

                raw[(std::size_t) j] = (std::sin (t) + weight * s) * 0.005f + offset;
            }
        }
        else
        {
            for (int j = 0; j < len; ++j)
                raw[(std::size_t) j] = std::sin (f * (float) j * radiansPerSample) * 0.005f + offset;
        }
    }
}

void WheelTableBuilder::buildHumTable (float noiseCoefficient)
{
    const int period = std::max (1, (int) (sampleRate / 50.0f));
    humLength = 16 * period;
    humTable.assign ((std::size_t) humLength, 0.0f);

    // A private copy of the noise generator and its filter, from their initial state:
    // the table must not depend on how long the engine has been playing.
    double chaos = initialChaos;
    ResonantLowpass noiseFilter;
    noiseFilter.setup (noiseCoefficient, 0.0f);

    for (int i = 0; i < humLength; ++i)
    {
        const double y = chaos * chaos;
        const double u = y - std::floor (y);
        chaos = u + 19.0;

        const float noise = noiseFilter.lowpassWithoutOffset (0.1f * (2.0f * (float) u - 1.0f));
        const float m = twoPi * (float) i / (float) period;
        humTable[(std::size_t) i] = 0.2f * std::tanh (3.0f * std::sin (2.0f * m))
                                  + 0.5f * std::tanh (6.0f * std::sin (m)) + noise;
    }
}

float WheelTableBuilder::shapeGain (int shapeIndex, int wheel) noexcept
{
    const auto& shape = shapeFor (shapeIndex);
    float g = 1.0f;

    for (int w = 1; w <= wheel; ++w)
        g += (w < shape.switchWheel) ? shape.below : shape.from;

    return g;
}

void WheelTableBuilder::fillSet (WheelTableSet& set, const GeneratorModel& model, int shapeIndex, bool complexWheels) const
{
    const auto& shape = shapeFor (shapeIndex);
    float g = 1.0f;

    set.wheelLength = wheelLength;
    set.restartPosition = {};

    for (int w = 1; w <= 91; ++w)
    {
        const auto slot = (std::size_t) w;
        const int len = wheelLength[slot];

        // Wheels 44..48 are wired in reverse phase and start a third into their table.
        const bool reversed = (w >= 44 && w <= 48);
        const float sign = reversed ? -1.0f : 1.0f;

        if (reversed)
            set.restartPosition[slot] = len / 3;
        else if (w >= 49)
            set.restartPosition[slot] = len / 2;

        g += (w < shape.switchWheel) ? shape.below : shape.from;
        const float gain = g * model.level[slot];

        auto& table = set.wheelTable[slot];
        table.resize ((std::size_t) (len + WheelTableSet::runOn));

        const bool useComplex = (w <= 12 && complexWheels);
        const auto& source = useComplex ? complexWheelTable[slot] : rawWheelTable[slot];
        const float factor = useComplex ? gain : gain * sign;

        for (int j = 0; j < len; ++j)
            table[(std::size_t) j] = factor * source[(std::size_t) j];
        for (int j = 0; j < WheelTableSet::runOn; ++j)
            table[(std::size_t) (len + j)] = table[(std::size_t) (j % len)];
    }

    set.humTable = humTable;
    set.humLength = humLength;
}
