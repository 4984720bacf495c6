// A stage the chain leaves out changes nothing: at factory settings the spring reverb
// (level 0) rests after it settles, while chords play, and the output stays the one the
// chain gives sample by sample (where every stage runs in full), also after the spring
// level rises again. The stage counts say which stages ran.

#include "engine/chain/OrganSignalChain.h"
#include "core/ControlTable.h"

#include <gtest/gtest.h>

#include <cstring>
#include <memory>
#include <vector>

namespace
{
// Each control's table default is mapped into the 0 to 1 range that setParameter takes: a range of
// 0 to 10 with default 5 gives (5 − 0) / (10 − 0) = 0.5. Both chains built this way start in the
// same state.
std::unique_ptr<OrganSignalChain> factoryChain (float rate)
{
    auto chain = std::make_unique<OrganSignalChain> (rate);
    for (int i = 0; i < numControls; ++i)
    {
        const auto& row = controlInfoTable[(size_t) i];
        chain->setParameter (i, (row.defaultValue - row.minValue) / (row.maxValue - row.minValue));
    }
    return chain;
}
} // namespace

TEST (SignalChainRestingStages, RestingSpringReverbLeavesTheOutputUnchangedAndResumesExactly)
{
    const float rate = 44100.0f;
    auto bySample = factoryChain (rate);
    auto byBlock = factoryChain (rate);
    for (auto* chain : { bySample.get(), byBlock.get() })
        for (int key : { 55, 60, 64, 67, 72 })
            chain->engine.noteOn (1, key);

    const int block = 256;
    // Whole blocks only: 16 s at 44100 Hz is 705600 samples, and 705600 / 256 = 2756.25 truncates
    // to 2756 blocks, so 705536 samples. Rounding levelUpAt the same way (617400 becomes 617216)
    // puts the level change exactly on a block start, so the start == levelUpAt checks fire.
    const int total = (int) (16.0f * rate) / block * block;
    const int levelUpAt = (int) (14.0f * rate) / block * block;
    const int springLevel = findControlIndex ("sld_SpringReverbLevel");

    std::vector<float> left (block), right (block), dry (block);
    long long differing = 0;
    long long restedBeforeLevelUp = 0;
    for (int start = 0; start < total; start += block)
    {
        if (start == levelUpAt)
        {
            // Both chains get the new level before the same sample, so the sample-by-sample chain
            // and the block chain still see identical input.
            bySample->setParameter (springLevel, 0.6f);
            byBlock->setParameter (springLevel, 0.6f);
        }

        // The pair is the input that renderBlock mixes in and then overwrites with the output, so
        // it is cleared each block to match the zeros fed to renderSample.
        std::fill (left.begin(), left.end(), 0.0f);
        std::fill (right.begin(), right.end(), 0.0f);
        byBlock->renderBlock (left.data(), right.data(), dry.data(), block);
        // Read right after the block it describes, before the next renderBlock replaces it.
        const bool rested = byBlock->springReverb.restedInLastBlock();
        // Only rests before the level rises are summed, in samples, so the total can be checked
        // against the stage counter below.
        if (rested && start < levelUpAt)
            restedBeforeLevelUp += block;
        if (start == levelUpAt)
            EXPECT_FALSE (rested) << "the level rising ends the rest at once";

        for (int i = 0; i < block; ++i)
        {
            float l = 0.0f, r = 0.0f;
            bySample->renderSample (l, r);
            // memcmp compares bit patterns, so even 0.0 against −0.0 counts as a difference: the
            // rest must leave every output bit unchanged.
            differing += (std::memcmp (&l, &left[(size_t) i], sizeof l) != 0
                          || std::memcmp (&r, &right[(size_t) i], sizeof r) != 0) ? 1 : 0;
        }
    }

    EXPECT_EQ (differing, 0);
    // More than one second of rest before the level rises.
    EXPECT_GT (restedBeforeLevelUp, (long long) (1.0f * rate)) << "the spring reverb at level 0 rested";

    // The counts are in samples. For each stage, ran plus skipped covers every rendered sample
    // once. The spring reverb's skipped count must equal exactly the rested samples counted above.
    const auto& activity = byBlock->stageActivity;
    using S = StageActivity;
    EXPECT_EQ (activity.skipped[S::springReverb], restedBeforeLevelUp);
    EXPECT_EQ (activity.ran[S::springReverb] + activity.skipped[S::springReverb], total);
    // At factory settings the limiter and ring modulator are skipped for every sample, and the
    // rotary speaker runs for every sample.
    EXPECT_EQ (activity.skipped[S::limiter], total) << "the limiter is off at factory settings";
    EXPECT_EQ (activity.skipped[S::ringModulator], total);
    EXPECT_EQ (activity.ran[S::rotarySpeaker], total);
}
