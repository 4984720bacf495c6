// The spring reverb at level 0 settles after some seconds and then rests: its block path
// leaves most of the work out. Resting must change nothing: every sample, while resting
// and after the level rises again or a setting moves, is the one the per-sample path
// (which always runs in full) gives, to the bit.

#include "engine/effects/SpringReverb.h"
#include "support/CountedInstructions.h"

#include <gtest/gtest.h>

#include <cmath>
#include <cstring>
#include <functional>
#include <random>
#include <vector>

namespace
{
struct RestCase
{
    const char* name;
    float rate;
    float decay, damp, timbre;
    /** Settings given to both reverbs at a block start, at time t in seconds. */
    std::function<void (SpringReverb&, double)> change;
};

struct RestResult
{
    long long mismatchedSamples = 0;
    /** Blocks after which the two reverbs' states differed (looked at after rested
        blocks and after the first block that runs again). */
    int mismatchedStates = 0;
    double secondsRested = 0.0;
    bool restedBeforeChange = false, restedRightAfterChange = false;
};

/** Both paths over `seconds` of noise in blocks of random sizes up to `largestBlock`;
    the change comes at `changeAt` seconds. The states are compared after every
    `stateCheckEvery`-th block that rested; `sometimesBySample` sends every fiftieth block
    of the block path through the per-sample path. */
RestResult renderBothWays (const RestCase& c, double seconds, double changeAt, int largestBlock = 700,
                           int stateCheckEvery = 1, bool sometimesBySample = true)
{
    SpringReverb byBlock (c.rate), bySample (c.rate);
    for (auto* s : { &byBlock, &bySample })
    {
        s->setLevel (0.0f);
        s->setDecay (c.decay);
        s->setDamp (c.damp);
        s->setTimbre (c.timbre);
    }

    std::mt19937 random (42);
    std::uniform_real_distribution<float> noise (-1.0f, 1.0f);
    std::uniform_int_distribution<int> blockSize (1, largestBlock);
    std::vector<float> left (700), right (700), expectedLeft (700), expectedRight (700);

    RestResult result;
    double previousStart = -1.0;
    bool wasResting = false;
    int blocks = 0, restedBlocks = 0;
    const auto total = (long long) (seconds * c.rate);
    for (long long done = 0; done < total;)
    {
        const int n = blockSize (random);
        const double t = (double) done / c.rate;
        c.change (byBlock, t);
        c.change (bySample, t);

        for (int i = 0; i < n; ++i)
        {
            expectedLeft[(size_t) i] = left[(size_t) i] = noise (random);
            expectedRight[(size_t) i] = right[(size_t) i] = noise (random);
        }
        // Now and then the block path too goes sample by sample, as the chain does while
        // a switch waits for the output fader.
        if (++blocks % 50 == 7 && sometimesBySample)
            for (int i = 0; i < n; ++i)
                byBlock.process (left[(size_t) i], right[(size_t) i]);
        else
            byBlock.processBlock (left.data(), right.data(), n);
        for (int i = 0; i < n; ++i)
            bySample.process (expectedLeft[(size_t) i], expectedRight[(size_t) i]);

        for (int i = 0; i < n; ++i)
            if (std::memcmp (&left[(size_t) i], &expectedLeft[(size_t) i], sizeof (float)) != 0
                || std::memcmp (&right[(size_t) i], &expectedRight[(size_t) i], sizeof (float)) != 0)
                ++result.mismatchedSamples;

        // A rest must keep every state exactly where running would have taken it, even
        // the parts too small to reach the output through the final clip.
        const bool checkNow = ! byBlock.restedInLastBlock() || ++restedBlocks % stateCheckEvery == 0;
        if ((byBlock.restedInLastBlock() || wasResting) && checkNow)
            result.mismatchedStates += byBlock.hasSameStateAs (bySample) ? 0 : 1;
        wasResting = byBlock.restedInLastBlock();

        const bool firstAfterChange = t >= changeAt && previousStart < changeAt;
        previousStart = t;
        if (byBlock.restedInLastBlock())
        {
            result.secondsRested += n / (double) c.rate;
            result.restedBeforeChange = result.restedBeforeChange || t < changeAt;
            result.restedRightAfterChange = result.restedRightAfterChange || firstAfterChange;
        }
        done += n;
    }
    return result;
}
} // namespace

