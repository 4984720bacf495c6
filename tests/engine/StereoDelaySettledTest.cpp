// The delay's block path after its time and level have settled (four samples side by
// side) gives the samples of process() to the bit: long enough runs for the glide and
// the level to come to rest, at the factory settings, with echoes sounding, with the
// longest and the shortest distances the vector path takes or leaves, and after a
// settled delay is moved again.

#include "engine/effects/StereoDelay.h"

#include <gtest/gtest.h>

#include <cmath>
#include <cstring>
#include <functional>
#include <memory>
#include <vector>

namespace
{
float input (int i, float rate)
{
    const float t = (float) i / rate;
    float x = 0.3f * std::sin (6.2831855f * 220.0f * t) + 0.2f * std::sin (6.2831855f * 1318.5f * t);
    if ((i / 5000) % 7 == 3)
        x = 0.0f;   // gaps of silence: the echoes alone
    return x;
}

struct Case
{
    const char* name;
    float level, time, feedback, width;
    /** Settings moved at 4 s, from a settled delay. */
    std::function<void (StereoDelay&)> later;
};

void expectBlocksMatchSamples (const Case& c, float rate)
{
    auto bySample = std::make_unique<StereoDelay> (rate);
    auto byBlock = std::make_unique<StereoDelay> (rate);
    for (auto* d : { bySample.get(), byBlock.get() })
    {
        d->setLevel (c.level);
        d->setTime (c.time);
        d->setFeedback (c.feedback);
        d->setStereoWidth (c.width);
    }

    const int total = (int) (rate * 6.0f);
    const int movedAt = (int) (rate * 4.0f);
    const int sizes[] = { 64, 512, 61, 64, 3, 256, 64, 1 };
    bool moved = false;

    for (int start = 0, b = 0; start < total; ++b)
    {
        const int n = std::min (sizes[b % 8], total - start);
        if (! moved && start >= movedAt && c.later)
        {
            c.later (*bySample);
            c.later (*byBlock);
            moved = true;
        }

        std::vector<float> l1 ((size_t) n), r1 ((size_t) n);
        for (int i = 0; i < n; ++i)
        {
            l1[(size_t) i] = input (start + i, rate);
            r1[(size_t) i] = -0.5f * input (start + i + 11, rate);
        }
        auto l2 = l1, r2 = r1;

        for (int i = 0; i < n; ++i)
            bySample->process (l1[(size_t) i], r1[(size_t) i]);
        byBlock->processBlock (l2.data(), r2.data(), n);

        for (int i = 0; i < n; ++i)
        {
            ASSERT_EQ (std::memcmp (&l1[(size_t) i], &l2[(size_t) i], sizeof (float)), 0)
                << c.name << " at " << rate << " Hz, left sample " << start + i;
            ASSERT_EQ (std::memcmp (&r1[(size_t) i], &r2[(size_t) i], sizeof (float)), 0)
                << c.name << " at " << rate << " Hz, right sample " << start + i;
        }
        start += n;
    }
}
} // namespace

TEST (StereoDelaySettled, BlocksMatchSamplesOnceSettled)
{
    const std::vector<Case> cases {
        // As the chain sets it at factory settings: level 0, the right line 0.001 of the time.
        { "factory, level raised later", 0.0f, 0.5f, 0.5f, 0.001f, [] (StereoDelay& d) { d.setLevel (0.25f); } },
        { "echoes sounding, time moved later", 0.36f, 0.2f, 0.7f, 0.5f, [] (StereoDelay& d) { d.setTime (0.35f); } },
        { "longest distances", 0.5f, 1.0f, 0.9f, 1.0f, {} },
        { "right line under five samples", 0.5f, 0.5f, 0.3f, 0.0004f, [] (StereoDelay& d) { d.setStereoWidth (0.01f); } },
        { "shortest time", 0.5f, 0.0f, 0.5f, 0.001f, [] (StereoDelay& d) { d.setTime (0.002f); } },
    };
    for (float rate : { 44100.0f, 48000.0f })
        for (const auto& c : cases)
            expectBlocksMatchSamples (c, rate);
}
