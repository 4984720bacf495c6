#pragma once

#include "engine/dsp/EnvelopeFollower.h"

#include <atomic>

/** Feed-forward peak limiter on the stereo pair. Below the threshold it is a plain gain
    of input x output gain; above it the gain falls so that the envelope of the output
    stays at threshold x output gain. The louder ratios limit at a lower threshold.

    All of it runs on the audio thread, the setters called by the signal chain between
    spans; only the level, which the display refresh reads, is atomic. */
class Limiter
{
public:
    explicit Limiter (float sampleRate);

    void process (float& left, float& right) noexcept;

    /** Attack in ms ("sld_LimiterAttack": 249 x + 1). */
    void setAttack (float ms);

    /** Release in ms ("sld_LimiterRelease": 995 x + 5). */
    void setRelease (float ms);

    /** Input gain ("sld_LimiterInput": 2 x). */
    void setInputGain (float gain);

    /** Output gain ("sld_LimiterOutput": 4 x). */
    void setOutputGain (float gain);

    /** A threshold that is not above 0 is stored as 1.0. */
    void setThreshold (float threshold);

    /** Threshold of a ratio index of "cmb_LimiterRatio": 1/2, 1/4, 1/8, 1/12 for
        "2:1", "4:1", "8:1", "12:1". The control's range reaches 4, which the list does
        not cover: from 3 upward it is the strongest, 1/12. */
    static float thresholdForRatio (int ratioIndex) noexcept;

    /** 1 - level: what the limiter meter shows. Keeps its last value while the limiter
        is not processed. */
    float getReduction() const noexcept { return 1.0f - level.load (std::memory_order_relaxed); }

    float getLevel() const noexcept       { return level.load (std::memory_order_relaxed); }
    float getThreshold() const noexcept   { return threshold; }
    float getAttackMs() const noexcept    { return attackMs; }
    float getReleaseMs() const noexcept   { return releaseMs; }

private:
    float sampleRate;
    EnvelopeFollower envelope;
    float inputGain { 1.0f };
    float outputGain { 1.0f };
    float threshold { 0.25f };
    std::atomic<float> level { 0.0f };
    float attackMs { 50.0f };
    float releaseMs { 1000.0f };
    float appliedAttackMs = 0.0f, appliedReleaseMs = 0.0f;
};
