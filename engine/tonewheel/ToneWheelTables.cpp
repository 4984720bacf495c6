/*
 * Builds the key-to-wheel map and the upper keys' contact crosstalk pairs at compile time with
 * constexpr functions, and defines the drawbar trim and travel weight tables.
 */
#include "engine/tonewheel/ToneWheelTables.h"

namespace ToneWheelTables
{
namespace
{
    constexpr int foldDown (int wheel) noexcept
    {
        // Drops by octaves until the wheel is at most 91; for example, key 60 at the 1' offset 49
        // gives 109, then 97, then 85.
        while (wheel > numWheels)
            wheel -= 12;
        return wheel;
    }

    constexpr std::array<KeyRow, numKeys> makeKeyWheelMap() noexcept
    {
        // Per-drawbar offsets added to the key index; key 0 at the 8' (offset 13) reads wheel 13.
        constexpr int offsets[numDrawbars] = { 1, 20, 13, 25, 32, 37, 41, 44, 49 };
        std::array<KeyRow, numKeys> map {};

        for (int k = 0; k < numKeys; ++k)
            for (int d = 0; d < numDrawbars; ++d)
                map[(std::size_t) k][(std::size_t) d] = (d == 0 && k < 12) ? folded16Wheel (k)
                                                                          : foldDown (k + offsets[d]);
        return map;
    }

    constexpr std::array<std::array<ContactPair, 4>, 36> makeKeyContactCrosstalk() noexcept
    {
        constexpr int partnerOffsets[4] = { 36, 29, 24, 24 };
        constexpr int wheelOffsets[4] = { 73, 78, 61, 73 };
        std::array<std::array<ContactPair, 4>, 36> pairs {};

        for (int k = 0; k < 36; ++k)
            for (int i = 0; i < 4; ++i)
            {
                const int partner = k + partnerOffsets[i];
                // A partner beyond the top key 60 gives the empty pair; for example, key 30 with
                // offset 36 gives 66, so {0, 0}, while key 24 gives partner 60 with wheel
                // foldDown(97) = 85.
                pairs[(std::size_t) k][(std::size_t) i] = partner > 60 ? ContactPair { 0, 0 }
                                                                       : ContactPair { partner, foldDown (k + wheelOffsets[i]) };
            }
        return pairs;
    }
}

const std::array<KeyRow, numKeys> keyWheelMap = makeKeyWheelMap();

const std::array<float, numDrawbars> drawbarBaseTrims = { 1.0f, 0.8f, 0.8f, 1.0f, 0.75f, 0.5f, 0.45f, 0.35f, 0.3f };

const std::array<std::array<ContactPair, 4>, 36> keyContactCrosstalk = makeKeyContactCrosstalk();

const std::array<float, numDrawbars> travelWeights = { 15.0f, 10.0f, 15.0f, 10.0f, 10.0f, 15.0f, 15.0f, 15.0f, 15.0f };
}
