/*
 * Seeds the Mersenne Twister once from std::random_device, then maps each 32-bit output linearly
 * onto a..b.
 */
#include "engine/legacy/LegacyRandom.h"

LegacyRandom::LegacyRandom()
{
    std::random_device device;
    generator.seed (device());
}

float LegacyRandom::drawUniform (float a, float b) noexcept
{
    const auto u = static_cast<std::uint32_t> (generator());
    return a + (b - a) * (static_cast<float> (u) / 4294967296.0f);
}
