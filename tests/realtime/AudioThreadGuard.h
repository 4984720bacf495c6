#pragma once

#include <cstddef>
#include <cstdint>

/** Watches what the calling thread does while it is marked as the audio thread.

    The test program replaces the C allocator (malloc and its family, which operator new
    and JUCE's heap blocks both end in) and the blocking calls of the thread library
    (mutex and rwlock locks, condition and semaphore waits, sleeps and yields, the last of
    which is how a juce::SpinLock waits), and the C library's entry points to files (open,
    fopen, stat, access, opendir and their kin). While a thread holds an AudioThreadGuard::Scope
    every such call on it is counted, and the first few of each kind keep a stack trace.
    A mutex or rwlock lock is tried first: one that is free is counted as taken, one held
    by another thread as a wait. Try-locks and calls on other threads are not counted.
*/
namespace AudioThreadGuard
{
    struct Counts
    {
        std::uint64_t allocations = 0;
        std::uint64_t frees = 0;
        /** Waits: a lock held elsewhere, a condition or semaphore wait, a sleep, a yield. */
        std::uint64_t blockingCalls = 0;
        /** Mutexes and rwlocks taken while free: no wait this time, but one is possible. */
        std::uint64_t locksTaken = 0;
        /** Files opened, looked up or listed. */
        std::uint64_t fileCalls = 0;
    };

    /** Marks the calling thread as the audio thread for its lifetime. */
    struct Scope
    {
        Scope() noexcept;
        ~Scope();
        Scope (const Scope&) = delete;
        Scope& operator= (const Scope&) = delete;
    };

    /** True on a thread inside a Scope. */
    bool isMarked() noexcept;

    Counts counts() noexcept;
    void resetCounts() noexcept;

    /** Stack traces of the first counted calls, one symbolised frame per line. */
    const char* describeFirstOffences();
}
