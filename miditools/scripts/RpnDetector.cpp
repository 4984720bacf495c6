/*
 * Tracks, per MIDI channel, the parameter-number and data-entry controllers of RPN and NRPN
 * sequences and reports a message each time a data entry completes one; the state lasts between
 * calls until reset.
 */
#include "miditools/scripts/RpnDetector.h"

#include <cstddef>

bool RpnDetector::parseControllerMessage (int channel, int controller, int value, Message& result) noexcept
{
    if (channel < 1 || channel > 16)
        return false;

    auto& s = states[(std::size_t) (channel - 1)];
    const auto v = (int8_t) (value & 0x7f);

    switch (controller)
    {
        // A new parameter byte drops any value bytes, so a data entry must follow it afresh.
        case 99: case 98: case 101: case 100:
            if (controller == 99 || controller == 101)
                s.parameterMsb = v;
            else
                s.parameterLsb = v;

            s.isNrpn = (controller == 99 || controller == 98);
            s.valueMsb = -1;
            s.valueLsb = -1;
            return false;

        case 6:
            s.valueMsb = v;
            s.valueLsb = -1;

            if (s.parameterMsb < 0 || s.parameterLsb < 0)
                return false;

            // Parameter MSB 1 and LSB 5 give parameter 1 * 128 + 5 = 133.
            result.parameterNumber = s.parameterMsb * 128 + s.parameterLsb;
            result.value = s.valueMsb;
            result.is14Bit = false;
            return true;

        case 38:
            s.valueLsb = v;

            if (s.parameterMsb < 0 || s.parameterLsb < 0 || s.valueMsb < 0)
                return false;

            result.parameterNumber = s.parameterMsb * 128 + s.parameterLsb;
            // Value MSB 2 and LSB 64 give 2 * 128 + 64 = 320; a 38 with no 6 since the parameter
            // bytes returns false.
            result.value = s.valueMsb * 128 + s.valueLsb;
            result.is14Bit = true;
            return true;

        default:
            return false;
    }
}

void RpnDetector::reset() noexcept
{
    for (auto& s : states)
        s = ChannelState();
}
