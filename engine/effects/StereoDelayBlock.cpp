// The delay's block path once its gliding time and its level have settled, as they do
// a little while after every change (at factory settings the level rests just above 0
// and the echoes still sound, so the delay cannot be left out). Both reads then stay at
// fixed distances behind the writes, and when those distances are four samples or more
// the four reads of four consecutive samples come from slots that none of the four
// writes touches: each quarter of the sample loop runs in the lanes of one vector, with
// the arithmetic of step() lane by lane, so every sample comes out as step() makes it.

#include "engine/effects/StereoDelay.h"
#include "engine/dsp/WideClones.h"
#include "engine/dsp/FloatLanes.h"

#include <algorithm>
#include <bit>
#include <cstdint>

namespace
{
using float_lanes::Lanes;

bool sameBits (float a, float b) noexcept
{
    return std::bit_cast<std::uint32_t> (a) == std::bit_cast<std::uint32_t> (b);
}

Lanes splat (float x) noexcept { return Lanes { x, x, x, x }; }

/** Where a read of `delay` samples starts on a line of `length` and its interpolation
    fraction, as Cursor::read works them out; the read itself is
    slot[i] + (slot[i + 1] - slot[i]) x fraction, from the write position on. */
struct ReadPlace
{
    int offset;
    float fraction;
    float clampedDelay;
};

ReadPlace readPlace (float delay, int length) noexcept
{
    const float d = delay >= 1.0f ? std::min (delay, static_cast<float> (length)) : 1.0f;
    const float r = static_cast<float> (length) - d;
    const int i = static_cast<int> (r);
    return { i, r - static_cast<float> (i), d };
}
} // namespace

bool StereoDelay::isSettled (const State& s, const Settings& now) const noexcept
{
    // The same expressions as step(): a value that one step leaves unchanged, every
    // later step leaves unchanged too.
    const float time = now.time + (s.smoothedTime - now.time) * timeCoefficient;
    GainSmoother level = s.level;
    return sameBits (time, s.smoothedTime) && sameBits (level.step (now.level), s.level.state);
}

ZW6_WIDE_CLONES int StereoDelay::processSettled (State& s, const Settings& now, float* left, float* right, int n) const noexcept
{
    const float lineLength = static_cast<float> (s.a.length);
    const ReadPlace placeA = readPlace (s.smoothedTime * lineLength, s.a.length);
    const ReadPlace placeB = readPlace (s.smoothedTime * now.width * lineLength, s.b.length);

    // A read that reaches a slot written less than four samples before would see one of
    // the group's own writes.
    if (! (placeA.clampedDelay >= 5.0f && placeB.clampedDelay >= 5.0f) || s.a.length != s.b.length)
        return 0;

    const int length = s.a.length;
    const Lanes fractionA = splat (placeA.fraction), fractionB = splat (placeB.fraction);
    const Lanes gain = splat (s.level.state), feedback = splat (now.feedback), half = splat (0.5f);

    auto wrap = [length] (int i) { return i >= length ? i - length : i; };

    int i = 0;
    while (i + 4 <= n)
    {
        // Both lines move together (same length, written once a sample each).
        const int write = s.a.position;
        const int readA = wrap (write + placeA.offset);
        const int readB = wrap (write + placeB.offset);

        // Groups of four in which no ring turns: the writes and both reads (and the slot
        // after each read) stay before their ring's end. Each later group's places are
        // those of the one before, four slots on.
        const int groups = std::min ({ (n - i) / 4, (length - write) / 4,
                                       readA + 5 <= length ? (length - 5 - readA) / 4 + 1 : 0,
                                       readB + 5 <= length ? (length - 5 - readB) / 4 + 1 : 0 });
        if (groups == 0 || s.b.position != write)
        {
            // A ring turns inside these four samples: one by one.
            for (int k = i; k < i + 4; ++k)
                step (s, now, left[k], right[k]);
            i += 4;
            continue;
        }

        const float* fromA = s.a.buffer + readA;
        const float* fromB = s.b.buffer + readB;
        float* toA = s.a.buffer + write;
        float* toB = s.b.buffer + write;
        float lastTapB = s.tapB;
        Lanes tapA {}, tapB {};
        for (int g = 0; g < groups; ++g, i += 4, fromA += 4, fromB += 4, toA += 4, toB += 4)
        {
            const Lanes a0 = float_lanes::load (fromA), a1 = float_lanes::load (fromA + 1);
            tapA = a0 + (a1 - a0) * fractionA;
            const Lanes b0 = float_lanes::load (fromB), b1 = float_lanes::load (fromB + 1);
            tapB = b0 + (b1 - b0) * fractionB;

            Lanes l = float_lanes::load (left + i), r = float_lanes::load (right + i);
            const Lanes m = (l + r) * half;
            const Lanes previousTapB { lastTapB, tapB[0], tapB[1], tapB[2] };
            float_lanes::store (toA, m + feedback * previousTapB);
            float_lanes::store (toB, tapA);

            l += gain * tapA;
            r += gain * tapB;
            float_lanes::store (left + i, l);
            float_lanes::store (right + i, r);
            lastTapB = tapB[3];
        }

        s.tapA = tapA[3];
        s.tapB = lastTapB;
        s.a.position = wrap (write + 4 * groups);
        s.b.position = s.a.position;
    }
    return i;
}