TEST (SpringReverbRest, RestingGivesTheSamplesOfTheFullReverbAndResumesExactly)
{
    // Each case rests at level 0 (factory settings settle in about 11 s), then something
    // moves at 20 s that must end the rest at once: the level for a moment, or a setting.
    const double changeAt = 20.0;
    const RestCase cases[] {
        { "factory settings, level up for a moment", 44100.0f, 0.5f, 0.5f, 0.5f, [=] (SpringReverb& s, double t)
          { s.setLevel (t >= changeAt && t < changeAt + 0.05 ? 0.4f : 0.0f); } },
        { "48 kHz, short decay, decay setting moves", 48000.0f, 0.0f, 0.8f, 0.2f, [=] (SpringReverb& s, double t)
          { if (t >= changeAt) s.setDecay (0.3f); } },
        { "long decay, timbre moves", 44100.0f, 0.8f, 0.2f, 1.0f, [=] (SpringReverb& s, double t)
          { if (t >= changeAt) s.setTimbre (0.9f); } },
    };

    for (const auto& c : cases)
    {
        const auto r = renderBothWays (c, 26.0, changeAt);
        EXPECT_EQ (r.mismatchedSamples, 0) << c.name;
        EXPECT_EQ (r.mismatchedStates, 0) << c.name;
        EXPECT_TRUE (r.restedBeforeChange) << c.name;
        EXPECT_GT (r.secondsRested, 2.0) << c.name;
        EXPECT_FALSE (r.restedRightAfterChange) << c.name << ": the change ends the rest at once";
    }
}

TEST (SpringReverbRest, RestsInBlocksOfAFewSamplesAsInLongOnes)
{
    // Hosts that call once per sample or three: the rest takes its own path for those.
    const RestCase c { "blocks of 1 to 3 samples, level up for a moment", 44100.0f, 0.5f, 0.5f, 0.5f, [] (SpringReverb& s, double t)
                       { s.setLevel (t >= 14.0 && t < 14.05 ? 0.4f : 0.0f); } };
    const auto r = renderBothWays (c, 15.0, 14.0, 3, 997, false);
    EXPECT_EQ (r.mismatchedSamples, 0);
    EXPECT_EQ (r.mismatchedStates, 0);
    EXPECT_TRUE (r.restedBeforeChange);
    EXPECT_GT (r.secondsRested, 1.0);
    EXPECT_FALSE (r.restedRightAfterChange);
}

TEST (SpringReverbRest, NeverRestsAboveLevelZero)
{
    const RestCase quiet { "a very low level", 44100.0f, 0.5f, 0.5f, 0.5f, [] (SpringReverb& s, double)
                           { s.setLevel (1.0e-6f); } };
    const auto r = renderBothWays (quiet, 16.0, 100.0);
    EXPECT_EQ (r.secondsRested, 0.0);
    EXPECT_EQ (r.mismatchedSamples, 0);
}

TEST (SpringReverbRest, ResetEndsTheRest)
{
    SpringReverb spring (44100.0f);
    spring.setLevel (0.0f);
    std::vector<float> left (512, 0.0f), right (512, 0.0f);
    for (int b = 0; b < (int) (15.0 * 44100.0 / 512.0) && ! spring.isResting(); ++b)
        spring.processBlock (left.data(), right.data(), 512);
    ASSERT_TRUE (spring.isResting());

    spring.reset();
    EXPECT_FALSE (spring.isResting());
    spring.processBlock (left.data(), right.data(), 512);
    EXPECT_FALSE (spring.restedInLastBlock());
}

TEST (SpringReverbRest, ARestCostsLittleMoreInBlocksOfOneSampleThanInLongBlocks)
{
    // Counted under callgrind: a rest at one sample per call must not pay per call for
    // the groups it leaves out (moving their rings on, setting up their lanes).
    const auto folder = juce::File::getSpecialLocation (juce::File::tempDirectory).getNonexistentChildFile ("zw6-spring-cost", {}, false);
    ASSERT_TRUE (folder.createDirectory());
    const auto name = folder.getChildFile ("resting spring");
    ASSERT_TRUE (name.replaceWithText ("resting spring"));

    double perSample[2] {};
    const char* kinds[2] { "spring:1", "spring:512" };
    for (int k = 0; k < 2; ++k)
    {
        std::vector<CountedInstructions::Reading> readings;
        ASSERT_TRUE (CountedInstructions::count (kinds[k], { name }, readings));
        ASSERT_EQ (readings.size(), 1u);
        ASSERT_EQ (readings[0].read, 32768) << kinds[k] << ": every block rests";
        perSample[k] = (double) readings[0].instructions / 32768.0;
    }
    folder.deleteRecursively();

    EXPECT_LT (perSample[0], 6.0 * perSample[1]) << perSample[0] << " instructions per sample in blocks of 1, "
                                                  << perSample[1] << " in blocks of 512";
}
