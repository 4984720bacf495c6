#pragma once

#include <atomic>

/** The rotary speed switch and the brake are two host parameters of one control: the
    switch's middle position is the brake. This keeps them consistent whichever of them
    moves, on whatever thread: a host may automate one while the editor or a mapped
    controller moves the other. It remembers the switch's last end position (slow or
    fast), to which releasing the brake returns.
*/
class RotaryBrakeLink
{
public:
    /** The brake's value for a new switch position: on in the middle, off at either end
        (an end position is remembered). Any thread. */
    float brakeForSwitch (float switchValue) noexcept
    {
        if (switchValue < 0.25f || switchValue > 0.75f)
        {
            wasFast.store (switchValue > 0.75f, std::memory_order_relaxed);
            return 0.0f;
        }
        return 1.0f;
    }

    /** The switch's position for a new brake value: the middle while braked, otherwise
        the last end position. Any thread. */
    float switchForBrake (float brakeValue) const noexcept
    {
        if (brakeValue > 0.0f)
            return 0.5f;
        return wasFast.load (std::memory_order_relaxed) ? 1.0f : 0.0f;
    }

private:
    std::atomic<bool> wasFast { false };
};
