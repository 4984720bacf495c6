#pragma once

#include <cstdint>
#include <random>

/** The legacy engine's source of uniform random values.

    One 32-bit Mersenne Twister, seeded once from the system's non-deterministic random
    device, so that no two engines (and no two runs) draw the same values. Drawing costs
    a few nanoseconds and never allocates, so it is safe on the audio thread. Each
    instance belongs to one thread. */
class LegacyRandom
{
public:
    LegacyRandom();

    /** a + (b - a) * u / 2^32 in single precision, u the generator's next 32-bit output;
        the result may equal b through rounding. */
    float drawUniform (float a, float b) noexcept;

private:
    std::mt19937 generator;
};
