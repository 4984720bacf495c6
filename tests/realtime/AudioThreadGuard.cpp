// Replacements for the allocator and the blocking calls of the C library, counting what
// a thread marked as the audio thread asks of them. Each replacement forwards to the C
// library's own entry point, so the program behaves as it would without them.

#include "AudioThreadGuard.h"

#include <algorithm>
#include <atomic>
#include <cerrno>
#include <cstdio>
#include <cstdlib>
#include <cstdarg>
#include <cstring>
#include <ctime>
#include <dirent.h>
#include <dlfcn.h>
#include <execinfo.h>
#include <fcntl.h>
#include <pthread.h>
#include <sched.h>
#include <semaphore.h>
#include <string>
#include <sys/file.h>
#include <sys/stat.h>
#include <unistd.h>

extern "C"
{
    // glibc's own allocator entry points; the allocation replacements below call these directly,
    // so that path needs no symbol lookup and does not come back into the replacements.
    void* __libc_malloc (size_t);
    void* __libc_calloc (size_t, size_t);
    void* __libc_realloc (void*, size_t);
    void* __libc_memalign (size_t, size_t);
    void __libc_free (void*);
}

namespace
{
    // Constant-initialised, so reading them never allocates thread storage.
    thread_local bool onAudioThread = false;
    // Set only while keepTrace runs backtrace. Every counter checks it, so allocations, locks or
    // file calls made by backtrace itself are neither counted nor traced, and keepTrace cannot
    // re-enter itself.
    thread_local bool recording = false;

    // Relaxed increments: each counter is exact by itself, but counts() loads them one at a time,
    // so no ordering between them is promised.
    std::atomic<std::uint64_t> allocationCount { 0 }, freeCount { 0 }, blockingCount { 0 }, lockCount { 0 }, fileCount { 0 };

    // A few traces of each kind: allocations, frees, waits, locks taken and files.
    constexpr int numKinds = 5, maxTraces = 3, maxFrames = 24;
    // what points at the string literal a counter was given, so it outlives the call; depth is the
    // number of frames backtrace stored, at most maxFrames.
    struct Trace { const char* what; int depth; void* frames[maxFrames]; };
    // Indexed by kind then slot: kind 0 allocations, 1 frees, 2 waits, 3 locks taken, 4 file
    // calls.
    Trace traces[numKinds][maxTraces];
    // Counts slot claims, not traces kept, so it keeps rising past maxTraces; readers clamp it
    // with std::min.
    std::atomic<int> numTraces[numKinds] {};

    void keepTrace (int kind, const char* what) noexcept
    {
        if (recording)
            return;
        // fetch_add hands each call its own slot even when two marked threads race. For example,
        // the fourth allocation gets slot 3, which is at least maxTraces, so only the count moves.
        const int slot = numTraces[kind].fetch_add (1);
        if (slot >= maxTraces)
            return;
        recording = true;   // backtrace may allocate the first time it runs
        auto& trace = traces[kind][slot];
        trace.what = what;
        // backtrace returns how many frames it wrote; that number bounds the later
        // backtrace_symbols call.
        trace.depth = backtrace (trace.frames, maxFrames);
        recording = false;
    }

    void countAllocation (const char* what) noexcept
    {
        if (onAudioThread && ! recording)
        {
            allocationCount.fetch_add (1, std::memory_order_relaxed);
            keepTrace (0, what);
        }
    }

    // A null pointer is not counted, because freeing null releases nothing.
    void countFree (void* p) noexcept
    {
        if (p != nullptr && onAudioThread && ! recording)
        {
            freeCount.fetch_add (1, std::memory_order_relaxed);
            keepTrace (1, "free");
        }
    }

    void countBlocking (const char* what) noexcept
    {
        if (onAudioThread && ! recording)
        {
            blockingCount.fetch_add (1, std::memory_order_relaxed);
            keepTrace (2, what);
        }
    }

    /** A lock taken without waiting: counted apart from the waits. */
    void countLock (const char* what) noexcept
    {
        if (onAudioThread && ! recording)
        {
            lockCount.fetch_add (1, std::memory_order_relaxed);
            keepTrace (3, what);
        }
    }

    void countFile (const char* what) noexcept
    {
        if (onAudioThread && ! recording)
        {
            fileCount.fetch_add (1, std::memory_order_relaxed);
            keepTrace (4, what);
        }
    }

