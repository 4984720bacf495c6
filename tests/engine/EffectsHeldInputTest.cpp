// The overdrive and the preamp tone at rest: once a held input value has settled their
// state, one step stands for a whole block. Their block paths must still give process()'s
// samples to the bit: through sound, a long hold of the value the chain's silence brings
// (0, -0, the preamp's tiny offset), sound again and a second hold, a hold of a value that
// moves the state for a long while, and values that are not finite (held, or one sample
// amid sound). Each silent hold must end in blocks of one value (the rest taken), so that
// the comparison covers the resting path; the overdrive's states are compared after
// every block.

#include "engine/effects/Overdrive.h"
#include "engine/effects/ShelvingEq.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <cstring>
#include <functional>
#include <limits>
#include <vector>

namespace
{
bool sameBits (float a, float b)
{
    return std::memcmp (&a, &b, sizeof a) == 0;
}

struct Stretch
{
    float seconds;
    bool sound;   // a tone, else the held value
    int samples = 0;   // the length where given, else the seconds

    int length (float rate) const { return samples > 0 ? samples : (int) (seconds * rate); }
};

/** Sound, a hold, sound, a hold: the input of sample i. */
struct HeldInput
{
    float rate, held;
    std::vector<Stretch> stretches { { 1.0f, true }, { 6.0f, false }, { 0.5f, true }, { 3.0f, false } };

    int total() const
    {
        int n = 0;
        for (const auto& s : stretches)
            n += s.length (rate);
        return n;
    }

    /** The input at sample i, and which hold it lies in (-1 in sound). */
    float at (int i, int& hold) const
    {
        int start = 0;
        hold = -1;
        for (size_t k = 0; k < stretches.size(); ++k)
        {
            const auto& s = stretches[k];
            const int length = s.length (rate);
            if (i < start + length)
            {
                if (! s.sound)
                {
                    hold = (int) k;
                    return held;
                }
                const float t = (float) (i - start) / rate;
                return 0.4f * std::sin (6.2831855f * 220.0f * t) + 0.2f * std::sin (6.2831855f * 1760.0f * t);
            }
            start += length;
        }
        return 0.0f;
    }
};

/** Runs both paths over the input in blocks of changing sizes; per-sample path from
    `processSample`, block path from `processBlock` (left and right both carry the input),
    and the states compared after each block where `statesMatch` is given.
    Returns how many holds came to rest: had a block, all in the hold, of one value that
    repeated the block before. */
int expectBlocksMatchSamples (const HeldInput& input, const char* what,
                              const std::function<float (float)>& processSample,
                              const std::function<void (float*, float*, int)>& processBlock,
                              const std::function<bool()>& statesMatch = {})
{
    const int sizes[] = { 256, 64, 1, 512, 3, 128, 256, 2 };
    const int total = input.total();
    std::vector<bool> rested (input.stretches.size());
    float previousOutput = std::nanf ("");

    for (int start = 0, b = 0; start < total; ++b)
    {
        const int n = std::min (sizes[b % 8], total - start);
        std::vector<float> left ((size_t) n), right ((size_t) n), expected ((size_t) n);
        int blockHold = -2;
        for (int i = 0; i < n; ++i)
        {
            int hold = -1;
            left[(size_t) i] = right[(size_t) i] = input.at (start + i, hold);
            blockHold = (blockHold == -2 || blockHold == hold) ? hold : -1;
            expected[(size_t) i] = processSample (left[(size_t) i]);
        }

        processBlock (left.data(), right.data(), n);
        for (int i = 0; i < n; ++i)
        {
            if (! sameBits (left[(size_t) i], expected[(size_t) i]) || ! sameBits (right[(size_t) i], expected[(size_t) i]))
            {
                ADD_FAILURE() << what << ", held " << input.held << " at " << input.rate << " Hz: sample " << start + i
                              << " is " << left[(size_t) i] << " / " << right[(size_t) i] << ", expected " << expected[(size_t) i];
                return -1;
            }
        }

        if (statesMatch && ! statesMatch())
        {
            ADD_FAILURE() << what << ", held " << input.held << " at " << input.rate << " Hz: the states part after sample " << start + n;
            return -1;
        }

        bool oneValue = n >= 2 && sameBits (left[0], previousOutput);
        for (int i = 1; i < n && oneValue; ++i)
            oneValue = sameBits (left[(size_t) i], left[0]);
        if (blockHold >= 0 && oneValue)
            rested[(size_t) blockHold] = true;

        previousOutput = left[(size_t) n - 1];
        start += n;
    }
    return (int) std::count (rested.begin(), rested.end(), true);
}

struct Case
{
    float held;
    /** Whether each hold must end at rest (the chain's silence does). */
    bool settles;
    /** Holds of this many samples where given (else seconds long). */
    int holdSamples = 0;

