// A thread that libjack cancels asynchronously while it runs the device's code for a
// notification: the code runs to its end, and the thread ends cancelled after it.

#include "standalone/Uncancellable.h"

#include "support/WaitFor.h"

#include <gtest/gtest.h>

#include <atomic>
#include <fstream>
#include <pthread.h>
#include <sched.h>
#include <string>
#include <unistd.h>

namespace
{
struct Notification
{
    std::atomic<bool> inside { false }, release { false }, completed { false };
    std::atomic<pid_t> tid { 0 };

    // Like the framework's message posting: noexcept, so that a cancellation unwinding
    // through it would end the program.
    void handle() noexcept
    {
        inside.store (true);
        while (! release.load())
            sched_yield();
        completed.store (true);
    }
};

void* notificationThread (void* arg)
{
    // As libjack sets up the threads it starts for a client.
    pthread_setcanceltype (PTHREAD_CANCEL_ASYNCHRONOUS, nullptr);
    auto& notification = *static_cast<Notification*> (arg);
    notification.tid.store (gettid());
    QvoStandalone::runUncancelled ([&notification] { notification.handle(); });

    // Back in libjack, which waits for the next notification: a cancellation point.
    for (;;)
        pthread_testcancel();
}
/** Whether the thread has a signal waiting to be delivered (the C library cancels a
    thread whose cancellation is on and asynchronous with a signal of its own). */
bool signalPending (pid_t tid)
{
    std::ifstream status ("/proc/self/task/" + std::to_string (tid) + "/status");
    for (std::string line; std::getline (status, line);)
        if (line.rfind ("SigPnd:", 0) == 0)
            return std::stoull (line.substr (7), nullptr, 16) != 0;
    return false;
}
} // namespace

TEST (Uncancellable, ACancellationDuringTheBodyEndsTheThreadOnlyAfterIt)
{
    Notification notification;
    pthread_t thread {};
    ASSERT_EQ (pthread_create (&thread, nullptr, notificationThread, &notification), 0);
    ASSERT_TRUE (waitFor ([&] { return notification.inside.load(); }, std::chrono::seconds (30)));

    // Released only once the cancellation was delivered: had it been acted on inside the
    // body, the program would have ended by now.
    ASSERT_EQ (pthread_cancel (thread), 0);
    ASSERT_TRUE (waitFor ([&] { return ! signalPending (notification.tid.load()); }, std::chrono::seconds (30)));
    notification.release.store (true);

    // The thread ends (the cancellation took effect after the body, or at libjack's
    // next cancellation point), and the body ran to its end.
    ASSERT_EQ (pthread_join (thread, nullptr), 0);
    EXPECT_TRUE (notification.completed.load());
}
