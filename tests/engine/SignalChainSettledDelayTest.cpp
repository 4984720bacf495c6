// The delay at factory settings (level 0, where its level rests just above 0 and its
// echoes still sound faintly) settles and then runs four samples at a time in the block
// path: through the whole chain the output stays the one the chain gives sample by
// sample, while it rests, when its level rises, and when its time moves.

#include "engine/chain/OrganSignalChain.h"
#include "core/ControlTable.h"

#include <gtest/gtest.h>

#include <cstring>
#include <memory>
#include <vector>

namespace
{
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

TEST (SignalChainSettledDelay, SettledDelayGivesTheSamplesOfTheChainSampleBySample)
{
    const float rate = 44100.0f;
    auto bySample = factoryChain (rate);
    auto byBlock = factoryChain (rate);
    for (auto* chain : { bySample.get(), byBlock.get() })
    {
        for (int key : { 55, 60, 64, 67, 72 })
            chain->engine.noteOn (1, key);
        chain->engine.noteOn (2, 48);
    }

    const int block = 64;
    const int levelUpAt = (int) (3.0f * rate) / block * block;
    const int timeMovedAt = (int) (5.0f * rate) / block * block;
    const int total = (int) (7.0f * rate) / block * block;
    const int delayLevel = findControlIndex ("sld_DelayLevel");
    const int delayTime = findControlIndex ("sld_DelayTime");

    std::vector<float> left (block), right (block), dry (block);
    long long differing = 0, firstDifference = -1;
    for (int start = 0; start < total; start += block)
    {
        for (auto* chain : { bySample.get(), byBlock.get() })
        {
            if (start == levelUpAt)
                chain->setParameter (delayLevel, 0.7f);
            if (start == timeMovedAt)
                chain->setParameter (delayTime, 0.3f);
        }

        // A little input from outside too, as a host's audio input would bring.
        for (int i = 0; i < block; ++i)
        {
            left[(size_t) i] = (float) ((start + i) % 101) * 0.0005f;
            right[(size_t) i] = -left[(size_t) i];
        }
        byBlock->renderBlock (left.data(), right.data(), dry.data(), block);

        for (int i = 0; i < block; ++i)
        {
            float l = (float) ((start + i) % 101) * 0.0005f, r = -l;
            bySample->renderSample (l, r);
            const bool differs = std::memcmp (&l, &left[(size_t) i], sizeof l) != 0
                              || std::memcmp (&r, &right[(size_t) i], sizeof r) != 0;
            if (differs && firstDifference < 0)
                firstDifference = start + i;
            differing += differs ? 1 : 0;
        }
    }

    EXPECT_EQ (differing, 0) << "first at sample " << firstDifference;
    EXPECT_EQ (byBlock->stageActivity.ran[StageActivity::stereoDelay], total);
}
