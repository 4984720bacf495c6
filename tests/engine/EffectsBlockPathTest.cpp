// Each effect's block path gives the samples of its per-sample path to the bit: two
// instances get the same input and the same settings at the same samples (at block
// starts, where the block path takes them), one runs process() sample by sample, the
// other processBlock() over blocks of changing sizes, some longer than the stages'
// internal chunks.

#include "engine/effects/DigitalReverb.h"
#include "engine/effects/Equalizer.h"
#include "engine/effects/ShelvingEq.h"
#include "engine/effects/StereoDelay.h"
#include "engine/effects/RotarySpeaker.h"
#include "engine/effects/SpringReverb.h"

#include <gtest/gtest.h>

#include <cmath>
#include <cstring>
#include <functional>
#include <memory>
#include <vector>

namespace
{
/** A chord of partials with a slow swell and a burst of loud clipping input. */
float testInput (int i, float rate)
{
    const float t = (float) i / rate;
    float x = 0.0f;
    for (float hz : { 110.0f, 261.6f, 329.6f, 392.0f, 1046.5f, 3520.0f })
        x += 0.12f * std::sin (6.2831855f * hz * t);
    x *= 0.6f + 0.4f * std::sin (6.2831855f * 0.7f * t);
    if (i % 20000 > 19000)
        x *= 8.0f;
    return x;
}

/** A mono stage seen as a stereo one: the left channel through it, the right kept. */
struct MonoShelvingEq
{
    explicit MonoShelvingEq (float rate) : eq (rate) {}
    void process (float& left, float&) noexcept { left = eq.process (left); }
    void processBlock (float* left, float*, int n) noexcept { eq.processBlock (left, n); }
    ShelvingEq eq;
};

template <typename Stage>
struct Case
{
    const char* name;
    /** The settings at a block start (block index b). */
    std::function<void (Stage&, int)> change;
};

/** Block sizes, changing; some longer than the stages' internal chunks. */
const std::vector<int> mostlyLongBlocks { 64, 1, 17, 64, 200, 3, 512, 64, 33, 128 };

/** Blocks as a host that changes its block size may call: mixed sizes, some so short that
    the signal chain runs them through the per-sample path (below 4 samples), then long
    stretches of only such blocks (3,000 samples, longer than half of the room reverb's
    loop lines) and of only longer ones. */
const std::vector<int> shortAndLongBlocks = []
{
    std::vector<int> sizes { 2, 5, 3, 64, 1, 9, 2, 17, 3, 4 };
    sizes.insert (sizes.end(), 1500, 2);
    sizes.insert (sizes.end(), 100, 30);
    return sizes;
}();

/** With fewBySample, the second instance also takes blocks below 4 samples sample by
    sample, as the signal chain does: both paths then take turns on one state. */
template <typename Stage>
void expectBlockPathMatchesSamplePath (const Case<Stage>& c, float rate,
                                       const std::vector<int>& sizes = mostlyLongBlocks, bool fewBySample = false)
{
    auto bySample = std::make_unique<Stage> (rate);
    auto byBlock = std::make_unique<Stage> (rate);

    const int total = (int) (rate * 1.5f);

    int start = 0;
    for (int b = 0; start < total; ++b)
    {
        const int n = std::min (sizes[(size_t) b % sizes.size()], total - start);
        c.change (*bySample, b);
        c.change (*byBlock, b);

        std::vector<float> l1 ((size_t) n), r1 ((size_t) n);
        for (int i = 0; i < n; ++i)
        {
            l1[(size_t) i] = testInput (start + i, rate);
            r1[(size_t) i] = 0.5f * testInput (start + i + 7, rate);
        }
        auto l2 = l1, r2 = r1;

        for (int i = 0; i < n; ++i)
            bySample->process (l1[(size_t) i], r1[(size_t) i]);
        if (fewBySample && n < 4)
            for (int i = 0; i < n; ++i)
                byBlock->process (l2[(size_t) i], r2[(size_t) i]);
        else
            byBlock->processBlock (l2.data(), r2.data(), n);

        for (int i = 0; i < n; ++i)
        {
            // Bit patterns: equal numbers, and the same NaN if one ever appears.
            ASSERT_EQ (std::memcmp (&l1[(size_t) i], &l2[(size_t) i], sizeof (float)), 0)
                << c.name << " at " << rate << " Hz, left sample " << start + i << ": " << l1[(size_t) i] << " vs " << l2[(size_t) i];
            ASSERT_EQ (std::memcmp (&r1[(size_t) i], &r2[(size_t) i], sizeof (float)), 0)
                << c.name << " at " << rate << " Hz, right sample " << start + i << ": " << r1[(size_t) i] << " vs " << r2[(size_t) i];
        }

        start += n;
    }
}

template <typename Stage>
void runCases (const std::vector<Case<Stage>>& cases)
{
    for (float rate : { 44100.0f, 48000.0f, 96000.0f })
        for (const auto& c : cases)
            expectBlockPathMatchesSamplePath (c, rate);
}

/** The cases at 44.1 kHz with both paths taking turns on one instance. */
template <typename Stage>
void runCasesWithPathsTakingTurns (const std::vector<Case<Stage>>& cases)
{
    for (const auto& c : cases)
        expectBlockPathMatchesSamplePath (c, 44100.0f, shortAndLongBlocks, true);
}
} // namespace

TEST (EffectsBlockPath, SpringReverbBlocksMatchSamples)
{
    runCases<SpringReverb> ({
        { "defaults", [] (SpringReverb&, int) {} },
        { "settings moving", [] (SpringReverb& s, int b)
          {
              if (b == 0) s.setLevel (0.8f);
              if (b == 40) { s.setDecay (1.0f); s.setDamp (0.1f); }
              if (b == 90) { s.setTimbre (0.9f); s.setLevel (1.0f); }
              if (b == 150) { s.setDecay (0.0f); s.setDamp (1.0f); s.setTimbre (0.0f); }
          } },
    });
}