    HeldInput input (float rate) const
    {
        HeldInput in { rate, held };
        if (holdSamples > 0)
            for (auto& s : in.stretches)
                if (! s.sound)
                    s.samples = holdSamples;
        return in;
    }
};

const std::vector<Case> cases {
    { 0.0f, true },
    { -0.0f, true },
    { -3.55301776e-15f, true },   // the preamp tone's output at rest
    { 6.74998457e-09f, true },    // the overdrive's output at rest
    { 0.3f, false },              // a value the state takes long to settle under
    { std::numeric_limits<float>::infinity(), false },
    { std::numeric_limits<float>::quiet_NaN(), false },   // from then on NaN, in both paths alike
    { std::numeric_limits<float>::quiet_NaN(), false, 1 }, // one NaN amid sound
};
} // namespace

TEST (EffectsHeldInput, OverdriveBlocksMatchSamplesThroughHolds)
{
    for (float rate : { 44100.0f, 48000.0f })
        for (float drive : { 0.5f, 1.0f })
          for (float feedback : { 0.0f, 0.3f })
            for (const auto& c : cases)
            {
                SCOPED_TRACE (c.held);
                Overdrive bySample (rate), byBlock (rate);
                for (auto* d : { &bySample, &byBlock })
                {
                    d->setDrive (drive);
                    d->setFeedback (feedback);
                }

                const int rested = expectBlocksMatchSamples (
                    c.input (rate), "overdrive",
                    [&] (float x) { return bySample.process ((x + x) * 0.5f); },
                    [&] (float* l, float* r, int n) { byBlock.processBlock (l, r, n); },
                    [&]
                    {
                        return sameBits (byBlock.getEnvelope(), bySample.getEnvelope())
                            && sameBits (byBlock.getEnvelopeInput(), bySample.getEnvelopeInput());
                    });

                EXPECT_EQ (rested, c.settles ? 2 : rested) << "overdrive, drive " << drive << ", feedback " << feedback << " at " << rate << " Hz";
                EXPECT_GE (rested, 0);
            }
}

TEST (EffectsHeldInput, PreampToneBlocksMatchSamplesThroughHolds)
{
    for (float rate : { 44100.0f, 48000.0f })
        for (float gain : { 1.0f, 0.4f })
            for (const auto& c : cases)
            {
                SCOPED_TRACE (c.held);
                ShelvingEq bySample (rate), byBlock (rate);
                for (auto* eq : { &bySample, &byBlock })
                {
                    eq->setGain (gain);
                    eq->setBass (0.7f);
                    eq->setTreble (0.3f);
                }

                const int rested = expectBlocksMatchSamples (
                    c.input (rate), "preamp tone",
                    [&] (float x) { return bySample.process (x); },
                    [&] (float* l, float* r, int n)
                    {
                        byBlock.processBlock (l, n);
                        std::memcpy (r, l, sizeof (float) * (size_t) n);
                    });

                EXPECT_EQ (rested, c.settles ? 2 : rested) << "preamp tone, gain " << gain << " at " << rate << " Hz";
                EXPECT_GE (rested, 0);
            }
}
