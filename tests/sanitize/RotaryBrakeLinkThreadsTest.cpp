// The rotary speed switch and its brake moved at once from two threads, as a host's
// automation and the editor (or a mapped controller) may: the processor's link between
// them is read and written from both, and keeps the switch's last end position.

#include "processor/RotaryBrakeLink.h"

#include <gtest/gtest.h>

#include <atomic>
#include <thread>

TEST (RotaryBrakeLinkThreads, TheSwitchAndTheBrakeMoveFromTwoThreads)
{
    RotaryBrakeLink link;
    std::atomic<int> wrongBrakes { 0 }, wrongSwitches { 0 };

    std::thread speedSwitch ([&]
    {
        static constexpr float positions[] = { 0.0f, 1.0f, 0.5f, 0.1f, 0.9f };
        for (int i = 0; i < 20000; ++i)
        {
            const float position = positions[i % 5];
            if (link.brakeForSwitch (position) != (position == 0.5f ? 1.0f : 0.0f))
                wrongBrakes.fetch_add (1);
        }
    });

    std::thread brake ([&]
    {
        for (int i = 0; i < 20000; ++i)
        {
            const bool on = i % 2 == 0;
            const float position = link.switchForBrake (on ? 1.0f : 0.0f);
            if (on ? position != 0.5f : (position != 0.0f && position != 1.0f))
                wrongSwitches.fetch_add (1);
        }
    });

    speedSwitch.join();
    brake.join();
    EXPECT_EQ (wrongBrakes.load(), 0);
    EXPECT_EQ (wrongSwitches.load(), 0);

    // Releasing the brake returns to the last end position, whichever thread set it.
    struct Case { float end; float released; };
    for (const auto& c : { Case { 0.9f, 1.0f }, Case { 0.1f, 0.0f }, Case { 1.0f, 1.0f }, Case { 0.0f, 0.0f } })
    {
        std::thread mover ([&] { link.brakeForSwitch (c.end); link.brakeForSwitch (0.5f); });
        mover.join();
        EXPECT_EQ (link.switchForBrake (1.0f), 0.5f);
        EXPECT_EQ (link.switchForBrake (0.0f), c.released) << "after " << c.end;
    }
}
