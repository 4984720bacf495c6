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
// No system call and no lock: both change flags of the calling thread, so they are safe
// on the audio thread, and do nothing on a thread nobody cancels.
//
// Disabling cancellation alone is not enough: an asynchronous cancellation is delivered
// by a signal, and glibc's handler for it (2.36, this system's) looks at the thread's
// cancellation type only, so a cancellation requested just before the hold-off still
// took effect inside it once its signal arrived. The type is therefore made deferred
// first, and the state disabled so that no cancellation point inside acts either. For
// the same reason the code held makes no call that is a cancellation point and a system
// call (write, read, poll...): glibc makes each asynchronously cancellable while it
// runs, whatever the state, and a signal on its way then takes effect there. The
// render makes none; the message queue's post, which the JACK device's notices make,
// writes with the kernel's call (a framework patch).

#include <pthread.h>

namespace ThreadCancellation
{
    /** What holdOff found, for allowAgain to restore. */
    struct Held
    {
        int type = PTHREAD_CANCEL_DEFERRED;
        int state = PTHREAD_CANCEL_ENABLE;
    };

    /** Holds off any cancellation of the calling thread; returns what allowAgain restores.
        An asynchronous cancellation may still take effect in this call, before it holds
        off: so it is not noexcept either, and the same goes for its callers. */
    inline Held holdOff()
    {
        Held previous;
        pthread_setcanceltype (PTHREAD_CANCEL_DEFERRED, &previous.type);
        pthread_setcancelstate (PTHREAD_CANCEL_DISABLE, &previous.state);
        return previous;
    }

    /** Restores what holdOff found. A cancellation requested meanwhile takes effect in
        this call when it restores an asynchronous one: so it is not noexcept, and is
        called only from functions that are not either (nor from a destructor). */
    inline void allowAgain (Held previous)
    {
        pthread_setcancelstate (previous.state, nullptr);
        pthread_setcanceltype (previous.type, nullptr);
    }
}
