/*
 * Stores the rate and zeroes all three bands and four gains.
 */
#include "engine/dsp/BandSplitter.h"

void BandSplitter::create (float rate) noexcept
{
    sampleRate = rate;
    bands = {};
    gains = {};
}
