#pragma once

#include <array>
#include <cstddef>

/** The wheel-to-wheel paths inside the generator: the eight wheels each wheel 13..91
    picks up by crosstalk (0 = none), and the wheel whose leakage each carries with its
    weight. Visible at compile time so that the render reads them as fixed offsets.
*/
namespace ToneWheelTables
{
/** The partners of wheels 13..88 in groups of four wheels, one column per wheel:
    group g, partner i, lane j is partner i of wheel 13 + 4 g + j. Wheels 89..91 are
    left to the per-wheel path.
*/
inline constexpr int numCrosstalkGroups = 19;
using CrosstalkGroup = std::array<std::array<int, 4>, 8>;
using WheelColumn = std::array<int, 4>;

/** For each wheel 13..91 (index w - 13), the eight wheels it picks up by crosstalk. */
inline constexpr std::array<std::array<int, 8>, 79> crosstalkPartnerRows = {{
    {{ 49, 25,  0,  0,  0, 61, 61, 61 }}, // wheel 13
    {{ 50, 26,  0,  0,  0, 62, 62, 62 }}, // wheel 14
    {{ 51, 27,  0,  0,  0, 63, 63, 63 }}, // wheel 15
    {{ 52, 28,  0,  0,  0, 64, 64, 64 }}, // wheel 16
    {{ 53, 29,  0,  0,  0, 65, 65, 65 }}, // wheel 17
    {{ 54, 30,  0,  0,  0, 66, 66, 66 }}, // wheel 18
    {{ 55, 31,  0,  0,  0, 67, 67, 67 }}, // wheel 19
    {{ 56, 32, 78,  0,  0, 68, 68, 68 }}, // wheel 20
    {{ 57, 33, 78,  0,  0,  0, 69, 69 }}, // wheel 21
    {{ 58, 34, 78,  0,  0,  0, 70, 70 }}, // wheel 22
    {{ 59, 35, 78, 73,  0,  0,  0, 71 }}, // wheel 23
    {{ 60, 36, 78, 73,  0,  0,  0, 72 }}, // wheel 24
    {{ 61, 37, 78, 73,  0,  0,  0, 73 }}, // wheel 25
    {{ 62, 38, 78, 73,  0,  0,  0, 74 }}, // wheel 26
    {{ 63, 39, 78, 73,  0,  0,  0, 75 }}, // wheel 27
    {{ 64, 40, 78, 73,  0,  0,  0, 76 }}, // wheel 28
    {{ 65, 41, 78, 73, 68,  0,  0, 77 }}, // wheel 29
    {{ 66, 42, 78, 73, 68,  0,  0, 78 }}, // wheel 30
    {{ 67, 43, 78, 73, 68,  0,  0, 79 }}, // wheel 31
    {{ 68, 44, 78, 73, 68, 65,  0, 80 }}, // wheel 32
    {{ 69, 45, 78, 73, 68, 65,  0, 81 }}, // wheel 33
    {{ 70, 46, 78, 73, 68, 65,  0, 82 }}, // wheel 34
    {{ 71, 47, 78, 73, 68, 65,  0, 83 }}, // wheel 35
    {{ 72, 12, 19, 17, 68, 65,  0, 84 }}, // wheel 36
    {{  1, 13, 20, 18, 68, 65,  0, 80 }}, // wheel 37
    {{  2, 14, 21, 19, 68, 65,  0, 81 }}, // wheel 38
    {{  3, 15, 22, 20, 68, 65,  0, 82 }}, // wheel 39
    {{  4, 16, 23, 21, 68, 65,  0, 83 }}, // wheel 40
    {{  5, 17, 24, 22, 68, 65,  0, 84 }}, // wheel 41
    {{  6, 18, 25, 23, 68, 65,  0, 85 }}, // wheel 42
    {{  7, 19, 26, 24, 68, 65,  0, 86 }}, // wheel 43
    {{  8, 20, 27, 25, 68, 65,  0, 87 }}, // wheel 44
    {{ 33,  9, 28, 26, 33, 77,  0, 88 }}, // wheel 45
    {{ 34, 10, 29, 27, 34, 77,  0, 89 }}, // wheel 46
    {{ 35, 11, 30, 28, 35, 77,  0, 90 }}, // wheel 47
    {{ 36, 12, 31, 29, 36, 77,  0, 91 }}, // wheel 48
    {{ 37, 13, 32, 30, 37, 77,  0,  0 }}, // wheel 49
    {{ 38, 14, 33, 31, 38, 77,  1,  0 }}, // wheel 50
    {{ 39, 15, 34, 32, 39, 77,  2,  0 }}, // wheel 51
    {{ 40, 16, 35, 33, 40, 77,  3,  0 }}, // wheel 52
    {{ 41, 17, 36, 34, 41, 77,  4,  0 }}, // wheel 53
    {{ 42, 18, 37, 35, 42, 77,  5,  0 }}, // wheel 54
    {{ 43, 19, 38, 36, 43, 77,  6,  0 }}, // wheel 55
    {{ 44, 20, 39, 37, 44, 77,  7,  0 }}, // wheel 56
    {{ 45, 21, 40, 38, 45, 77,  8,  0 }}, // wheel 57
    {{ 46, 22, 41, 39, 46, 77,  9,  0 }}, // wheel 58
    {{ 47, 23, 42, 40, 47, 77, 10,  0 }}, // wheel 59
    {{ 48, 24, 43, 41, 48, 77, 11,  0 }}, // wheel 60
    {{ 49, 25, 44, 42, 49, 77, 12,  0 }}, // wheel 61
    {{ 50, 26, 45, 43, 50, 77, 13,  0 }}, // wheel 62
    {{ 51, 27, 46, 44, 51, 77, 14,  0 }}, // wheel 63
    {{ 52, 28, 47, 45, 52, 77, 15,  0 }}, // wheel 64
    {{ 53, 29, 48, 46, 53, 77, 16,  0 }}, // wheel 65
    {{ 54, 30, 49, 47, 54, 77,  5, 56 }}, // wheel 66
    {{ 55, 31, 50, 48, 55, 77,  6, 56 }}, // wheel 67
    {{ 56, 32, 51, 49, 56, 77,  7, 56 }}, // wheel 68
    {{ 57, 33, 52, 50, 47, 49,  8, 56 }}, // wheel 69
    {{ 58, 34, 53, 51, 48, 50,  9, 56 }}, // wheel 70
    {{ 59, 35, 54, 52, 49, 51, 10, 56 }}, // wheel 71
    {{ 60, 36, 55, 53, 50, 52, 11, 56 }}, // wheel 72
    {{ 61, 37, 44, 47, 51, 53, 12, 56 }}, // wheel 73
    {{ 62, 38, 45, 48, 52, 54, 13, 56 }}, // wheel 74
    {{ 63, 39, 46, 49, 53, 55, 14, 56 }}, // wheel 75
    {{ 64, 40, 47, 50, 54, 56, 15, 56 }}, // wheel 76
    {{ 65, 41, 48, 51, 55, 57, 16, 56 }}, // wheel 77
    {{ 66, 42, 49, 52, 56, 58, 17, 56 }}, // wheel 78
    {{ 67, 43, 50, 53, 57, 59, 18, 56 }}, // wheel 79
    {{ 68, 44, 51, 54, 58, 60, 19, 36 }}, // wheel 80
    {{ 69, 45, 52, 55, 59, 61, 20, 36 }}, // wheel 81
    {{ 70, 46, 53, 56, 60, 62, 21, 36 }}, // wheel 82
    {{ 71, 47, 54, 57, 61, 63, 22, 36 }}, // wheel 83
    {{ 72, 48, 55, 58, 62, 64, 23, 36 }}, // wheel 84
    {{ 25, 49, 56, 59, 63, 65, 24, 36 }}, // wheel 85
    {{ 26, 50, 57, 60, 64, 66, 25, 36 }}, // wheel 86
    {{ 27, 51, 58, 61, 65, 67, 26, 36 }}, // wheel 87
    {{ 28, 52, 59, 62, 66, 68, 27, 36 }}, // wheel 88
    {{ 29, 53, 60, 63, 67, 69, 28, 36 }}, // wheel 89
    {{ 30, 54, 61, 64, 68, 70, 29, 36 }}, // wheel 90
    {{ 31, 55, 62, 65, 69, 71, 30, 36 }}, // wheel 91
}};

/** For each wheel 13..91 (index w - 13), the wheel whose leakage it carries and the
    weight of that leakage. */
inline constexpr std::array<int, 79> leakageSourceRows = {
    61, 62, 63, 64, 65, 66, 67, 68, 69, 70, 71, 72,
    73, 74, 75, 76, 77, 78, 79, 80, 81, 82, 83, 84,
     1,  2,  3,  4,  5,  6,  7,  8,  9, 10, 11, 12,
     1,  2,  3,  4,  5,  6,  7,  8,  9, 10, 11, 12,
    13, 14, 15, 16, 17, 18, 19, 20, 21, 22, 23, 24,
    25, 26, 27, 28, 29, 30, 31, 32, 33, 34, 35, 36,
    42, 43, 44, 45, 46, 47, 48,
};

inline constexpr std::array<float, 79> leakageGainRows = {
    2.0f, 2.0f, 3.0f, 3.0f, 2.0f, 2.0f, 2.0f, 2.0f, 2.0f, 3.0f, 3.0f, 2.0f,
    2.0f, 2.0f, 2.0f, 2.0f, 2.0f, 2.0f, 2.0f, 1.8f, 1.7f, 1.5f, 1.5f, 1.5f,
    8.0f, 8.0f, 8.0f, 8.0f, 8.0f, 7.4f, 7.5f, 6.3f, 6.3f, 5.2f, 4.4f, 3.2f,
    4.5f, 4.3f, 4.0f, 4.0f, 3.7f, 3.7f, 3.5f, 3.3f, 3.3f, 2.3f, 2.3f, 1.7f,
    3.2f, 3.2f, 3.2f, 2.2f, 2.2f, 2.9f, 2.2f, 2.2f, 1.2f, 1.2f, 1.2f, 1.2f,
    1.1f, 1.1f, 1.1f, 1.1f, 1.1f, 1.1f, 1.1f, 1.1f, 1.1f, 1.1f, 1.1f, 1.1f,
    2.0f, 2.0f, 2.0f, 2.0f, 2.0f, 2.0f, 2.0f,
};

inline constexpr std::array<CrosstalkGroup, numCrosstalkGroups> makeCrosstalkGroups() noexcept
{
    std::array<CrosstalkGroup, numCrosstalkGroups> groups {};
    for (std::size_t g = 0; g < groups.size(); ++g)
        for (std::size_t i = 0; i < 8; ++i)
            for (std::size_t lane = 0; lane < 4; ++lane)
                groups[g][i][lane] = crosstalkPartnerRows[4 * g + lane][i];
    return groups;
}

/** The leakage sources and weights of the groups, one lane per wheel. */
inline constexpr std::array<WheelColumn, numCrosstalkGroups> makeLeakageSourceGroups() noexcept
{
    std::array<WheelColumn, numCrosstalkGroups> groups {};
    for (std::size_t g = 0; g < groups.size(); ++g)
        for (std::size_t lane = 0; lane < 4; ++lane)
            groups[g][lane] = leakageSourceRows[4 * g + lane];
    return groups;
}

inline constexpr std::array<std::array<float, 4>, numCrosstalkGroups> makeLeakageGainGroups() noexcept
{
    std::array<std::array<float, 4>, numCrosstalkGroups> groups {};
    for (std::size_t g = 0; g < groups.size(); ++g)
        for (std::size_t lane = 0; lane < 4; ++lane)
            groups[g][lane] = leakageGainRows[4 * g + lane];
    return groups;
}

// Within a group every partner lies outside the group, so its four wheels can be
// computed together without changing which partners carry this sample's value.
inline constexpr bool partnersOutsideTheirGroup() noexcept
{
    for (int row = 0; row < 4 * numCrosstalkGroups; ++row)
    {
        const int first = 13 + row - row % 4;
        for (const int p : crosstalkPartnerRows[(std::size_t) row])
            if (p >= first && p < first + 4)
                return false;
        // Leakage is read once the whole group is done: it must come from elsewhere too.
        const int source = leakageSourceRows[(std::size_t) row];
        if (source >= first && source < first + 4)
            return false;
    }
    return true;
}
static_assert (partnersOutsideTheirGroup());

inline constexpr std::array<CrosstalkGroup, numCrosstalkGroups> crosstalkGroups = makeCrosstalkGroups();
inline constexpr std::array<WheelColumn, numCrosstalkGroups> leakageSourceGroups = makeLeakageSourceGroups();
inline constexpr std::array<std::array<float, 4>, numCrosstalkGroups> leakageGainGroups = makeLeakageGainGroups();
}
