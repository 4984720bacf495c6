#pragma once

#include <array>

/** How many samples each effect stage of the chain ran and how many it was left out:
    switched off, or resting where running it would change nothing. Counted on the audio
    thread; the benchmarks read it between blocks to say which stages ran. */
struct StageActivity
{
    enum Stage { ringModulator, overdrive, stereoDelay, springReverb, rotarySpeaker, limiter, digitalReverb, equalizer, numStages };

    std::array<long long, numStages> ran {}, skipped {};

    void count (Stage s, bool runs, int samples) noexcept
    {
        (runs ? ran : skipped)[(size_t) s] += samples;
    }

    void clear() noexcept
    {
        ran = {};
        skipped = {};
    }

    static const char* name (int s) noexcept
    {
        static constexpr const char* names[numStages] { "ring modulator", "overdrive", "delay", "spring reverb",
                                                        "rotary", "limiter", "digital reverb", "equaliser" };
        return s >= 0 && s < numStages ? names[s] : "";
    }
};