    // RTLD_NEXT finds the next definition of the name after this object in lookup order, which is
    // the C library's, not the replacement defined here. A name that is not found yields a null
    // pointer.
    template <typename Function>
    Function next (const char* name) noexcept
    {
        return reinterpret_cast<Function> (dlsym (RTLD_NEXT, name));
    }

    // The originals, looked up before main so that no lookup happens on a counted thread.
    // Called through pointers that cannot throw: the replacements below are noexcept, as
    // the C library declares them, and a call that might throw would give each a frame
    // that ends the program when unwound. libjack cancels its threads (asynchronously)
    // when a client closes, and a thread waiting in a lock must unwind through here as
    // it would through the C library.
    struct Originals
    {
        // The try-lock originals are looked up because the lock replacements probe with them. They
        // are not replaced, so a caller's own try-locks go straight to the library uncounted.
        int (*mutexLock) (pthread_mutex_t*) noexcept = next<int (*) (pthread_mutex_t*) noexcept> ("pthread_mutex_lock");
        int (*mutexTryLock) (pthread_mutex_t*) noexcept = next<int (*) (pthread_mutex_t*) noexcept> ("pthread_mutex_trylock");
        int (*tryRdLock) (pthread_rwlock_t*) noexcept = next<int (*) (pthread_rwlock_t*) noexcept> ("pthread_rwlock_tryrdlock");
        int (*tryWrLock) (pthread_rwlock_t*) noexcept = next<int (*) (pthread_rwlock_t*) noexcept> ("pthread_rwlock_trywrlock");
        int (*mutexTimedLock) (pthread_mutex_t*, const timespec*) noexcept = next<int (*) (pthread_mutex_t*, const timespec*) noexcept> ("pthread_mutex_timedlock");
        int (*rdLock) (pthread_rwlock_t*) noexcept = next<int (*) (pthread_rwlock_t*) noexcept> ("pthread_rwlock_rdlock");
        int (*wrLock) (pthread_rwlock_t*) noexcept = next<int (*) (pthread_rwlock_t*) noexcept> ("pthread_rwlock_wrlock");
        int (*condWait) (pthread_cond_t*, pthread_mutex_t*) noexcept = next<int (*) (pthread_cond_t*, pthread_mutex_t*) noexcept> ("pthread_cond_wait");
        int (*condTimedWait) (pthread_cond_t*, pthread_mutex_t*, const timespec*) noexcept = next<int (*) (pthread_cond_t*, pthread_mutex_t*, const timespec*) noexcept> ("pthread_cond_timedwait");
        int (*semWait) (sem_t*) noexcept = next<int (*) (sem_t*) noexcept> ("sem_wait");
        int (*yield)() = next<int (*)()> ("sched_yield");
        int (*nanoSleep) (const timespec*, timespec*) noexcept = next<int (*) (const timespec*, timespec*) noexcept> ("nanosleep");
        int (*microSleep) (useconds_t) noexcept = next<int (*) (useconds_t) noexcept> ("usleep");
        int (*open) (const char*, int, ...) noexcept = next<int (*) (const char*, int, ...) noexcept> ("open");
        int (*open64) (const char*, int, ...) noexcept = next<int (*) (const char*, int, ...) noexcept> ("open64");
        int (*openat) (int, const char*, int, ...) noexcept = next<int (*) (int, const char*, int, ...) noexcept> ("openat");
        int (*openat64) (int, const char*, int, ...) noexcept = next<int (*) (int, const char*, int, ...) noexcept> ("openat64");
        FILE* (*fopen) (const char*, const char*) noexcept = next<FILE* (*) (const char*, const char*) noexcept> ("fopen");
        FILE* (*fopen64) (const char*, const char*) noexcept = next<FILE* (*) (const char*, const char*) noexcept> ("fopen64");
        int (*stat) (const char*, struct stat*) noexcept = next<int (*) (const char*, struct stat*) noexcept> ("stat");
        int (*stat64) (const char*, struct stat64*) noexcept = next<int (*) (const char*, struct stat64*) noexcept> ("stat64");
        int (*lstat) (const char*, struct stat*) noexcept = next<int (*) (const char*, struct stat*) noexcept> ("lstat");
        int (*lstat64) (const char*, struct stat64*) noexcept = next<int (*) (const char*, struct stat64*) noexcept> ("lstat64");
        int (*access) (const char*, int) noexcept = next<int (*) (const char*, int) noexcept> ("access");
        DIR* (*opendir) (const char*) noexcept = next<DIR* (*) (const char*) noexcept> ("opendir");
        ssize_t (*write) (int, const void*, size_t) noexcept = next<ssize_t (*) (int, const void*, size_t) noexcept> ("write");
        ssize_t (*pwrite) (int, const void*, size_t, off_t) noexcept = next<ssize_t (*) (int, const void*, size_t, off_t) noexcept> ("pwrite");
        int (*fsync) (int) noexcept = next<int (*) (int) noexcept> ("fsync");
        int (*fdatasync) (int) noexcept = next<int (*) (int) noexcept> ("fdatasync");
        int (*flock) (int, int) noexcept = next<int (*) (int, int) noexcept> ("flock");
        int (*unlink) (const char*) noexcept = next<int (*) (const char*) noexcept> ("unlink");
        int (*rename) (const char*, const char*) noexcept = next<int (*) (const char*, const char*) noexcept> ("rename");
    };

