#pragma once

#include <pthread.h>

namespace QvoStandalone
{
/** Runs `body` with the calling thread's cancellation held off, and lets a cancellation
    that came meanwhile take effect after it, outside it.

    libjack ends the threads it starts for a client by cancelling them, asynchronously, at
    whatever instruction they are: its notification thread when the client closes, while
    the server may be telling the client of a change. A cancellation inside a noexcept
    frame (the framework's message posting is one) ends the program, and one inside a
    lock leaves the lock held for ever. What the device does on such a thread runs in
    here, so that the close waits for it instead. */
template <typename Body>
void runUncancelled (Body&& body)
{
    int previous = PTHREAD_CANCEL_ENABLE;
    pthread_setcancelstate (PTHREAD_CANCEL_DISABLE, &previous);
    body();
    pthread_setcancelstate (previous, nullptr);
}
} // namespace QvoStandalone
