// Wheel-to-wheel paths inside the generator: the wheel whose leakage each wheel 13..91
// carries with its weight (the crosstalk partners are in CrosstalkPartners.h).

#include "engine/tonewheel/CrosstalkPartners.h"
#include "engine/tonewheel/ToneWheelTables.h"

namespace ToneWheelTables
{
const std::array<std::array<int, 8>, 79> crosstalkPartners = crosstalkPartnerRows;

const std::array<int, 79> leakageSource = {
    61, 62, 63, 64, 65, 66, 67, 68, 69, 70, 71, 72,
    73, 74, 75, 76, 77, 78, 79, 80, 81, 82, 83, 84,
     1,  2,  3,  4,  5,  6,  7,  8,  9, 10, 11, 12,
     1,  2,  3,  4,  5,  6,  7,  8,  9, 10, 11, 12,
    13, 14, 15, 16, 17, 18, 19, 20, 21, 22, 23, 24,
    25, 26, 27, 28, 29, 30, 31, 32, 33, 34, 35, 36,
    42, 43, 44, 45, 46, 47, 48,
};

const std::array<float, 79> leakageGain = {
    2.0f, 2.0f, 3.0f, 3.0f, 2.0f, 2.0f, 2.0f, 2.0f, 2.0f, 3.0f, 3.0f, 2.0f,
    2.0f, 2.0f, 2.0f, 2.0f, 2.0f, 2.0f, 2.0f, 1.8f, 1.7f, 1.5f, 1.5f, 1.5f,
    8.0f, 8.0f, 8.0f, 8.0f, 8.0f, 7.4f, 7.5f, 6.3f, 6.3f, 5.2f, 4.4f, 3.2f,
    4.5f, 4.3f, 4.0f, 4.0f, 3.7f, 3.7f, 3.5f, 3.3f, 3.3f, 2.3f, 2.3f, 1.7f,
    3.2f, 3.2f, 3.2f, 2.2f, 2.2f, 2.9f, 2.2f, 2.2f, 1.2f, 1.2f, 1.2f, 1.2f,
    1.1f, 1.1f, 1.1f, 1.1f, 1.1f, 1.1f, 1.1f, 1.1f, 1.1f, 1.1f, 1.1f, 1.1f,
    2.0f, 2.0f, 2.0f, 2.0f, 2.0f, 2.0f, 2.0f,
};
}