    const Originals& originals() noexcept
    {
        // A function-local static built once, with the thread-safe initialisation the language
        // guarantees. A replacement reached from another file's static initialiser before
        // originalsResolved is set still finds the table complete.
        static const Originals o;
        return o;
    }

    // The comma expression calls originals() only for its side effect, so the table is built
    // during this file's static initialisation.
    const bool originalsResolved = (originals(), true);
} // namespace

//==============================================================================
extern "C"
{
    // Counted before forwarding, so a request that then fails still counts as one allocation.
    void* malloc (size_t size) noexcept
    {
        countAllocation ("malloc");
        return __libc_malloc (size);
    }

    void* calloc (size_t count, size_t size) noexcept
    {
        countAllocation ("calloc");
        return __libc_calloc (count, size);
    }

    // Every call counts as one allocation whatever its arguments, whether p is null or the block
    // shrinks.
    void* realloc (void* p, size_t size) noexcept
    {
        countAllocation ("realloc");
        return __libc_realloc (p, size);
    }

    // Counted before the block is released; countFree skips null.
    void free (void* p) noexcept
    {
        countFree (p);
        __libc_free (p);
    }

    void* memalign (size_t alignment, size_t size) noexcept
    {
        countAllocation ("memalign");
        return __libc_memalign (alignment, size);
    }

    // Forwarded to memalign: the alignment and size go on unchanged.
    void* aligned_alloc (size_t alignment, size_t size) noexcept
    {
        countAllocation ("aligned_alloc");
        return __libc_memalign (alignment, size);
    }

    int posix_memalign (void** result, size_t alignment, size_t size) noexcept
    {
        countAllocation ("posix_memalign");
        // Rejects an alignment that is not a multiple of the pointer size or not a power of two.
        // With eight-byte pointers, 16 passes (16 % 8 == 0 and 16 & 15 == 0), while 24 fails the
        // second test (24 & 23 == 16) and returns EINVAL with *result untouched.
        if (alignment % sizeof (void*) != 0 || (alignment & (alignment - 1)) != 0)
            return EINVAL;
        void* p = __libc_memalign (alignment, size);
        // A null result for a zero size is not an error: *result becomes null and 0 is returned.
        if (p == nullptr && size != 0)
            return ENOMEM;
        *result = p;
        return 0;
    }

    // A lock that is free at once is counted as taken; one that is held elsewhere, so
    // that the caller has to wait, is counted as a wait.
    int pthread_mutex_lock (pthread_mutex_t* m) noexcept
    {
        // Off the marked thread, or while recording, the call goes straight to the original with
        // no probe.
        if (onAudioThread && ! recording)
        {
            // If the try succeeds, the mutex is already held, so the function returns at once and
            // the blocking original is never called for it.
            if (originals().mutexTryLock (m) == 0)
            {
                countLock ("pthread_mutex_lock");
                return 0;
            }
            // Any failed try counts as a wait, whatever the reason, and then the blocking original
            // takes its turn.
            countBlocking ("pthread_mutex_lock (held elsewhere)");
        }
        return originals().mutexLock (m);
    }

    int pthread_mutex_timedlock (pthread_mutex_t* m, const timespec* t) noexcept
    {
        // Counted on every call, even when the mutex turns out to be free.
        countBlocking ("pthread_mutex_timedlock");
        return originals().mutexTimedLock (m, t);
    }

    int pthread_rwlock_rdlock (pthread_rwlock_t* l) noexcept
    {
        if (onAudioThread && ! recording)
        {
            // Readers share the lock, so this try fails only when a writer holds it or the library
            // refuses readers for its own reasons; either way it counts as a wait.
            if (originals().tryRdLock (l) == 0)
            {
                countLock ("pthread_rwlock_rdlock");
                return 0;
            }
            countBlocking ("pthread_rwlock_rdlock (held elsewhere)");
        }
        return originals().rdLock (l);
    }

    int pthread_rwlock_wrlock (pthread_rwlock_t* l) noexcept
    {
        if (onAudioThread && ! recording)
        {
            // A write lock is free only when no reader or writer holds it.
            if (originals().tryWrLock (l) == 0)
            {
                countLock ("pthread_rwlock_wrlock");
                return 0;
            }
            countBlocking ("pthread_rwlock_wrlock (held elsewhere)");
        }
        return originals().wrLock (l);
    }

    int pthread_cond_wait (pthread_cond_t* c, pthread_mutex_t* m)
    {
        // A condition wait always blocks until signalled, so it counts on every call.
        countBlocking ("pthread_cond_wait");
        return originals().condWait (c, m);
    }

    int pthread_cond_timedwait (pthread_cond_t* c, pthread_mutex_t* m, const timespec* t)
    {
        countBlocking ("pthread_cond_timedwait");
        return originals().condTimedWait (c, m, t);
    }

    int sem_wait (sem_t* s)
    {
        countBlocking ("sem_wait");
        return originals().semWait (s);
    }

    int sched_yield() noexcept
    {
        // Counted as a wait because yielding gives up the processor; a spin lock's wait loop shows
        // up here.
        countBlocking ("sched_yield");
        return originals().yield();
    }

    int nanosleep (const timespec* t, timespec* rest)
    {
        countBlocking ("nanosleep");
        // Counted whatever the duration, a zero one included.
        return originals().nanoSleep (t, rest);
    }

    int usleep (useconds_t microseconds)
    {
        countBlocking ("usleep");
        return originals().microSleep (microseconds);
    }

    // Files: every way in counts, whatever it finds.
    int open (const char* path, int flags, ...)
    {
        countFile ("open");
        va_list args;
        va_start (args, flags);
        // open takes a third, mode argument only with flags that create a file. Reading it with
        // va_arg otherwise would take a value the caller never passed. Without it, a zero mode
        // goes on, which the original ignores for such flags.
        const auto mode = (flags & (O_CREAT | O_TMPFILE)) != 0 ? va_arg (args, mode_t) : (mode_t) 0;
        va_end (args);
        // The original is variadic too, so the mode is always passed as the third argument.
        return originals().open (path, flags, mode);
    }

    int open64 (const char* path, int flags, ...)
    {
        countFile ("open64");
        va_list args;
        va_start (args, flags);
        const auto mode = (flags & (O_CREAT | O_TMPFILE)) != 0 ? va_arg (args, mode_t) : (mode_t) 0;
        va_end (args);
        return originals().open64 (path, flags, mode);
    }

    int openat (int folder, const char* path, int flags, ...)
    {
        countFile ("openat");
        va_list args;
        va_start (args, flags);
        const auto mode = (flags & (O_CREAT | O_TMPFILE)) != 0 ? va_arg (args, mode_t) : (mode_t) 0;
        va_end (args);
        // folder is the directory descriptor the relative path is resolved against; it is passed
        // on as given.
        return originals().openat (folder, path, flags, mode);
    }

    int openat64 (int folder, const char* path, int flags, ...)
    {
        countFile ("openat64");
        va_list args;
        va_start (args, flags);
        const auto mode = (flags & (O_CREAT | O_TMPFILE)) != 0 ? va_arg (args, mode_t) : (mode_t) 0;
        va_end (args);
        return originals().openat64 (folder, path, flags, mode);
    }

    FILE* fopen (const char* path, const char* mode)
    {
        countFile ("fopen");
        return originals().fopen (path, mode);
    }

    FILE* fopen64 (const char* path, const char* mode)
    {
        countFile ("fopen64");
        return originals().fopen64 (path, mode);
    }

    int stat (const char* path, struct stat* result) noexcept
    {
        // Lookups count as file calls whether the path exists or not.
        countFile ("stat");
        return originals().stat (path, result);
    }

    int stat64 (const char* path, struct stat64* result) noexcept
    {
        countFile ("stat64");
        return originals().stat64 (path, result);
    }

    int lstat (const char* path, struct stat* result) noexcept
    {
        countFile ("lstat");
        return originals().lstat (path, result);
    }

    int lstat64 (const char* path, struct stat64* result) noexcept
    {
        countFile ("lstat64");
        return originals().lstat64 (path, result);
    }

    int access (const char* path, int mode) noexcept
    {
        countFile ("access");
        return originals().access (path, mode);
    }

    // Listing a directory counts like opening a file.
    DIR* opendir (const char* path)
    {
        countFile ("opendir");
        return originals().opendir (path);
    }

    // A file already open is touched too when it is written, synced, locked, renamed or
    // removed (a take's journal, say). Writes count on regular files only: a pipe or a
    // socket that wakes another thread is no file.
    ssize_t write (int fd, const void* data, size_t size)
    {
        struct stat info;
        // The fstat runs only on a marked thread, so other threads pay nothing. If fstat fails on
        // a bad descriptor, the write is not counted but still goes ahead, and the original
        // reports the error.
        if (onAudioThread && ::fstat (fd, &info) == 0 && S_ISREG (info.st_mode))
            countFile ("write");
        return originals().write (fd, data, size);
    }

    ssize_t pwrite (int fd, const void* data, size_t size, off_t offset)
    {
        // Unlike write, this counts on any descriptor, since it is not checked for a regular file.
        countFile ("pwrite");
        return originals().pwrite (fd, data, size, offset);
    }

    int fsync (int fd)
    {
        // Counted before the flush, which can wait on the disk.
        countFile ("fsync");
        return originals().fsync (fd);
    }

    int fdatasync (int fd)
    {
        countFile ("fdatasync");
        return originals().fdatasync (fd);
    }

    int flock (int fd, int operation) noexcept
    {
        // Counted here as a file call, not a lock, whether or not the flock would wait.
        countFile ("flock");
        return originals().flock (fd, operation);
    }

    int unlink (const char* path) noexcept
    {
        countFile ("unlink");
        return originals().unlink (path);
    }

    int rename (const char* from, const char* to) noexcept
    {
        countFile ("rename");
        return originals().rename (from, to);
    }
}

