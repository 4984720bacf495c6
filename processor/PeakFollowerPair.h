#pragma once

#include "processor/PeakFollower.h"

/** Both output meters' followers over a block, stepped side by side in two lanes of one
    vector: each lane does PeakFollower::process's arithmetic (the comparison that
    std::max makes, in its order), so the levels come out as one by one. A channel that
    is missing counts as silence. */
inline void followPeaks (PeakFollower& leftFollower, PeakFollower& rightFollower,
                         const float* left, const float* right, int n) noexcept
{
    using Pair = float __attribute__ ((vector_size (8)));
    using PairBits = int __attribute__ ((vector_size (8)));

    const Pair release { leftFollower.releaseCoefficient, rightFollower.releaseCoefficient };
    const PairBits noSign { 0x7fffffff, 0x7fffffff };
    Pair level { leftFollower.level, rightFollower.level };

    auto step = [&] (Pair sample)
    {
        const Pair a = (Pair) ((PairBits) sample & noSign);
        const Pair fallen = (level - a) * release + a;
        level = fallen < a ? a : fallen;
    };

    if (left != nullptr && right != nullptr)
        for (int i = 0; i < n; ++i)
            step (Pair { left[i], right[i] });
    else
        for (int i = 0; i < n; ++i)
            step (Pair { left != nullptr ? left[i] : 0.0f, right != nullptr ? right[i] : 0.0f });

    leftFollower.level = level[0];
    rightFollower.level = level[1];
}
