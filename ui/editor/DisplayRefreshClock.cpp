/*
 * Drives the display refresh from a Linux timerfd that JUCE's Linux event loop watches, so ticks
 * arrive on the message thread. The clock and its registered callback share one State through a
 * shared_ptr. The callback holds its own copy, so it may still run after the destructor and then
 * sees alive false. start arms the timer and sets running, stop disarms it, and onTick is only
 * called while running.
 */
#include "ui/editor/DisplayRefreshClock.h"

#include <juce_events/juce_events.h>

#include <sys/timerfd.h>
#include <unistd.h>

struct DisplayRefreshClock::State
{
    std::function<void()> onTick;
    int fd = -1;
    bool running = false, alive = true;
};

DisplayRefreshClock::DisplayRefreshClock (std::function<void()> onTick)
    : state (std::make_shared<State>())
{
    state->onTick = std::move (onTick);
    // Non-blocking, so a read with nothing pending returns at once instead of stalling the loop;
    // if creation fails, fd stays -1 and start does nothing.
    state->fd = timerfd_create (CLOCK_MONOTONIC, TFD_NONBLOCK | TFD_CLOEXEC);

    if (state->fd < 0)
        return;

    // A callback the loop already took for this round may come after the clock is gone:
    // it then finds the state let go and calls nothing.
    juce::LinuxEventLoop::registerFdCallback (state->fd, [s = state] (int)
    {
        if (! s->alive)
            return;

        uint64_t expirations = 0;
        // One read drains the whole expiration count, so any number of missed periods gives a
        // single onTick; a short or failed read calls nothing.
        const auto got = ::read (s->fd, &expirations, sizeof (expirations));

        if (got == (ssize_t) sizeof (expirations) && s->running && s->onTick)
            s->onTick();
    });
}

DisplayRefreshClock::~DisplayRefreshClock()
{
    // Disarm first, then mark the state dead before unregistering, so a callback already queued
    // finds alive false.
    stop();
    state->alive = false;

    if (state->fd >= 0)
    {
        juce::LinuxEventLoop::unregisterFdCallback (state->fd);
        ::close (state->fd);
    }
}

void DisplayRefreshClock::start (double periodMs)
{
    // Written as a negated comparison so that NaN is rejected along with zero and negative
    // periods.
    if (state->fd < 0 || ! (periodMs > 0.0))
        return;

    // For example, 1500 ms gives 1 s and 500,000,000 ns; it_value equal to the interval puts the
    // first tick one period from now.
    const auto nanoseconds = (long long) (periodMs * 1.0e6);
    itimerspec timing {};
    timing.it_interval.tv_sec = (time_t) (nanoseconds / 1000000000LL);
    timing.it_interval.tv_nsec = (long) (nanoseconds % 1000000000LL);
    timing.it_value = timing.it_interval;
    timerfd_settime (state->fd, 0, &timing, nullptr);
    state->running = true;
}

void DisplayRefreshClock::stop()
{
    if (! state->running)
        return;

    state->running = false;

    if (state->fd >= 0)
    {
        // An all-zero itimerspec disarms a timerfd.
        itimerspec timing {};
        timerfd_settime (state->fd, 0, &timing, nullptr);
    }
}

bool DisplayRefreshClock::isRunning() const noexcept
{
    return state->running;
}