//==============================================================================
namespace AudioThreadGuard
{
    // The mark is a plain flag, not a depth: the first Scope destroyed on a thread unmarks it even
    // if an outer Scope is still alive.
    Scope::Scope() noexcept { onAudioThread = true; }
    Scope::~Scope() { onAudioThread = false; }

    // Reads this thread's flag only; another thread's Scope does not show here.
    bool isMarked() noexcept { return onAudioThread; }

    Counts counts() noexcept
    {
        // Each counter is loaded separately, so a snapshot taken while a marked thread runs may
        // mix moments.
        return { allocationCount.load(), freeCount.load(), blockingCount.load(), lockCount.load(), fileCount.load() };
    }

    void resetCounts() noexcept
    {
        allocationCount = 0;
        freeCount = 0;
        blockingCount = 0;
        lockCount = 0;
        fileCount = 0;
        // Resetting the slot counters lets the next offences overwrite traces from slot 0. Old
        // traces stay in memory but are never read past numTraces.
        for (auto& n : numTraces)
            n = 0;
    }

    const char* describeFirstOffences()
    {
        // The text is reused across calls: the returned pointer stays valid only until the next
        // call. Building it allocates, so it belongs off the audio thread.
        static std::string text;
        text.clear();
        for (int kind = 0; kind < numKinds; ++kind)
        {
            // numTraces may exceed the slots filled; for example, seven allocations leave min(7,
            // 3) = 3 traces to print.
            const int n = std::min (numTraces[kind].load(), maxTraces);

            for (int i = 0; i < n; ++i)
            {
                const auto& trace = traces[kind][i];
                text += "--- ";
                text += trace.what;
                text += " on the audio thread:\n";
                // backtrace_symbols returns one malloc'd block holding the array and its strings,
                // or null on failure, in which case only the heading line is written for that
                // trace.
                if (auto** symbols = backtrace_symbols (trace.frames, trace.depth))
                {
                    for (int f = 0; f < trace.depth; ++f)
                    {
                        text += "    ";
                        text += symbols[f];
                        text += "\n";
                    }
                    // std::free goes through the replacement above, counted only if this thread is
                    // marked.
                    std::free (symbols);
                }
            }
        }
        return text.c_str();
    }
}