TEST (EffectsBlockPath, RotarySpeakerBlocksMatchSamples)
{
    runCases<RotarySpeaker> ({
        { "defaults", [] (RotarySpeaker&, int) {} },
        { "every setting moving", [] (RotarySpeaker& s, int b)
          {
              if (b == 0) { s.setWindNoiseLevel (0.05f); s.setMotorNoiseLevel (0.04f); s.setTubeFeedback (0.3f); }
              if (b == 10) s.setSpeed (2);
              if (b == 30) { s.setHornEq (0.9f); s.setMicAngle (0.7f); s.setMicDistance (0.2f); s.setBalance (0.3f); }
              if (b == 50) { s.setDoppler (0.2f); s.setMiddleReflections (1.5f); s.setAmbience (0.03f); s.setCabinet (0.15f); }
              if (b == 70) { s.setHornFastSpeed (7.5f); s.setDrumRampUp (1.0f); s.setDryLeak (0.3f); s.setBassPort (1.0f); }
              if (b == 90) { s.setMemphis (true); s.setSpeed (0); }
              if (b == 110) { s.setStopPosition (0.4f); s.setTubeFeedback (0.0f); s.setWindNoiseLevel (0.0f); }
              if (b == 140) { s.setFrontStop (false); s.setMemphis (false); s.setSpeed (1); }
              if (b == 160) { s.setSpeed (0); s.setHornRampDown (0.2f); }
          } },
    });
}

// At low rates the horn line and the drum ring are shorter than the four samples the
// block path counts their slots in at a time (1 kHz: 3 and 2 slots, 2 kHz: 7 and 5).
TEST (EffectsBlockPath, RotarySpeakerBlocksMatchSamplesWithShortLines)
{
    const Case<RotarySpeaker> fast { "fast", [] (RotarySpeaker& s, int b) { if (b == 0) s.setSpeed (2); } };

    for (float rate : { 1000.0f, 2000.0f, 3000.0f })
    {
        ASSERT_LT (RotarySpeaker (rate).getHornDelayLength(), 11);
        expectBlockPathMatchesSamplePath (fast, rate);
    }
}

TEST (EffectsBlockPath, DigitalReverbBlocksMatchSamples)
{
    runCases<DigitalReverb> ({
        { "defaults", [] (DigitalReverb& r, int b) { if (b == 0) r.setLevel (0.5f); } },
        { "every setting moving", [] (DigitalReverb& r, int b)
          {
              if (b == 0) { r.setLevel (0.8f); r.setDecay (0.9f); }
              if (b == 20) { r.setRoomSize (0.1f); r.setPreDelay (0.0f); }
              if (b == 45) { r.setDamping (0.9f); r.setDiffusion (1.0f); r.setHighPassCoefficient (0.2f); }
              if (b == 80) { r.setRoomSize (1.0f); r.setPreDelay (1.0f); r.setLowPassCoefficient (0.3f); }
              if (b == 120) { r.setDecay (0.3f); r.setDamping (0.0f); r.setDiffusion (0.0f); }
          } },
    });
}

// What one path leaves in the state (ring positions, the rotors, the copy of a loop line's
// first slot that the room reverb's block path reads past the line's end) is what the
// other takes up.
TEST (EffectsBlockPath, PathsTakingTurnsMatchSamples)
{
    runCasesWithPathsTakingTurns<RotarySpeaker> ({
        { "fast with noises", [] (RotarySpeaker& s, int b)
          {
              if (b == 0) { s.setSpeed (2); s.setWindNoiseLevel (0.05f); s.setMotorNoiseLevel (0.04f); s.setAmbience (0.03f); }
              if (b == 2000) { s.setSpeed (0); s.setTubeFeedback (0.5f); }
          } },
    });

    runCasesWithPathsTakingTurns<DigitalReverb> ({
        { "loud and long", [] (DigitalReverb& r, int b)
          {
              if (b == 0) { r.setLevel (1.0f); r.setDecay (0.92f); r.setDamping (0.1f); }
              if (b == 2500) r.setRoomSize (0.2f);
          } },
    });
}

TEST (EffectsBlockPath, EqualizerDelayAndToneBlocksMatchSamples)
{
    runCases<Equalizer> ({
        { "settings moving", [] (Equalizer& e, int b)
          {
              if (b == 0) { e.setBass (0.8f); e.setTreble (0.3f); }
              if (b == 40) { e.setMiddle (1.0f); e.setMiddleFrequency (0.6f); e.setVolume (0.9f); }
              if (b == 100) { e.setBass (0.0f); e.setTreble (1.0f); e.setVolume (0.2f); }
          } },
    });

    runCases<StereoDelay> ({
        { "settings moving", [] (StereoDelay& d, int b)
          {
              if (b == 0) { d.setLevel (0.6f); d.setTime (0.1f); d.setFeedback (0.5f); d.setStereoWidth (0.5f); }
              if (b == 50) { d.setTime (0.45f); d.setStereoWidth (1.0f); }
              if (b == 120) { d.setTime (0.0f); d.setFeedback (0.9f); d.setLevel (0.1f); d.setStereoWidth (0.0f); }
          } },
    });

    runCases<MonoShelvingEq> ({
        { "settings moving", [] (MonoShelvingEq& s, int b)
          {
              if (b == 0) { s.eq.setGain (1.0f); s.eq.setBass (0.7f); s.eq.setTreble (0.4f); }
              if (b == 60) { s.eq.setGain (0.4f); s.eq.setBass (0.0f); s.eq.setTreble (1.0f); }
          } },
    });
}
