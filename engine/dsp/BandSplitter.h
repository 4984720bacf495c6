#pragma once

#include "engine/dsp/OnePoleLowpass.h"

#include <cstddef>
#include <array>

/** State of a three-band tone stage: three one-pole lowpass coefficient sets that
    split the signal, and four band gains.
*/
class BandSplitter
{
public:
    BandSplitter() = default;

    /** Stores the sample rate; every coefficient, state and gain is zero. */
    void create (float sampleRate) noexcept;

    void setBand1 (float hz) noexcept { bands[0].create (hz, sampleRate); }
    void setBand2 (float hz) noexcept { bands[1].create (hz, sampleRate); }
    void setBand3 (float hz) noexcept { bands[2].create (hz, sampleRate); }

    void setGain1 (float g) noexcept { gains[0] = g; }
    void setGain2 (float g) noexcept { gains[1] = g; }
    void setGain3 (float g) noexcept { gains[2] = g; }
    void setGain4 (float g) noexcept { gains[3] = g; }

    OnePoleLowpass& getBand (int index) noexcept { return bands[(std::size_t) index]; }
    const OnePoleLowpass& getBand (int index) const noexcept { return bands[(std::size_t) index]; }
    float getGain (int index) const noexcept { return gains[(std::size_t) index]; }
    float getSampleRate() const noexcept { return sampleRate; }

private:
    float sampleRate = 44100.0f;
    std::array<OnePoleLowpass, 3> bands {};
    std::array<float, 4> gains {};
};
