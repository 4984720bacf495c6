#include "engine/chain/OutputFader.h"

#include <algorithm>
#include <cstring>

namespace
{
/** x[0..3] *= g, four lanes at once: each product is the one a single multiply gives. */
void multiplyFour (float* x, float g) noexcept
{
    using Float4 = float __attribute__ ((vector_size (16)));
    Float4 v;
    std::memcpy (&v, x, sizeof v);
    v *= Float4 { g, g, g, g };
    std::memcpy (x, &v, sizeof v);
}
} // namespace

OutputFader::OutputFader (float sampleRate)
    : step (1.0f / (0.05f * sampleRate)),
      countdownStart ((int) (0.05f * sampleRate))
{
}

void OutputFader::queueDeferredAction (const DeferredSwitch& action) noexcept
{
    if (action.kind < 0 || action.kind >= DeferredSwitch::numKinds)
        return;

    auto& slot = slots[(std::size_t) action.kind];
    slot.x = action.x;
    slot.v = action.v;
    slot.arrival = ++arrivals;
    countdown = countdownStart;
}

bool OutputFader::anyWaiting() const noexcept
{
    for (auto& slot : slots)
        if (slot.arrival != 0)
            return true;
    return false;
}

int OutputFader::getNumWaiting() const noexcept
{
    int n = 0;
    for (auto& slot : slots)
        if (slot.arrival != 0)
            ++n;
    return n;
}

void OutputFader::runWaiting() noexcept
{
    // Take every waiting value; one that a switch queues while this runs waits for the
    // next fade (its countdown restarted when it arrived).
    struct Taken { std::uint64_t arrival; DeferredSwitch action; };
    std::array<Taken, DeferredSwitch::numKinds> taken {};
    int n = 0;

    for (int k = 0; k < DeferredSwitch::numKinds; ++k)
    {
        auto& slot = slots[(std::size_t) k];
        const auto arrival = slot.arrival;
        slot.arrival = 0;
        if (arrival == 0)
            continue;
        DeferredSwitch s;
        s.kind = (DeferredSwitch::Kind) k;
        s.x = slot.x;
        s.v = slot.v;
        taken[(std::size_t) n++] = { arrival, s };
    }

    // In order of arrival; a handful of entries, so a plain insertion sort.
    for (int i = 1; i < n; ++i)
        for (int j = i; j > 0 && taken[(std::size_t) j].arrival < taken[(std::size_t) j - 1].arrival; --j)
            std::swap (taken[(std::size_t) j], taken[(std::size_t) j - 1]);

    if (onSwitch)
        for (int i = 0; i < n; ++i)
            onSwitch (taken[(std::size_t) i].action);

    state = 0;
}

void OutputFader::process (float& left, float& right) noexcept
{
    if (state == 0)
    {
        if (gain < 1.0f && ! heldClosed)
            gain += step;
    }
    else if (gain <= 0.0f)
    {
        gain = 0.0f;
        runWaiting();
    }
    else
    {
        gain -= step;
    }

    left *= gain;
    right *= gain;

    if (countdown > 0 && --countdown == 1 && anyWaiting())
        state = 1;
}

void OutputFader::processBlock (float* left, float* right, int n) noexcept
{
    for (int i = 0; i < n;)
    {
        if (state == 0 && gain >= 1.0f)
        {
            // Fully open with nothing counting down, a step of process() only multiplies
            // by the gain (no switch arrives within a block).
            const float g = gain;
            for (; countdown == 0 && i + 4 <= n; i += 4)
            {
                multiplyFour (left + i, g);
                multiplyFour (right + i, g);
            }
            for (; countdown == 0 && i < n; ++i)
            {
                left[i] *= g;
                right[i] *= g;
            }
            if (i == n)
                break;
        }

        process (left[i], right[i]);
        ++i;
    }
}
