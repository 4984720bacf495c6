// The chain rendered stage by stage over blocks gives the same output as the chain
// rendered one sample at a time: two chains get the same notes and settings at the same
// samples, with effects switched behind the output fader while keys are held.

#include "engine/chain/OrganSignalChain.h"
#include "core/ControlTable.h"

#include <gtest/gtest.h>

#include <cmath>
#include <cstring>
#include <functional>
#include <memory>
#include <vector>

namespace
{
std::unique_ptr<OrganSignalChain> makeChain (float rate)
{
    auto chain = std::make_unique<OrganSignalChain> (rate);
    for (int i = 0; i < numControls; ++i)
    {
        const auto& row = controlInfoTable[(size_t) i];
        chain->setParameter (i, (row.defaultValue - row.minValue) / (row.maxValue - row.minValue));
    }
    return chain;
}

struct Change
{
    double seconds;
    std::function<void (OrganSignalChain&)> apply;
};

Change setting (double seconds, const char* id, float normalised)
{
    return { seconds, [id, normalised] (OrganSignalChain& c) { c.setParameter (findControlIndex (id), normalised); } };
}

Change note (double seconds, int manual, int key, bool on)
{
    return { seconds, [=] (OrganSignalChain& c) { on ? c.engine.noteOn (manual, key) : c.engine.noteOff (manual, key, 64); } };
}

/** What a musician does over two seconds: chords, pedal, every switch that waits for the
    output fader, effect levels and the rotor speed. */
std::vector<Change> session()
{
    std::vector<Change> changes;
    for (int key : { 60, 64, 67, 72 })
        changes.push_back (note (0.01, 1, key, true));
    changes.push_back (note (0.01, 2, 48, true));
    changes.push_back (note (0.02, 3, 36, true));
    changes.push_back (setting (0.10, "sld_Drive", 0.7f));
    changes.push_back (setting (0.12, "sld_Reverb", 0.6f));
    changes.push_back (setting (0.15, "btn_RingModOnOff", 1.0f));
    changes.push_back (setting (0.15, "sld_DelayLevel", 0.5f));
    changes.push_back (setting (0.40, "btn_LimiterOnOff", 1.0f));
    changes.push_back (setting (0.45, "sld_SpringReverbLevel", 0.5f));
    changes.push_back (note (0.50, 1, 64, false));
    changes.push_back (note (0.55, 1, 65, true));
    changes.push_back (setting (0.70, "btn_RotaryOnOff", 0.0f));
    changes.push_back (setting (0.95, "btn_RotaryOnOff", 1.0f));
    changes.push_back (setting (1.00, "sld_RotarySwitch", 1.0f));
    changes.push_back (setting (1.20, "btn_RingModOnOff", 0.0f));
    changes.push_back (note (1.30, 2, 48, false));
    changes.push_back (setting (1.45, "sld_Drive", 0.0f));
    changes.push_back (setting (1.50, "btn_LimiterOnOff", 0.0f));
    for (int key : { 60, 65, 67, 72 })
        changes.push_back (note (1.70, 1, key, false));
    return changes;
}
} // namespace

TEST (SignalChainBlocks, StageByStageBlocksGiveTheSampleBySampleOutput)
{
    for (float rate : { 44100.0f, 48000.0f, 96000.0f })
    {
        auto bySample = makeChain (rate);
        auto byBlock = makeChain (rate);
        const auto changes = session();
        const int length = (int) (2.0f * rate);

        std::vector<float> expectedLeft ((size_t) length), expectedRight ((size_t) length), expectedDry ((size_t) length);
        size_t next = 0;
        for (int i = 0; i < length; ++i)
        {
            for (; next < changes.size() && (int) (changes[next].seconds * rate) <= i; ++next)
                changes[next].apply (*bySample);
            float l = 0.0f, r = 0.0f;
            bySample->renderSample (l, r);
            expectedLeft[(size_t) i] = l;
            expectedRight[(size_t) i] = r;
            expectedDry[(size_t) i] = bySample->dryOrgan;
        }

        // Blocks of changing sizes, cut where a change falls, as the processor's spans are.
        std::vector<float> left ((size_t) length), right ((size_t) length), dry ((size_t) length);
        const int sizes[] = { 1, 64, 7, 256, 33, 128, 2 };
        next = 0;
        for (int i = 0, b = 0; i < length; ++b)
        {
            for (; next < changes.size() && (int) (changes[next].seconds * rate) <= i; ++next)
                changes[next].apply (*byBlock);
            int n = std::min (sizes[b % 7], length - i);
            if (next < changes.size())
                n = std::min (n, (int) (changes[next].seconds * rate) - i);
            byBlock->renderBlock (&left[(size_t) i], &right[(size_t) i], &dry[(size_t) i], n);
            i += n;
        }

        float largest = 0.0f, peak = 0.0f;
        for (size_t i = 0; i < (size_t) length; ++i)
        {
            largest = std::max ({ largest, std::abs (left[i] - expectedLeft[i]), std::abs (right[i] - expectedRight[i]),
                                  std::abs (dry[i] - expectedDry[i]) });
            peak = std::max (peak, std::abs (expectedLeft[i]));
        }
        EXPECT_GT (peak, 0.05f) << "the session sounds at " << rate;
        EXPECT_LE (largest, 1.0e-6f) << "at " << rate << " Hz";
        EXPECT_TRUE (byBlock->limiterOn == bySample->limiterOn && ! byBlock->ringModOn);
    }
}

