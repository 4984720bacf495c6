#pragma once

#include <functional>
#include <memory>

/** The display refresh's own clock: a timer descriptor that the message loop polls beside
    the window system's connection, so that each tick wakes the message thread once and no
    other thread.

    The window's frame clock ticks at the screen's rate, twice as often as a refresh of 30
    a second needs on the common 60 Hz screen, and a framework Timer wakes its own thread
    and posts a message for every tick. Ticks the loop was too busy for are not made up:
    one callback per wake-up. Message thread only. */
class DisplayRefreshClock
{
public:
    explicit DisplayRefreshClock (std::function<void()> onTick);
    ~DisplayRefreshClock();

    /** Ticks every periodMs from now on (a running clock starts its period again). */
    void start (double periodMs);
    void stop();
    bool isRunning() const noexcept;

private:
    struct State;
    std::shared_ptr<State> state;

    DisplayRefreshClock (const DisplayRefreshClock&) = delete;
    DisplayRefreshClock& operator= (const DisplayRefreshClock&) = delete;
};
