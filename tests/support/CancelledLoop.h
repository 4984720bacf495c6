#pragma once

// A thread that runs one call again and again with asynchronous cancellation, as libjack
// runs the threads it gives its clients (the process thread, the notification thread),
// cancelled while it runs: the checks of what such a cancellation meets in the organ.

#include <pthread.h>

#include <functional>
#include <thread>

namespace CancelledLoop
{
/** Starts a thread that calls `body` in a loop that never returns, waits until it has
    called it `callsBefore` times, cancels it and joins it: true once it has ended by its
    cancellation. A cancellation that meets noexcept code on the way aborts the program
    instead. The loop counts with the compiler's atomic built-ins, not std::atomic, whose
    members are noexcept: a cancellation there would end the program by the check's own
    making. (The thread's result says nothing: glibc leaves it unset for a cancellation
    that takes effect as it is allowed again.) */
inline bool runThenCancel (const std::function<void()>& body, int callsBefore)
{
    struct Loop
    {
        const std::function<void()>& body;
        int calls = 0;

        static void* run (void* arg)
        {
            auto& self = *static_cast<Loop*> (arg);
            pthread_setcanceltype (PTHREAD_CANCEL_ASYNCHRONOUS, nullptr);
            for (;;)
            {
                self.body();
                __atomic_add_fetch (&self.calls, 1, __ATOMIC_RELEASE);
            }
            return nullptr;
        }
    } loop { body };

    pthread_t thread {};
    if (pthread_create (&thread, nullptr, &Loop::run, &loop) != 0)
        return false;
    while (__atomic_load_n (&loop.calls, __ATOMIC_ACQUIRE) < callsBefore)
        std::this_thread::yield();

    pthread_cancel (thread);
    return pthread_join (thread, nullptr) == 0;
}
} // namespace CancelledLoop