TEST (SignalChainBlocks, InputsOfAnySizeAreBoundedAsSampleBySample)
{
    // Remote samples mixed into the organ: NaN and infinities enter as silence, huge
    // values as the largest stage input, in blocks as one sample at a time; a NaN that
    // got into the effects would stay in their memories for good.
    const float rate = 44100.0f;
    auto bySample = makeChain (rate);
    auto byBlock = makeChain (rate);
    for (auto* chain : { bySample.get(), byBlock.get() })
    {
        chain->engine.noteOn (1, 60);
        chain->engine.noteOn (1, 67);
    }

    const float extremes[] = { std::nanf (""), INFINITY, -INFINITY, 1.0e30f, -3.0e38f, 65.0f, -0.0f };
    const int length = 4096;
    std::vector<float> inLeft ((size_t) length), inRight ((size_t) length);
    for (int i = 0; i < length; ++i)
    {
        inLeft[(size_t) i] = i % 37 == 0 ? extremes[(size_t) (i / 37) % 7] : 0.2f * std::sin ((float) i * 0.01f);
        inRight[(size_t) i] = i % 53 == 0 ? extremes[(size_t) (i / 53 + 3) % 7] : 0.0f;
    }

    std::vector<float> left = inLeft, right = inRight, dry ((size_t) length);
    for (int i = 0; i < length; i += 64)
        byBlock->renderBlock (&left[(size_t) i], &right[(size_t) i], &dry[(size_t) i], 64);

    int different = 0, notFinite = 0;
    for (int i = 0; i < length; ++i)
    {
        float l = inLeft[(size_t) i], r = inRight[(size_t) i];
        bySample->renderSample (l, r);
        different += (l != left[(size_t) i] || r != right[(size_t) i] || bySample->dryOrgan != dry[(size_t) i]) ? 1 : 0;
        notFinite += (std::isfinite (left[(size_t) i]) && std::isfinite (right[(size_t) i])) ? 0 : 1;
    }
    EXPECT_EQ (different, 0);
    EXPECT_EQ (notFinite, 0);
}

TEST (SignalChainBlocks, OverSilenceWritesWhatZerosToMixInGive)
{
    // The render over silence leaves out the inputs: whatever the pair holds on entry,
    // it comes out as the render that mixes in zeros, to the bit, through blocks of one
    // sample, short and long blocks, and the sample-by-sample road while a switch
    // waits behind the output fader.
    const float rate = 44100.0f;
    auto overZeros = makeChain (rate);
    auto overSilence = makeChain (rate);
    const auto changes = session();
    const int length = (int) (2.0f * rate);

    const float leftovers[] = { std::nanf (""), INFINITY, -1.0e30f, 0.75f, -0.0f };
    const int sizes[] = { 1, 64, 7, 256, 33, 128, 2, 16 };
    std::vector<float> zerosLeft (256), zerosRight (256), zerosDry (256), left (256), right (256), dry (256);
    int different = 0, sounding = 0;
    size_t next = 0;
    for (int i = 0, b = 0; i < length; ++b)
    {
        for (; next < changes.size() && (int) (changes[next].seconds * rate) <= i; ++next)
        {
            changes[next].apply (*overZeros);
            changes[next].apply (*overSilence);
        }
        int n = std::min (sizes[b % 8], length - i);
        if (next < changes.size())
            n = std::min (n, (int) (changes[next].seconds * rate) - i);

        std::fill (zerosLeft.begin(), zerosLeft.end(), 0.0f);
        std::fill (zerosRight.begin(), zerosRight.end(), 0.0f);
        std::fill (left.begin(), left.end(), leftovers[(size_t) b % 5]);
        std::fill (right.begin(), right.end(), leftovers[(size_t) (b + 2) % 5]);
        overZeros->renderBlock (zerosLeft.data(), zerosRight.data(), zerosDry.data(), n);
        overSilence->renderBlockOverSilence (left.data(), right.data(), dry.data(), n);

        for (int k = 0; k < n; ++k)
        {
            different += (std::memcmp (&left[(size_t) k], &zerosLeft[(size_t) k], sizeof (float)) != 0
                          || std::memcmp (&right[(size_t) k], &zerosRight[(size_t) k], sizeof (float)) != 0
                          || std::memcmp (&dry[(size_t) k], &zerosDry[(size_t) k], sizeof (float)) != 0) ? 1 : 0;
            sounding += std::abs (zerosLeft[(size_t) k]) > 0.05f ? 1 : 0;
        }
        i += n;
    }
    EXPECT_EQ (different, 0);
    EXPECT_GT (sounding, 1000);
}
