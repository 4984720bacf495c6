#pragma once

// A sound server may cancel the thread that renders at any instruction: JACK's client
// library does, asynchronously, when a client is deactivated or closed, whatever the
// thread is doing then. A cancellation unwinds the thread's stack, and reaching a
// noexcept function on the way (most of the render is) ends the whole program through
// std::terminate: the host quits with an abort instead of closing. Held off while a
// block renders, a cancellation requested meanwhile takes effect where it is allowed
// again, at the block's end, where the stack unwinds through the host's frames only.
//
//     const auto held = ThreadCancellation::holdOff();
//     ... render ...
//     ThreadCancellation::allowAgain (held);
//
// No system call and no lock: both change a flag of the calling thread, so they are safe
// on the audio thread, and do nothing on a thread nobody cancels.

#include <pthread.h>

namespace ThreadCancellation
{
    /** Holds off any cancellation of the calling thread; returns what allowAgain restores. */
    inline int holdOff() noexcept
    {
        int previous = PTHREAD_CANCEL_ENABLE;
        pthread_setcancelstate (PTHREAD_CANCEL_DISABLE, &previous);
        return previous;
    }

    /** Restores what holdOff found. A cancellation requested meanwhile takes effect in
        this call when it restores an asynchronous one: so it is not noexcept, and is
        called only from functions that are not either (nor from a destructor). */
    inline void allowAgain (int previous)
    {
        pthread_setcancelstate (previous, nullptr);
    }
}
