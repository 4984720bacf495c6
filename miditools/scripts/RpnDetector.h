#pragma once

#include <array>
#include <cstdint>

/** Collects RPN and NRPN sequences from controller messages, one state per channel.

    A message completes on data entry (controller 6, a 7-bit value) or on its fine
    part (controller 38, a 14-bit value) once both parameter-number bytes have been
    seen; RPN and NRPN are not told apart. The owner resets every channel after each
    completed message, so each data entry needs its parameter number again. */
class RpnDetector
{
public:
    struct Message
    {
        int parameterNumber = 0;
        int value = 0;
        bool is14Bit = false;
    };

    RpnDetector() noexcept { reset(); }

    /** Feeds one controller (channel 1..16). Returns true and fills `result` when this
        controller completed a message. Channels outside 1..16 are ignored. */
    bool parseControllerMessage (int channel, int controller, int value, Message& result) noexcept;

    /** Every byte of every channel unset, NRPN flags cleared. */
    void reset() noexcept;

private:
    struct ChannelState
    {
        int8_t parameterMsb = -1;
        int8_t parameterLsb = -1;
        int8_t valueMsb = -1;
        int8_t valueLsb = -1;
        bool isNrpn = false;
    };

    std::array<ChannelState, 16> states;
};
