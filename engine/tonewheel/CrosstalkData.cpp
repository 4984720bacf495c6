// The wheel-to-wheel paths of the generator, as the rest of the engine reads them; the
// data itself is in WheelCouplingData.h.

#include "engine/tonewheel/WheelCouplingData.h"
#include "engine/tonewheel/ToneWheelTables.h"

namespace ToneWheelTables
{
const std::array<std::array<int, 8>, 79> crosstalkPartners = crosstalkPartnerRows;

const std::array<int, 79> leakageSource = leakageSourceRows;
const std::array<float, 79> leakageGain = leakageGainRows;
}
